/*
 * Sends settings and queries to the instrument and keeps a shared, lockable record of its state in
 * step with the answers. An operation that talks to the instrument makes its exchange first
 * through Call, turns the outcome into a code through Finish, and touches the record only when
 * that code is 0. The record is locked after the exchange, not across it, and is released before
 * the owner is told to announce settings. The record can be absent at any time, so each use tests
 * it. The cached reads near the end answer from the record alone, without an exchange.
 */
#include "app/device/QWDevController.h"

#include "app/scpi/ScpiText.h"
#include "base/records/QwInfo.h"

#include <algorithm>

namespace device {

namespace {

// Writes one element's slot of a per-element field. The value is cast to the field's stored type
// without a range check, so a wider argument is narrowed silently. The element must already be
// known to be in range: callers get that from Valid or from a loop bounded by channel().
template <class T, class V> void Store(QwInfo& record, qwinfo::PerElement<T> field, int element, V value)
{
    record.set(field, static_cast<uint32_t>(element), static_cast<T>(value));
}

} // namespace

// The same owner is passed to the base class and kept as m_record, the source of the record.
QWDevController::QWDevController(QwRecordOwner& owner) : ControllerBase(owner), m_record(owner) {}

// Returns the record still locked, so the range check and the caller's access happen under one
// lock. An empty result means either that there is no record or that the element is out of range;
// callers can't tell which.
LockedRecord QWDevController::Valid(int element)
{
    LockedRecord record = m_record.InfoRecord();
    // The cast also catches negative indexes: -1 becomes 4294967295, which is not below any real
    // channel count. With 4 channels, elements 0 to 3 pass and 4 is refused.
    if (!record || static_cast<uint32_t>(element) >= record->channel())
        return {};
    return record;
}

// The record step of the all-element setters. The exchange has already run as the argument, and
// its code comes in here: a failure goes straight back with the record untouched. A missing record
// still gives 0, unlike the single-element setters, which answer 1 in that case.
template <class T, class V>
int QWDevController::KeepAll(int code, qwinfo::PerElement<T> field, V value, bool announce)
{
    if (code != 0)
        return code;
    if (LockedRecord record = m_record.InfoRecord()) {
        // The bound is the record's own channel count, so every slot gets the same value whichever
        // elements are fitted.
        for (uint32_t e = 0; e < record->channel(); ++e)
            Store(*record, field, static_cast<int>(e), value);
        // The lock is released before the owner announces, so whatever the announcement runs does
        // not start with the record held by this call.
        record.unlock();
        if (announce)
            Owner().AnnounceSettings();
    }
    return 0;
}

// Automatic ranging is among the settings that are announced, along with the ranges and the
// measuring modes. Filters, the synchronisation source and the external sensor switch are stored
// quietly.
int QWDevController::SetInputCurrentAutoAll(std::int8_t state)
{
    return KeepAll(Finish(Call([&](auto& comm) { return comm.SetInputCurrentAutoAll(state); })),
                   qwinfo::c_auto_range, state, true);
}

int QWDevController::SetInputCurrentExtSensorAll(std::int8_t state)
{
    return KeepAll(Finish(Call([&](auto& comm) { return comm.SetInputCurrentExtSensorAll(state); })),
                   qwinfo::ext_sensor, state, false);
}

// One exchange changes two fields: setting a direct range also puts every element on the direct
// input, so ext_sensor becomes 0.
int QWDevController::SetInputCurrentRangeDirectAll(float amperes)
{
    const int code = Finish(Call([&](auto& comm) { return comm.SetInputCurrentRangeAll(amperes); }));
    // The switch is stored before the range and without an announcement, so the single
    // announcement made by the next call finds both fields up to date.
    if (code == 0)
        KeepAll(code, qwinfo::ext_sensor, 0, false);
    return KeepAll(code, qwinfo::c_range, amperes, true);
}

// The mirror of the direct form: ext_sensor becomes 1 for every element and the range goes to
// c_ext_range, leaving c_range as it was. Neither step announces.
int QWDevController::SetInputCurrentRangeExtSensorAll(float volts)
{
    const int code = Finish(Call([&](auto& comm) { return comm.SetInputCurrentExtSensorRangeAll(volts); }));
    if (code == 0)
        KeepAll(code, qwinfo::ext_sensor, 1, false);
    return KeepAll(code, qwinfo::c_ext_range, volts, false);
}

int QWDevController::SetInputFilterCurrentFrequencyAll(int filter)
{
    return KeepAll(Finish(Call([&](auto& comm) { return comm.SetInputFilterCurrentFrequencyAll(filter); })),
                   qwinfo::i_freq_filter, filter, false);
}

int QWDevController::SetInputFilterCurrentLineAll(int filter)
{
    return KeepAll(Finish(Call([&](auto& comm) { return comm.SetInputFilterCurrentLineAll(filter); })),
                   qwinfo::i_line_filter, filter, false);
}

int QWDevController::SetInputFilterVoltageFrequencyAll(int filter)
{
    return KeepAll(Finish(Call([&](auto& comm) { return comm.SetInputFilterVoltageFrequencyAll(filter); })),
                   qwinfo::u_freq_filter, filter, false);
}

int QWDevController::SetInputFilterVoltageLineAll(int filter)
{
    return KeepAll(Finish(Call([&](auto& comm) { return comm.SetInputFilterVoltageLineAll(filter); })),
                   qwinfo::u_line_filter, filter, false);
}

int QWDevController::SetInputSynchronizeAll(int source)
{
    return KeepAll(Finish(Call([&](auto& comm) { return comm.SetInputSynchronizeAll(source); })),
                   qwinfo::sync, source, false);
}

int QWDevController::SetInputVoltageAutoAll(std::int8_t state)
{
    return KeepAll(Finish(Call([&](auto& comm) { return comm.SetInputVoltageAutoAll(state); })),
                   qwinfo::v_auto_range, state, true);
}

int QWDevController::SetInputVoltageRangeAll(float range)
{
    return KeepAll(Finish(Call([&](auto& comm) { return comm.SetInputVoltageRangeAll(range); })),
                   qwinfo::v_range, range, true);
}

// A setter whose record step announces the change: the code of a failed exchange, 1 when the record
// cannot follow, else the value stored and the settings announced.
#define QW_SET_ELEMENT(field, announce)                                                                      \
    if (code != 0)                                                                                           \
        return code;                                                                                         \
    LockedRecord record = Valid(element);                                                                    \
    if (!record)                                                                                             \
        return 1;                                                                                            \
    Store(*record, qwinfo::field, element, value);                                                           \
    record.unlock();                                                                                         \
    if (announce)                                                                                            \
        Owner().AnnounceSettings();                                                                          \
    return 0

// A query whose answer the record keeps when it can.
#define QW_GET_ELEMENT(field)                                                                                \
    if (code == 0)                                                                                           \
        if (LockedRecord record = Valid(element))                                                            \
            Store(*record, qwinfo::field, element, value);                                                   \
    return code

// The record holds a mode code derived from both the requested mode and the stored update
// interval, not the mode as passed. That is why SetRate may have to recompute the code later.
// Without a record the answer is 1, even though the instrument has already taken the mode.
int QWDevController::SetDisplayMode(int mode)
{
    const int code = Finish(Call([&](auto& comm) { return comm.SetDisplayMode(mode); }));
    if (code != 0)
        return code;
    LockedRecord record = m_record.InfoRecord();
    if (!record)
        return 1;
    const uint8_t modeCode =
        SCPI_COMM::GetDisplayModeCode(record->get(qwinfo::update_rate), static_cast<uint32_t>(mode));
    // An unchanged code ends here with success, so repeating the same mode causes no announcement.
    if (modeCode == record->get(qwinfo::meas_mode))
        return 0;
    record->set(qwinfo::meas_mode, modeCode);
    record.unlock();
    Owner().AnnounceSettings();
    return 0;
}

// The answer is narrowed to a byte for the record. The caller gets the exchange's code whether or
// not a record was there to update, and nothing is announced.
int QWDevController::GetDisplayMode(int& value)
{
    const int code = Finish(Call([&](auto& comm) { return comm.GetDisplayMode(value); }));
    if (code == 0)
        if (LockedRecord record = m_record.InfoRecord())
            record->set(qwinfo::meas_mode, static_cast<uint8_t>(value));
    return code;
}

// The arguments swap places on the way down: this method takes the source first, the comm call
// takes the group first. Groups count from 0 here, so group 0 is the harmonic group 1 that the
// record follows.
int QWDevController::SetHarmonicsPllSource(int source, int group)
{
    const int code = Finish(Call([&](auto& comm) { return comm.SetHarmonicsPllSource(group, source); }));
    // The record holds harmonic group 1's source (what the device reads at connection and the panel
    // shows); another group's, or the instrument's own without a group, is another setting.
    if (code == 0 && group == 0)
        if (LockedRecord record = m_record.InfoRecord())
            record->set(qwinfo::hrm_pll_src, static_cast<int8_t>(source));
    return code;
}

int QWDevController::GetHarmonicsPllSource(int& value, int)
{
    // This family answers for the whole instrument: the form without a group, which is not group 1's
    // source the record holds, so the record is left as it is.
    return Finish(Call([&](auto& comm) { return comm.GetHarmonicsPllSource(-1, value); }));
}

// Answers 1 when the instrument took the setting but no record exists to hold it. The change is
// not announced.
int QWDevController::SetHold(std::int8_t state)
{
    const int code = Finish(Call([&](auto& comm) { return comm.SetHold(state); }));
    if (code != 0)
        return code;
    LockedRecord record = m_record.InfoRecord();
    if (!record)
        return 1;
    record->set(qwinfo::hold, state);
    return 0;
}

// Stricter than the other queries: a good answer with no record to keep it is treated as a lost
// link. The caller then gets 1 even though value has already been passed to a successful exchange.
int QWDevController::GetHold(bool& value)
{
    const int code = Finish(Call([&](auto& comm) { return comm.GetHold(value); }));
    if (code != 0)
        return code;
    LockedRecord record = m_record.InfoRecord();
    if (!record) {
        Owner().LinkFailed();
        return 1;
    }
    record->set(qwinfo::hold, static_cast<int8_t>(value));
    return 0;
}

// The pattern of the single-element setters: the element is not checked before the exchange, only
// before the record is written. On a record with 4 channels, element 7 is still sent, and if the
// exchange succeeds the answer is 1 with nothing stored.
int QWDevController::SetInputCurrentAuto(int element, std::int8_t value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.SetInputCurrentAutoElement(element, value); }));
    QW_SET_ELEMENT(c_auto_range, true);
}

// The pattern of the single-element queries: the exchange's code is returned even when the element
// has no slot in the record, so value can be good while the record stays unchanged. Queries do not
// announce.
int QWDevController::GetInputCurrentAuto(int element, bool& value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.GetInputCurrentAutoElement(element, value); }));
    QW_GET_ELEMENT(c_auto_range);
}

int QWDevController::SetInputCurrentExtSensor(int element, std::int8_t value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.SetInputCurrentExtSensorElement(element, value); }));
    QW_SET_ELEMENT(ext_sensor, false);
}

int QWDevController::GetInputCurrentExtSensor(int element, bool& value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.GetInputCurrentExtSensorElement(element, value); }));
    QW_GET_ELEMENT(ext_sensor);
}

int QWDevController::SetInputCurrentModeAll(int mode)
{
    return KeepAll(Finish(Call([&](auto& comm) { return comm.SetInputCurrentModeAll(mode); })),
                   qwinfo::i_mode, mode, true);
}

int QWDevController::SetInputCurrentMode(int element, int value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.SetInputCurrentModeElement(element, value); }));
    QW_SET_ELEMENT(i_mode, true);
}

int QWDevController::GetInputCurrentMode(int element, int& value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.GetInputCurrentModeElement(element, value); }));
    QW_GET_ELEMENT(i_mode);
}

// Stores only the range. Unlike the all-element form, it leaves the element's ext_sensor field
// alone.
int QWDevController::SetInputCurrentRangeDirect(int element, float value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.SetInputCurrentRangeElement(element, value); }));
    QW_SET_ELEMENT(c_range, true);
}

int QWDevController::GetInputCurrentRangeDirect(int element, float& value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.GetInputCurrentRangeDirectElement(element, value); }));
    QW_GET_ELEMENT(c_range);
}

// Written out rather than using the shared setter steps because its codes differ: any failed
// exchange answers 1 instead of its own code, the same answer as for a missing record or element.
// The range is stored without an announcement.
int QWDevController::SetInputCurrentRangeExtSensor(int element, float value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.SetInputCurrentExtSensorRangeElement(element, value); }));
    if (code != 0)
        return 1;
    LockedRecord record = Valid(element);
    if (!record)
        return 1;
    Store(*record, qwinfo::c_ext_range, element, value);
    return 0;
}

int QWDevController::GetInputCurrentRangeExtSensor(int element, float& value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.GetInputCurrentRangeExtSensorElement(element, value); }));
    QW_GET_ELEMENT(c_ext_range);
}

int QWDevController::SetInputFilterCurrentFrequency(int element, int value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.SetInputFilterCurrentFrequencyElement(element, value); }));
    QW_SET_ELEMENT(i_freq_filter, false);
}

int QWDevController::GetInputFilterCurrentFrequency(int element, int& value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.GetInputFilterCurrentFrequencyElement(element, value); }));
    QW_GET_ELEMENT(i_freq_filter);
}

int QWDevController::SetInputFilterCurrentLine(int element, int value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.SetInputFilterCurrentLineElement(element, value); }));
    QW_SET_ELEMENT(i_line_filter, false);
}

int QWDevController::GetInputFilterCurrentLine(int element, int& value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.GetInputFilterCurrentLineElement(element, value); }));
    QW_GET_ELEMENT(i_line_filter);
}

int QWDevController::SetInputFilterVoltageFrequency(int element, int value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.SetInputFilterVoltageFrequencyElement(element, value); }));
    QW_SET_ELEMENT(u_freq_filter, false);
}

int QWDevController::GetInputFilterVoltageFrequency(int element, int& value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.GetInputFilterVoltageFrequencyElement(element, value); }));
    QW_GET_ELEMENT(u_freq_filter);
}

int QWDevController::SetInputFilterVoltageLine(int element, int value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.SetInputFilterVoltageLineElement(element, value); }));
    QW_SET_ELEMENT(u_line_filter, false);
}

int QWDevController::GetInputFilterVoltageLine(int element, int& value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.GetInputFilterVoltageLineElement(element, value); }));
    QW_GET_ELEMENT(u_line_filter);
}

// Reads the stored mode code with no exchange, so it is only as fresh as the last operation that
// wrote it. A null out or a missing record gives 1 and writes nothing.
int QWDevController::GetCachedInfoByte(unsigned char* out)
{
    LockedRecord record = m_record.InfoRecord();
    if (!out || !record)
        return 1;
    *out = record->get(qwinfo::meas_mode);
    return 0;
}

namespace {

// The shared body of the three cached range reads. The caller passes Valid(element) as a
// temporary, which lives until the end of the return statement, so the lock covers this read. An
// empty record also stands for an element out of range, and 0.0f is the fallback when the field
// has no value for the element.
int ReadElement(const LockedRecord& record, qwinfo::PerElement<float> field, int element, float* out)
{
    if (!out || !record)
        return 1;
    *out = record->get(field).value(static_cast<uint32_t>(element), 0.0f);
    return 0;
}

} // namespace

// Answers from the stored minimum voltage range, without asking the instrument.
int QWDevController::GetCachedElementValue1(int element, float* out)
{
    return ReadElement(Valid(element), qwinfo::v_min_range, element, out);
}

// Answers from the stored minimum range of the direct current input.
int QWDevController::GetCachedElementValue2(int element, float* out)
{
    return ReadElement(Valid(element), qwinfo::c_min_range, element, out);
}

// Answers from the stored minimum range of the external sensor input.
int QWDevController::GetCachedElementValue3(int element, float* out)
{
    return ReadElement(Valid(element), qwinfo::c_ext_min_range, element, out);
}

int QWDevController::SetInputSynchronize(int element, int value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.SetInputSynchronizeElement(element, value); }));
    QW_SET_ELEMENT(sync, false);
}

int QWDevController::GetInputSynchronize(int element, int& value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.GetInputSynchronizeElement(element, value); }));
    QW_GET_ELEMENT(sync);
}

int QWDevController::SetInputVoltageAuto(int element, std::int8_t value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.SetInputVoltageAutoElement(element, value); }));
    QW_SET_ELEMENT(v_auto_range, true);
}

int QWDevController::GetInputVoltageAuto(int element, bool& value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.GetInputVoltageAutoElement(element, value); }));
    QW_GET_ELEMENT(v_auto_range);
}

int QWDevController::SetInputVoltageModeAll(int mode)
{
    return KeepAll(Finish(Call([&](auto& comm) { return comm.SetInputVoltageModeAll(mode); })),
                   qwinfo::u_mode, mode, true);
}

int QWDevController::SetInputVoltageMode(int element, int value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.SetInputVoltageModeElement(element, value); }));
    QW_SET_ELEMENT(u_mode, true);
}

int QWDevController::GetInputVoltageMode(int element, int& value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.GetInputVoltageModeElement(element, value); }));
    QW_GET_ELEMENT(u_mode);
}

int QWDevController::SetInputVoltageRange(int element, float value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.SetInputVoltageRangeElement(element, value); }));
    QW_SET_ELEMENT(v_range, true);
}

int QWDevController::GetInputVoltageRange(int element, float& value)
{
    const int code =
        Finish(Call([&](auto& comm) { return comm.GetInputVoltageRangeElement(element, value); }));
    QW_GET_ELEMENT(v_range);
}

// The array must hold at least elementCount entries. A missing record does not turn a successful
// exchange into a failure, and the change is not announced.
int QWDevController::SetInputWiring(const int32_t* wirings, int elementCount)
{
    // Checked before anything is sent. Refusing negative counts here also protects the unsigned
    // cast below, where -1 would become a huge count.
    if (!wirings || elementCount < 0)
        return 1;
    const int code = Finish(Call([&](auto& comm) { return comm.SetInputWiring(wirings, elementCount); }));
    if (code != 0)
        return code;
    // One kind per element, as far as the caller gave kinds and the record has elements.
    if (LockedRecord record = m_record.InfoRecord()) {
        // With 6 kinds given and 4 channels, the first 4 are stored; with 2 kinds given, elements
        // 2 and 3 keep their old wiring.
        const uint32_t count = std::min(static_cast<uint32_t>(elementCount), record->channel());
        for (uint32_t e = 0; e < count; ++e)
            record->set(qwinfo::wiring, e, wirings[e]);
    }
    return 0;
}

// The steps depend on their order: the interval is stored, the owner recomputes its poll interval
// with the record unlocked, the mode code is brought in line with the new interval, and only then
// are settings announced.
int QWDevController::SetRate(uint32_t milliseconds)
{
    const int code = Finish(Call([&](auto& comm) { return comm.SetRate(milliseconds); }));
    if (code != 0)
        return code;
    LockedRecord record = m_record.InfoRecord();
    // This check comes after the exchange. An interval of 5 that the instrument accepts still
    // answers 1, leaving the record, the poll interval and the mode code as they were; 10 is the
    // smallest that is stored.
    if (milliseconds < 10 || !record)
        return 1;
    record->set(qwinfo::update_rate, milliseconds);
    // The poll interval comes from an exchange: never with the record locked.
    record.unlock();
    Owner().RecomputePollInterval();
    // The record is fetched again because it was unlocked meanwhile and may have gone or changed.
    // Only a mode code that follows the interval is replaced; other codes stay as stored.
    if ((record = m_record.InfoRecord()) && FollowsInterval(record->get(qwinfo::meas_mode)))
        record->set(qwinfo::meas_mode, static_cast<uint8_t>(ModeCodeForInterval(milliseconds)));
    record.unlock();
    Owner().AnnounceSettings();
    return 0;
}

// An answer below 10 reaches the caller with the exchange's code but is kept out of the record.
// Unlike SetRate, this updates neither the poll interval nor the stored mode code.
int QWDevController::GetRate(uint32_t& milliseconds)
{
    const int code = Finish(Call([&](auto& comm) { return comm.GetRate(milliseconds); }));
    if (code == 0 && milliseconds >= 10)
        if (LockedRecord record = m_record.InfoRecord())
            record->set(qwinfo::update_rate, milliseconds);
    return code;
}

// Only passes the request to the owner; both arguments are ignored. The answer is 1 in every case,
// so it says nothing about whether the disconnection worked.
int QWDevController::Disconnect(int, int)
{
    Owner().DisconnectAsked();
    return 1;
}

// The record keeps the answer as 0 or 1; a missing record does not affect the returned code.
int QWDevController::GetInputIndependent(bool& value)
{
    const int code = Finish(Call([&](auto& comm) { return comm.GetInputIndependent(value); }));
    if (code == 0)
        if (LockedRecord record = m_record.InfoRecord())
            record->set(qwinfo::independent, static_cast<int8_t>(value));
    return code;
}

// This slot and the next two do nothing: they answer 0, ignore the pointer and send nothing.
int QWDevController::Reserved279(void*)
{
    return 0;
}

int QWDevController::Reserved280(void*)
{
    return 0;
}

int QWDevController::Reserved281(void*)
{
    return 0;
}

// Answers from the record's card_exist flags without an exchange; an element with no flag reads as
// 0. On failure out is not written.
int QWDevController::GetElementInstalled(int element, unsigned char* out)
{
    LockedRecord record = Valid(element);
    if (!out || !record)
        return 1;
    *out =
        static_cast<unsigned char>(record->get(qwinfo::card_exist).value(static_cast<uint32_t>(element), 0));
    return 0;
}

// Fills one byte per channel, all or nothing. With 4 channels, a capacity of 3 gives 1 and writes
// nothing, while a capacity of 8 writes the first 4 bytes and leaves the rest untouched.
int QWDevController::GetElementInstalledList(std::uint8_t* buffer, int capacity)
{
    LockedRecord record = m_record.InfoRecord();
    // The sign test must come before the cast, or a negative capacity would pass as a very large
    // one.
    if (!buffer || !record || capacity < 0 || static_cast<uint32_t>(capacity) < record->channel())
        return 1;
    const auto flags = record->get(qwinfo::card_exist);
    for (uint32_t e = 0; e < record->channel(); ++e)
        buffer[e] = static_cast<std::uint8_t>(flags.value(e, 0));
    return 0;
}

// motor points to a single char used as a flag, not to a text buffer. The null check has to come
// first because the pointer is dereferenced inside the exchange. The record is not involved.
int QWDevController::GetSystemVersionCardMotor(char* motor)
{
    if (!motor)
        return 1;
    return Finish(Call([&](auto& comm) { return comm.HasMotorCard(*motor); }));
}

// A second slot for the same operation: both arguments and the returned code pass through
// unchanged.
int QWDevController::SetFlickerDtLimit2(int time, double limit)
{
    return SetFlickerDtLimit(time, limit);
}

} // namespace device

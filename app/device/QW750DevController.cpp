/*
 * Carries out the settings operations of this instrument family and keeps the device information
 * cache in step with them. An operation typically goes through Keep: the command runs over the
 * link, and when it succeeds a small step writes the sent or reported value into the cache under
 * the cache lock. Setters whose change matters to the rest of the program then have the owner
 * announce it, after that lock is released. A few methods answer from the cache alone, and the
 * measuring-mode methods refuse with a fixed code. In the cache calls, element -1 stands for all
 * elements.
 */
#include "app/device/QW750DevController.h"

#include "app/device/CQwInfo.h"
#include "app/scpi/ScpiText.h"

#include <algorithm>

namespace device {

namespace {

namespace measure = layout::measure;
namespace config = layout::config;
namespace element = layout::element;

// Field ids the cache's listeners are told (the ids of the device information's fields).
constexpr int kIdUpdateRate = 1;
constexpr int kIdIndependent = 14;
constexpr int kIdPllSource = 15;
constexpr int kIdHold = 18;
constexpr int kIdModeCode = 48;

// The harmonic group's PLL source byte; group -1 (the form without a group) is the common setting.
records::Scalar<std::uint8_t> PllSourceField(int group)
{
    return group < 0 ? config::kCommonHarmonic : config::HarmonicPllSource(static_cast<std::uint32_t>(group));
}

// Called with the cache lock held, from a Keep step. Listeners get the field id with a null value
// here, unlike the mode code, hold and interval, which are passed by address.
void StorePllSource(CQwInfo& cache, int group, int source)
{
    records::set(cache.MutableSection(layout::kConfig), PllSourceField(group),
                 static_cast<std::uint8_t>(source));
    cache.NotifyChange(kIdPllSource, nullptr);
}

void StoreModeCode(CQwInfo& cache, std::uint8_t code)
{
    // The record is written before listeners are told, so one that reads the cache back finds the
    // new code. The pointer they get is to this function's own parameter and is valid only during
    // the call.
    records::set(cache.MutableSection(layout::kMeasure), measure::kModeCode, code);
    cache.NotifyChange(kIdModeCode, &code);
}

std::uint8_t Flag(bool on)
{
    return on ? 1 : 0;
}

// An element's smallest range as the cache holds it; 1 without an element record.
int ReadSmallest(CQwInfo* cache, int index, records::Scalar<float> field, float* out)
{
    // The caller must hold the cache lock until this returns, because the record is read in place.
    // On a result of 1, out has not been written.
    if (!cache || !out)
        return 1;
    const auto record = cache->GetElementInfo(index);
    if (record.empty())
        return 1;
    *out = records::get(record, field);
    return 0;
}

} // namespace

QW750DevController::QW750DevController(Qw750CacheOwner& owner) : ControllerBase(owner), m_cache(owner) {}

// The exchange runs first and the cache lock is taken only afterwards, so a slow instrument does
// not hold up readers of the cache. The step is skipped when the code is not 0 or there is no
// cache; the code is returned either way. A caller that must know whether the step ran sets a flag
// inside it, as SetRate does. The lock is gone by the time Keep returns, which is why
// announcements are made after it.
template <class Exchange, class Step> int QW750DevController::Keep(Exchange&& exchange, Step&& step)
{
    const int code = Finish(Call(std::forward<Exchange>(exchange)));
    if (code == 0) {
        const auto lock = m_cache.LockCache();
        if (CQwInfo* cache = m_cache.InfoCache())
            step(*cache);
    }
    return code;
}

void QW750DevController::StoreInterval(CQwInfo& cache, uint32_t milliseconds)
{
    records::set(cache.MutableSection(layout::kMeasure), measure::kInterval, milliseconds);
    cache.NotifyChange(kIdUpdateRate, &milliseconds);
    // The measure record takes the new interval in any case; the cache's own update interval
    // follows only while kKeepModeCode is 0.
    if (records::get(cache.GetMeasureInfo(), measure::kKeepModeCode) == 0)
        cache.SetUpdateInterval(milliseconds);
}

// A per-element setter whose cache step announces the change when the cache took it.
#define QW750_SET_ANNOUNCED(call, step)                                                                      \
    bool taken = false;                                                                                      \
    const int code =                                                                                         \
        Keep([&](auto& comm) { return comm.call; }, [&](CQwInfo& cache) { taken = cache.step; });            \
    if (taken)                                                                                               \
        Owner().AnnounceSettings();                                                                          \
    return code

// A per-element byte the cache keeps with the value sent or reported.
#define QW750_KEEP_BYTE(call, setter, value)                                                                 \
    return Keep([&](auto& comm) { return comm.call; },                                                       \
                [&](CQwInfo& cache) { cache.setter(element, static_cast<std::uint8_t>(value)); })

// ---- The setters of every element.

int QW750DevController::SetInputCurrentAutoAll(std::int8_t state)
{
    // The command gets the state as given, while the cache gets 0 or 1: a state of 5 is sent as 5
    // and kept as 1. The announcement is made only if the cache step returned true, so a
    // successful command alone does not cause one.
    QW750_SET_ANNOUNCED(SetInputCurrentAutoAll(state), SetCurrentAutoRange(-1, Flag(state != 0)));
}

int QW750DevController::SetInputCurrentExtSensorAll(std::int8_t state)
{
    // The cache is updated but its result is not used, so no settings announcement follows a
    // switch of the sensor input.
    return Keep([&](auto& comm) { return comm.SetInputCurrentExtSensorAll(state); },
                [&](CQwInfo& cache) { cache.SetExtSensor(-1, Flag(state != 0)); });
}

int QW750DevController::SetInputCurrentRangeDirectAll(float amperes)
{
    bool taken = false;
    const int code = Keep([&](auto& comm) { return comm.SetInputCurrentRangeAll(amperes); },
                          [&](CQwInfo& cache) {
                              // A direct range means the current does not come through the
                              // external sensor, so the flag is cleared for all elements along
                              // with storing the range. Only the range's result decides whether
                              // the change is announced.
                              cache.SetExtSensor(-1, 0);
                              taken = cache.SetCurrentRange(-1, amperes);
                          });
    if (taken)
        Owner().AnnounceSettings();
    return code;
}

int QW750DevController::SetInputCurrentRangeExtSensorAll(float volts)
{
    return Keep([&](auto& comm) { return comm.SetInputCurrentExtSensorRangeAll(volts); },
                [&](CQwInfo& cache) {
                    // The counterpart of the direct form: choosing a sensor range also marks the
                    // sensor input as on for all elements. The range is in volts, as the sensor's
                    // output is.
                    cache.SetExtSensor(-1, 1);
                    cache.SetExtSensorRange(-1, volts);
                });
}

int QW750DevController::SetInputFilterCurrentFrequencyAll(int filter)
{
    // QW750_KEEP_BYTE takes the name element from the scope it is used in. The methods for all
    // elements have no such parameter, so this local supplies it, with -1 for all. Renaming it
    // breaks the macro.
    const int element = -1;
    QW750_KEEP_BYTE(SetInputFilterCurrentFrequencyAll(filter), SetCurrentFreqFilter, filter);
}

int QW750DevController::SetInputFilterCurrentLineAll(int filter)
{
    const int element = -1;
    QW750_KEEP_BYTE(SetInputFilterCurrentLineAll(filter), SetCurrentLineFilter, filter);
}

int QW750DevController::SetInputFilterVoltageFrequencyAll(int filter)
{
    const int element = -1;
    QW750_KEEP_BYTE(SetInputFilterVoltageFrequencyAll(filter), SetVoltageFreqFilter, filter);
}

int QW750DevController::SetInputFilterVoltageLineAll(int filter)
{
    const int element = -1;
    QW750_KEEP_BYTE(SetInputFilterVoltageLineAll(filter), SetVoltageLineFilter, filter);
}

int QW750DevController::SetInputSynchronizeAll(int source)
{
    const int element = -1;
    QW750_KEEP_BYTE(SetInputSynchronizeAll(source), SetSyncSource, source);
}

int QW750DevController::SetInputVoltageAutoAll(std::int8_t state)
{
    QW750_SET_ANNOUNCED(SetInputVoltageAutoAll(state), SetVoltageAutoRange(-1, Flag(state != 0)));
}

int QW750DevController::SetInputVoltageRangeAll(float range)
{
    QW750_SET_ANNOUNCED(SetInputVoltageRangeAll(range), SetVoltageRange(-1, range));
}

int QW750DevController::SetDisplayMode(int mode)
{
    bool changed = false;
    const int code = Keep([&](auto& comm) { return comm.SetDisplayMode(mode); },
                          [&](CQwInfo& cache) {
                              const auto info = cache.GetMeasureInfo();
                              // The code depends on the update interval as well as on the screen
                              // mode, and the interval is taken from the cache. SetRate therefore
                              // has to revise the code when it changes the interval.
                              const std::uint8_t modeCode = SCPI_COMM::GetDisplayModeCode(
                                  records::get(info, measure::kInterval), static_cast<std::uint32_t>(mode));
                              // An unchanged code ends the step with changed still false, so
                              // neither the cache's listeners nor the owner hear of it.
                              if (modeCode == records::get(info, measure::kModeCode))
                                  return;
                              StoreModeCode(cache, modeCode);
                              changed = true;
                          });
    if (changed)
        Owner().AnnounceSettings();
    return code;
}

int QW750DevController::GetDisplayMode(int& value)
{
    // The cache keeps the reported screen mode number itself as its code, as the instrument's own
    // software does.
    return Keep([&](auto& comm) { return comm.GetDisplayMode(value); },
                [&](CQwInfo& cache) { StoreModeCode(cache, static_cast<std::uint8_t>(value)); });
}

int QW750DevController::SetHarmonicsPllSource(int source, int group)
{
    // The argument order turns round here: callers give the source first, the SCPI object takes
    // the group first. Both are int, so a swap would compile without a word.
    return Keep([&](auto& comm) { return comm.SetHarmonicsPllSource(group, source); },
                [&](CQwInfo& cache) { StorePllSource(cache, group, source); });
}

int QW750DevController::GetHarmonicsPllSource(int& value, int group)
{
    // The step captures value by reference and runs after the exchange, so it stores what the
    // instrument reported and not what the caller passed in.
    return Keep([&](auto& comm) { return comm.GetHarmonicsPllSource(group, value); },
                [&](CQwInfo& cache) { StorePllSource(cache, group, value); });
}

int QW750DevController::SetHold(std::int8_t state)
{
    return Keep([&](auto& comm) { return comm.SetHold(state); },
                [&](CQwInfo& cache) {
                    // The state is kept as sent and not reduced to 0 or 1: a state of 2 is stored
                    // as 2, whereas GetHold stores 0 or 1.
                    std::uint8_t hold = static_cast<std::uint8_t>(state);
                    records::set(cache.MutableSection(layout::kMeasure), measure::kHold, hold);
                    cache.NotifyChange(kIdHold, &hold);
                });
}

int QW750DevController::GetHold(bool& value)
{
    return Keep([&](auto& comm) { return comm.GetHold(value); },
                [&](CQwInfo& cache) {
                    std::uint8_t hold = Flag(value);
                    records::set(cache.MutableSection(layout::kMeasure), measure::kHold, hold);
                    cache.NotifyChange(kIdHold, &hold);
                });
}

int QW750DevController::SetInputCurrentAuto(int element, std::int8_t state)
{
    QW750_SET_ANNOUNCED(SetInputCurrentAutoElement(element, state),
                        SetCurrentAutoRange(element, Flag(state != 0)));
}

int QW750DevController::GetInputCurrentAuto(int element, bool& value)
{
    // Queries refresh the cache too, but the result of the cache step is dropped: reading a
    // setting never makes the owner announce one, even when the cached value was out of date.
    return Keep([&](auto& comm) { return comm.GetInputCurrentAutoElement(element, value); },
                [&](CQwInfo& cache) { cache.SetCurrentAutoRange(element, Flag(value)); });
}

int QW750DevController::SetInputCurrentExtSensor(int element, std::int8_t state)
{
    return Keep([&](auto& comm) { return comm.SetInputCurrentExtSensorElement(element, state); },
                [&](CQwInfo& cache) { cache.SetExtSensor(element, Flag(state != 0)); });
}

int QW750DevController::GetInputCurrentExtSensor(int element, bool& value)
{
    return Keep([&](auto& comm) { return comm.GetInputCurrentExtSensorElement(element, value); },
                [&](CQwInfo& cache) { cache.SetExtSensor(element, Flag(value)); });
}

// The measuring modes: this family has none.
int QW750DevController::SetInputCurrentModeAll(int)
{
    return 15;
}

int QW750DevController::SetInputCurrentMode(int, int)
{
    return 15;
}

int QW750DevController::GetInputCurrentMode(int, int&)
{
    // Nothing is sent, and the caller's output variable keeps the value it had.
    return 15;
}

int QW750DevController::SetInputCurrentRangeDirect(int element, float amperes)
{
    QW750_SET_ANNOUNCED(SetInputCurrentRangeElement(element, amperes), SetCurrentRange(element, amperes));
}

int QW750DevController::GetInputCurrentRangeDirect(int element, float& value)
{
    return Keep([&](auto& comm) { return comm.GetInputCurrentRangeDirectElement(element, value); },
                [&](CQwInfo& cache) { cache.SetCurrentRange(element, value); });
}

int QW750DevController::SetInputCurrentRangeExtSensor(int element, float volts)
{
    const int code =
        Keep([&](auto& comm) { return comm.SetInputCurrentExtSensorRangeElement(element, volts); },
             [&](CQwInfo& cache) { cache.SetExtSensorRange(element, volts); });
    // Any failure is folded into 1, so callers cannot tell the causes apart here. Finish has
    // already seen the real code inside Keep.
    return code == 0 ? 0 : 1;
}

int QW750DevController::GetInputCurrentRangeExtSensor(int element, float& value)
{
    return Keep([&](auto& comm) { return comm.GetInputCurrentRangeExtSensorElement(element, value); },
                [&](CQwInfo& cache) { cache.SetExtSensorRange(element, value); });
}

int QW750DevController::SetInputFilterCurrentFrequency(int element, int filter)
{
    QW750_KEEP_BYTE(SetInputFilterCurrentFrequencyElement(element, filter), SetCurrentFreqFilter, filter);
}

int QW750DevController::GetInputFilterCurrentFrequency(int element, int& value)
{
    // The macro pastes value into the step's body, so it is read after the query has filled it.
    // Turning the macro into a function that takes the value by copy would cache the number from
    // before the query.
    QW750_KEEP_BYTE(GetInputFilterCurrentFrequencyElement(element, value), SetCurrentFreqFilter, value);
}

int QW750DevController::SetInputFilterCurrentLine(int element, int filter)
{
    QW750_KEEP_BYTE(SetInputFilterCurrentLineElement(element, filter), SetCurrentLineFilter, filter);
}

int QW750DevController::GetInputFilterCurrentLine(int element, int& value)
{
    QW750_KEEP_BYTE(GetInputFilterCurrentLineElement(element, value), SetCurrentLineFilter, value);
}

int QW750DevController::SetInputFilterVoltageFrequency(int element, int filter)
{
    QW750_KEEP_BYTE(SetInputFilterVoltageFrequencyElement(element, filter), SetVoltageFreqFilter, filter);
}

int QW750DevController::GetInputFilterVoltageFrequency(int element, int& value)
{
    QW750_KEEP_BYTE(GetInputFilterVoltageFrequencyElement(element, value), SetVoltageFreqFilter, value);
}

int QW750DevController::SetInputFilterVoltageLine(int element, int filter)
{
    QW750_KEEP_BYTE(SetInputFilterVoltageLineElement(element, filter), SetVoltageLineFilter, filter);
}

int QW750DevController::GetInputFilterVoltageLine(int element, int& value)
{
    QW750_KEEP_BYTE(GetInputFilterVoltageLineElement(element, value), SetVoltageLineFilter, value);
}

// Gives the cached display mode code without any exchange, so it works at the speed of the cache
// lock and may lag behind the instrument. Returns 1, leaving out alone, when there is no cache.
int QW750DevController::GetCachedInfoByte(unsigned char* out)
{
    const auto lock = m_cache.LockCache();
    CQwInfo* cache = m_cache.InfoCache();
    if (!cache || !out)
        return 1;
    *out = records::get(cache->GetMeasureInfo(), measure::kModeCode);
    return 0;
}

// This and the next two give an element's smallest voltage, current and external-sensor range, in
// that order, from the cache alone. The index is not checked here; one for which the cache has no
// record gives an empty record and a result of 1. The lock is held over the whole read.
int QW750DevController::GetCachedElementValue1(int index, float* out)
{
    const auto lock = m_cache.LockCache();
    return ReadSmallest(m_cache.InfoCache(), index, element::kMinVoltageRange, out);
}

int QW750DevController::GetCachedElementValue2(int index, float* out)
{
    const auto lock = m_cache.LockCache();
    return ReadSmallest(m_cache.InfoCache(), index, element::kMinCurrentRange, out);
}

int QW750DevController::GetCachedElementValue3(int index, float* out)
{
    const auto lock = m_cache.LockCache();
    return ReadSmallest(m_cache.InfoCache(), index, element::kMinExtSensorRange, out);
}

int QW750DevController::SetInputSynchronize(int element, int source)
{
    QW750_KEEP_BYTE(SetInputSynchronizeElement(element, source), SetSyncSource, source);
}

int QW750DevController::GetInputSynchronize(int element, int& value)
{
    QW750_KEEP_BYTE(GetInputSynchronizeElement(element, value), SetSyncSource, value);
}

int QW750DevController::SetInputVoltageAuto(int element, std::int8_t state)
{
    QW750_SET_ANNOUNCED(SetInputVoltageAutoElement(element, state),
                        SetVoltageAutoRange(element, Flag(state != 0)));
}

int QW750DevController::GetInputVoltageAuto(int element, bool& value)
{
    return Keep([&](auto& comm) { return comm.GetInputVoltageAutoElement(element, value); },
                [&](CQwInfo& cache) { cache.SetVoltageAutoRange(element, Flag(value)); });
}

int QW750DevController::SetInputVoltageModeAll(int)
{
    return 15;
}

int QW750DevController::SetInputVoltageMode(int, int)
{
    return 15;
}

int QW750DevController::GetInputVoltageMode(int, int&)
{
    return 15;
}

int QW750DevController::SetInputVoltageRange(int element, float range)
{
    QW750_SET_ANNOUNCED(SetInputVoltageRangeElement(element, range), SetVoltageRange(element, range));
}

int QW750DevController::GetInputVoltageRange(int element, float& value)
{
    return Keep([&](auto& comm) { return comm.GetInputVoltageRangeElement(element, value); },
                [&](CQwInfo& cache) { cache.SetVoltageRange(element, value); });
}

int QW750DevController::SetInputWiring(const int32_t* wirings, int elementCount)
{
    // A count of 0 passes: the command is still issued, and the cache loop then has nothing to do.
    if (!wirings || elementCount < 0)
        return 1;
    return Keep([&](auto& comm) { return comm.SetInputWiring(wirings, elementCount); },
                [&](CQwInfo& cache) {
                    // One kind per element, read only as far as the caller gave kinds; only the kind at the
                    // first element of each span is applied. A kind the instrument does not have is refused
                    // by the cache and stepped over.
                    for (int i = 0; i < elementCount;) {
                        const int32_t kind = wirings[i];
                        cache.SetWiring(i, kind);
                        // Kinds 1 and 2 span two elements, 3 and 4 span three, and the rest one.
                        // With five elements and kinds 1, 0, 3, 0, 0 the loop applies kind 1 at
                        // index 0 and kind 3 at index 2, then stops at 5; the entries between are
                        // never looked at. A span reaching past the count just ends the loop.
                        i += kind == 1 || kind == 2 ? 2 : kind == 3 || kind == 4 ? 3 : 1;
                    }
                });
}

int QW750DevController::SetRate(uint32_t milliseconds)
{
    bool kept = false;
    const int code = Keep([&](auto& comm) { return comm.SetRate(milliseconds); },
                          [&](CQwInfo& cache) {
                              StoreInterval(cache, milliseconds);
                              // Set only inside the step, so it is true only when the command
                              // succeeded and a cache was there to take the interval. Without it
                              // the method returns before the poll interval, mode code and
                              // announcement.
                              kept = true;
                          });
    if (!kept)
        return code;
    // Runs after the new interval is stored and with the cache lock released.
    Owner().RecomputePollInterval();
    {
        // The lock was given up after the first step, so the cache is fetched again and tested
        // again. The mode code is replaced only if the present one is of the kind tied to the
        // interval; other codes stay as they are. The announcement comes last, when interval and
        // code agree.
        const auto lock = m_cache.LockCache();
        if (CQwInfo* cache = m_cache.InfoCache())
            if (FollowsInterval(records::get(cache->GetMeasureInfo(), measure::kModeCode)))
                StoreModeCode(*cache, static_cast<std::uint8_t>(ModeCodeForInterval(milliseconds)));
    }
    Owner().AnnounceSettings();
    return code;
}

int QW750DevController::GetRate(uint32_t& milliseconds)
{
    // Stores the interval as SetRate does, but leaves the poll interval and the mode code alone
    // and announces nothing.
    return Keep([&](auto& comm) { return comm.GetRate(milliseconds); },
                [&](CQwInfo& cache) { StoreInterval(cache, milliseconds); });
}

int QW750DevController::Disconnect(int, int)
{
    Owner().DisconnectAsked();
    // The result is 1 on every call and says nothing about how the disconnect went. Both arguments
    // are ignored.
    return 1;
}

int QW750DevController::GetInputIndependent(bool& value)
{
    return Keep([&](auto& comm) { return comm.GetInputIndependent(value); },
                [&](CQwInfo& cache) {
                    // Four bytes wide, unlike the one-byte hold flag: a listener for this id is
                    // given a pointer to a 32-bit value and must read it as such.
                    std::uint32_t independent = Flag(value);
                    records::set(cache.MutableSection(layout::kMeasure), measure::kIndependent, independent);
                    cache.NotifyChange(kIdIndependent, &independent);
                });
}

// Reserved: they look at the hardware identity and use nothing of it.
int QW750DevController::Reserved279(void*)
{
    const auto lock = m_cache.LockCache();
    if (CQwInfo* cache = m_cache.InfoCache())
        (void)cache->GetSystemInfo();
    return 0;
}

int QW750DevController::Reserved280(void* data)
{
    return Reserved279(data);
}

int QW750DevController::Reserved281(void* data)
{
    return Reserved279(data);
}

int QW750DevController::GetElementInstalled(int index, unsigned char* out)
{
    const auto lock = m_cache.LockCache();
    CQwInfo* cache = m_cache.InfoCache();
    if (!cache || !out)
        return 1;
    const auto channels = records::get(cache->GetGeneralInfo(), layout::general::kChannel);
    // The cast lets one comparison cover both ends: an index of -1 becomes 4294967295 and is
    // refused like one that is too high. An element within the count but without an entry in the
    // hardware record reads as 0.
    if (static_cast<std::uint32_t>(index) >= channels)
        return 1;
    *out =
        records::get(cache->GetSystemInfo(), layout::hardware::kCardExist, static_cast<std::uint32_t>(index))
            .value_or(0);
    return 0;
}

int QW750DevController::GetElementInstalledList(std::uint8_t* buffer, int capacity)
{
    const auto lock = m_cache.LockCache();
    CQwInfo* cache = m_cache.InfoCache();
    // The sign has to be tested before the cast below, where a capacity of -1 would turn into
    // 4294967295 and pass as ample.
    if (!cache || !buffer || capacity < 0)
        return 1;
    const auto channels = records::get(cache->GetGeneralInfo(), layout::general::kChannel);
    // All or nothing: with 7 channels, a capacity of 6 returns 1 and writes nothing, while a
    // capacity of 8 fills 7 bytes and leaves the last untouched. The caller is not told the number
    // written.
    if (static_cast<std::uint32_t>(capacity) < channels)
        return 1;
    const auto identity = cache->GetSystemInfo();
    for (std::uint32_t e = 0; e < channels; ++e)
        buffer[e] = records::get(identity, layout::hardware::kCardExist, e).value_or(0);
    return 0;
}

int QW750DevController::GetSystemVersionCardMotor(char* motor)
{
    if (!motor)
        return 1;
    // Asks the instrument itself, unlike the installed-element methods above, and uses Finish and
    // Call directly because the answer is not kept in the cache.
    return Finish(Call([&](auto& comm) { return comm.HasMotorCard(*motor); }));
}

} // namespace device

#include "app/device/QwDevice.h"

#include "app/device/QwRecordParts.h"
#include "app/record/RecordSet.h"
#include "app/sdk/IRecordSet.h"
#include "base/MemBuffer.h"
#include "base/StringFunctions.h"
#include "comm/TransportParams.h"
#include "app/sdk/IDeviceHost.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace device {

namespace {

std::mutex g_factoryLock;
RecordSetFactory g_factory;

// The most channels a connect believes an instrument's channel count for; the record has room for them.
constexpr int kMostChannels = 64;

// The host-table entries the device serves itself: soft keys and their places are the business of a host
// that draws them, and the entries no display of the suite calls answer 0 (or nothing) whatever they are
// asked.
void NoSoftKey(std::int32_t, const char*, std::int32_t) {}
void NoSoftKeyRect(std::int32_t, RECT*) {}
std::int32_t NoRequest(std::int32_t, void*)
{
    return 0;
}
std::int32_t ReturnsZero()
{
    return 0;
}
void DoesNothing() {}

bool IsSevenChannelModel(const std::wstring& model)
{
    return model == L"QW760" || model == L"QW730" || model == L"QW770";
}

// The normal modes run together; the instrument shows a mode it takes at once, and every switch it took is
// announced.
const AnalyserModeRules kModeRules{&QwDevice::IsNormalMode, std::chrono::milliseconds(0), false};

template <class T> T CastTo(qwinfo::PerElement<T>, int value)
{
    return static_cast<T>(value);
}

} // namespace

void SetRecordSetFactory(RecordSetFactory factory)
{
    std::scoped_lock lock(g_factoryLock);
    g_factory = std::move(factory);
}

QwDevice::QwDevice() : AnalyserDevice(kModeRules) {}

QwDevice::~QwDevice()
{
    CloseOnDestroy();
}

bool QwDevice::IsNormalMode(int mode)
{
    switch (mode) {
    case 0:
    case 1:
    case 2:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 22:
        return true;
    default:
        return false;
    }
}

void QwDevice::Allocate(int channels, int groups)
{
    std::scoped_lock lock(m_recordLock);
    // Freed as far as this device is concerned; the buffer stays for the displays that hold it.
    m_allocated = false;
    if (channels <= 0 || groups <= 0)
        return;
    auto record = QwInfo::Create(static_cast<uint32_t>(channels), static_cast<uint32_t>(groups));
    if (!record)
        return;
    record->set(qwinfo::update_rate, 100u);
    for (uint32_t e = 0; e < static_cast<uint32_t>(channels); ++e) {
        record->set(qwinfo::v_range, e, 1000.0f);
        record->set(qwinfo::c_range, e, 15.0f);
        record->set(qwinfo::v_auto_range, e, int8_t{1});
        record->set(qwinfo::c_auto_range, e, int8_t{1});
        record->set(qwinfo::card_exist, e, int8_t{1});
    }
    record->setText(qwinfo::speed_unit, "rpm");
    record->setText(qwinfo::torque_unit, "Nm");
    record->setText(qwinfo::pm_unit, "W");
    record->setText(qwinfo::device_name, "QW");
    record->setText(qwinfo::func_options, "/RA/HM/IEC/FA/FFT/QW/MTR");
    record->setText(qwinfo::inter_options, "/GPIB/LAN/VGA/USB");
    if (!StoreRecord(*record))
        return;
    m_allocated = true;
    m_channels = channels;
    m_groups = groups;
}

bool QwDevice::StoreRecord(const QwInfo& next)
{
    if (next.channel() > static_cast<uint32_t>(kMostChannels))
        return false;
    if (!m_record) {
        // Made once, as large as the largest record this device keeps: a vector assigned a copy no larger
        // than its capacity writes it in place, so every later record lands in this buffer.
        m_record = QwInfo::Create(kMostChannels, 0);
        if (!m_record)
            return false;
    } else if (&m_record->strings() != &next.strings()) {
        // The texts come with a table of their own: a copy keeps the old table for the displays that may
        // be reading it (once per table).
        const bool kept = std::any_of(m_keptTexts.begin(), m_keptTexts.end(), [&](const QwInfo& copy) {
            return &copy.strings() == &m_record->strings();
        });
        if (!kept)
            m_keptTexts.push_back(*m_record);
    }
    *m_record = next;
    return true;
}

bool QwDevice::Create(const DeviceCreateInfo* info)
{
    if (!info || !DeviceBase::Create(info))
        return false;
    const std::wstring model = info->model ? info->model : L"";
    const bool big = IsSevenChannelModel(model);
    const int channels = big ? (info->senvenChannel ? 7 : 6) : 4;
    const int groups = big ? 3 : 2;
    Allocate(channels, groups);
    {
        // The record names the model until the instrument tells its own name.
        std::scoped_lock lock(m_recordLock);
        if (QwInfo* record = RecordPointer()) {
            QwInfo named = *record;
            named.setText(qwinfo::device_name, std::string(model.begin(), model.end()));
            StoreRecord(named);
        }
    }
    MakeComm(*info, channels);
    PrepareHostTable();
    m_header = std::make_unique<SCPI_COMM::QwDataHdrBlock>(channels, channels / 2);
    m_samples = std::make_unique<SCPI_COMM::QwSampleBlock>(channels, groups, '0');
    m_extended = std::make_unique<SCPI_COMM::QwDataExBlock>(QwDataExCapacities{}, channels, groups);
    return true;
}

void QwDevice::PrepareHostTable()
{
    if (IDeviceHost* host = Host()) {
        if (!m_defaultStore)
            m_defaultStore = host->OpenDisplayStore("Default/", "display.xml", true);
        if (!m_currentStore)
            m_currentStore = host->OpenDisplayStore("Current/", "display.xml", false);
        if (!m_skinStore)
            m_skinStore = host->OpenDisplayStore("Default/", "display_skin.xml", false);
    }
    DisplayRequestFunction requests = Host() ? Host()->DisplayRequests() : nullptr;
    // Entries that no display may call (5, 6 and 8) stay null; the others are never null, so a display
    // that calls one without looking first finds a function.
    const auto zero = reinterpret_cast<DisplayUnusedFunction>(&ReturnsZero);
    m_hostTable = {};
    m_hostTable.SetSoftKey = &NoSoftKey;
    m_hostTable.GetSoftKeyRect = &NoSoftKeyRect;
    m_hostTable.Request = requests ? requests : &NoRequest;
    m_hostTable.entry3 = zero;
    m_hostTable.entry4 = zero;
    m_hostTable.entry7 = zero;
    m_hostTable.currentSettings = m_currentStore.get();
    m_hostTable.defaultSettings = m_defaultStore.get();
    m_hostTable.skinSettings = m_skinStore.get();
    m_hostTable.entry12 = zero;
    m_hostTable.entry13 = zero;
    m_hostTable.entry14 = &DoesNothing;
}

InstrumentFit QwDevice::FitToInstrument()
{
    uint32_t answered = 6;
    if (Link([&](auto& comm) { return comm.GetSystemChannelCount(answered); }) != 0)
        return InstrumentFit::NoAnswer;
    if (static_cast<int>(answered) == m_channels || answered == 0 || answered > kMostChannels)
        return InstrumentFit::AsCreated;
    const int channels = static_cast<int>(answered);
    Allocate(channels, channels / 2);
    m_comm->SetChannelCount(channels);
    m_header->SetCounts(channels, channels / 2);
    m_samples->Resize(channels, channels / 2);
    m_extended->SetCounts(channels, channels / 2);
    return InstrumentFit::Corrected;
}

bool QwDevice::ReadSettings()
{
    // The settings are read into a copy, so that the record is locked only to take the copy and to
    // store it back, never across an exchange.
    QwInfo scratch;
    {
        std::scoped_lock lock(m_recordLock);
        const QwInfo* record = RecordPointer();
        if (!record)
            return false;
        scratch = *record;
    }
    const bool read = ReadRecordSettingsInto(scratch);
    std::scoped_lock lock(m_recordLock);
    if (const QwInfo* record = RecordPointer(); record && record->channel() == scratch.channel())
        StoreRecord(scratch);
    return read;
}

bool QwDevice::ReadRecordSettingsInto(QwInfo& r)
{
    const uint32_t n = r.channel();
    auto each = [&](auto&& query) {
        for (uint32_t e = 0; e < n; ++e)
            if (Link([&](auto& comm) { return query(comm, static_cast<int>(e), e); }) != 0)
                return false;
        return true;
    };
    uint32_t rate = 0;
    if (Link([&](auto& comm) { return comm.GetRate(rate); }) != 0)
        return false;
    if (rate >= 10)
        r.set(qwinfo::update_rate, rate);
    // The instrument's own storage is stopped and reset at every connection.
    if (Link([](auto& comm) { return comm.StoreControl(1); }) != 0 ||
        Link([](auto& comm) { return comm.StoreControl(2); }) != 0)
        return false;
    auto floatField = [&](qwinfo::PerElement<float> field, auto getter) {
        return each([&](auto& comm, int element, uint32_t e) {
            float value = 0;
            const int code = getter(comm, element, value);
            if (code == 0)
                r.set(field, e, value);
            return code;
        });
    };
    auto byteField = [&](auto field, auto getter) {
        return each([&](auto& comm, int element, uint32_t e) {
            bool value = false;
            const int code = getter(comm, element, value);
            if (code == 0)
                r.set(field, e, static_cast<int8_t>(value));
            return code;
        });
    };
    auto intField = [&](auto field, auto getter) {
        return each([&](auto& comm, int element, uint32_t e) {
            int value = -1;
            const int code = getter(comm, element, value);
            if (code == 0)
                r.set(field, e, CastTo(field, value));
            return code;
        });
    };
    if (!floatField(qwinfo::v_range,
                    [](auto& c, int e, float& v) { return c.GetInputVoltageRangeElement(e, v); }) ||
        !floatField(qwinfo::c_range,
                    [](auto& c, int e, float& v) { return c.GetInputCurrentRangeDirectElement(e, v); }) ||
        !byteField(qwinfo::v_auto_range,
                   [](auto& c, int e, bool& v) { return c.GetInputVoltageAutoElement(e, v); }) ||
        !byteField(qwinfo::c_auto_range,
                   [](auto& c, int e, bool& v) { return c.GetInputCurrentAutoElement(e, v); }) ||
        !intField(qwinfo::u_mode,
                  [](auto& c, int e, int& v) { return c.GetInputVoltageModeElement(e, v); }) ||
        !intField(qwinfo::i_mode,
                  [](auto& c, int e, int& v) { return c.GetInputCurrentModeElement(e, v); }) ||
        !intField(qwinfo::sync, [](auto& c, int e, int& v) { return c.GetInputSynchronizeElement(e, v); }))
        return false;
    int lowest = 0, highest = 0;
    if (Link([&](auto& comm) { return comm.GetHarmonicsOrder(lowest, highest); }) != 0)
        return false;
    r.set(qwinfo::hrm_min_order, static_cast<int8_t>(lowest));
    r.set(qwinfo::hrm_max_order, static_cast<uint8_t>(highest));
    int mode = 0;
    if (Link([&](auto& comm) { return comm.GetDisplayMode(mode); }) != 0)
        return false;
    r.set(qwinfo::meas_mode, static_cast<uint8_t>(mode));
    if (!floatField(qwinfo::v_min_range,
                    [](auto& c, int e, float& v) { return c.GetInputVoltageMiniRangeElement(e, v); }) ||
        !floatField(qwinfo::c_min_range,
                    [](auto& c, int e, float& v) { return c.GetInputCurrentMiniRangeElement(e, v); }) ||
        !floatField(qwinfo::c_ext_range,
                    [](auto& c, int e, float& v) { return c.GetInputCurrentRangeExtSensorElement(e, v); }) ||
        !floatField(
            qwinfo::c_ext_min_range,
            [](auto& c, int e, float& v) { return c.GetInputCurrentExtSensorMiniRangeElement(e, v); }) ||
        !byteField(qwinfo::ext_sensor,
                   [](auto& c, int e, bool& v) { return c.GetInputCurrentExtSensorElement(e, v); }))
        return false;
    if (!each([&](auto& comm, int element, uint32_t e) {
            double ratio = 0;
            const int code = comm.GetInputCurrentSensorRatioElement(element, ratio);
            if (code == 0 && ratio != 0)
                r.set(qwinfo::ext_ratio, e, 1000.0 / ratio);
            return code;
        }))
        return false;
    if (!each([&](auto& comm, int element, uint32_t e) {
            int u = 0, i = 0;
            int code = comm.GetInputFilterVoltageLineElement(element, u);
            if (code == 0)
                code = comm.GetInputFilterCurrentLineElement(element, i);
            if (code == 0) {
                r.set(qwinfo::u_line_filter, e, static_cast<int8_t>(u));
                r.set(qwinfo::i_line_filter, e, static_cast<int8_t>(i));
            }
            return code;
        }))
        return false;
    if (!intField(qwinfo::sync, [](auto& c, int e, int& v) { return c.GetInputSynchronizeElement(e, v); }))
        return false;
    // The PLL source of harmonic group 1: the one the property panel sets (and shows from this record).
    // The form without a group is a setting of its own on the instrument.
    int pll = -1;
    if (Link([&](auto& comm) { return comm.GetHarmonicsPllSource(0, pll); }) != 0)
        return false;
    r.set(qwinfo::hrm_pll_src, static_cast<int8_t>(pll));
    // The displays' full scales are range times crest factor: without it every phasor and trace top is 0.
    // An instrument that does not answer keeps the record's value rather than failing the whole read.
    std::uint8_t crest = 0;
    if (Link([&](auto& comm) { return comm.GetInputCFactor(crest); }) == 0)
        r.set(qwinfo::crest_factor, static_cast<int8_t>(crest));
    auto text = [&](qwinfo::Text field, auto getter) {
        std::array<char, 256> buffer{};
        int length = static_cast<int>(buffer.size());
        const int code = Link([&](auto& comm) { return getter(comm, buffer.data(), length); });
        if (code == 0)
            r.setText(field, std::string(buffer.data(), strnlen(buffer.data(), buffer.size())));
        return code == 0;
    };
    if (!text(qwinfo::device_name, [](auto& c, char* b, int& l) { return c.GetSystemUpdateDevName(b, l); }) ||
        !text(qwinfo::func_options,
              [](auto& c, char* b, int& l) { return c.GetSystemUpdateFOption(b, l); }) ||
        !text(qwinfo::inter_options, [](auto& c, char* b, int& l) { return c.GetSystemUpdateIOption(b, l); }))
        return false;
    std::vector<uint8_t> installed(n, 0);
    uint32_t count = 0;
    if (Link([&](auto& comm) { return comm.GetSystemChannelAll(count, installed.data(), n); }) != 0)
        return false;
    for (uint32_t e = 0; e < n && e < count; ++e)
        r.set(qwinfo::card_exist, e, static_cast<int8_t>(installed[e]));
    char motor = '0';
    if (Link([&](auto& comm) { return comm.HasMotorCard(motor); }) != 0)
        return false;
    std::vector<uint8_t> enable(n);
    for (uint32_t e = 0; e < n; ++e)
        enable[e] = static_cast<uint8_t>(r.get(qwinfo::card_exist).value(e, 0));
    m_samples->SetChannelEnable(enable);
    m_samples->SetExtraTrace(motor == '1' ? '1' : '0');
    std::vector<int32_t> wiring(n, 0);
    int wired = static_cast<int>(n);
    if (Link([&](auto& comm) { return comm.GetInputWiring(wiring.data(), wired); }) != 0)
        return false;
    for (uint32_t e = 0; e < n && e < static_cast<uint32_t>(wired); ++e)
        r.set(qwinfo::wiring, e, wiring[e]);
    for (int f = 1; f <= 20; ++f) {
        uint8_t state = 0;
        std::array<char, 32> name{};
        std::array<char, 1024> expression{};
        if (Link([&](auto& comm) {
                return comm.GetMeasureFunction(f, state, name.data(), static_cast<int>(name.size()),
                                               expression.data(), static_cast<int>(expression.size()));
            }) != 0)
            return false;
        r.set(qwinfo::user_define, static_cast<uint32_t>(f - 1), static_cast<int8_t>(state));
        r.setText(qwinfo::user_def_unit, static_cast<uint32_t>(f - 1), name.data());
        r.setText(qwinfo::user_def_expression, static_cast<uint32_t>(f - 1), expression.data());
    }
    double speed = 0, torque = 0, pm = 0;
    int speedType = 0, torqueType = 0;
    bool speedAuto = false, torqueAuto = false;
    uint32_t speedRange = 0, torqueRange = 0, pulses = 0, poles = 0;
    double sLow = 0, sHigh = 0, tLow = 0, tHigh = 0;
    int rateLow = 0, rateHigh = 0;
    const int motorCode = Link([&](auto& c) {
        int code = c.GetMotorSpeedScaling(-1, speed);
        if (code == 0)
            code = c.GetMotorTorqueScaling(-1, torque);
        if (code == 0)
            code = c.GetMotorPmScaling(-1, pm);
        if (code == 0)
            code = c.GetMotorSpeedType(-1, speedType);
        if (code == 0)
            code = c.GetMotorTorqueType(-1, torqueType);
        if (code == 0)
            code = c.GetMotorSpeedAuto(-1, speedAuto);
        if (code == 0)
            code = c.GetMotorTorqueAuto(-1, torqueAuto);
        if (code == 0)
            code = c.GetMotorSpeedRange(-1, speedRange);
        if (code == 0)
            code = c.GetMotorTorqueRange(-1, torqueRange);
        if (code == 0)
            code = c.GetMotorSpeedPRange(-1, sLow, sHigh);
        if (code == 0)
            code = c.GetMotorTorquePRange(-1, tLow, tHigh);
        if (code == 0)
            code = c.GetMotorTorqueRate(-1, rateLow, rateHigh);
        if (code == 0)
            code = c.GetMotorSpeedPulse(-1, pulses);
        if (code == 0)
            code = c.GetMotorPole(-1, poles);
        return code;
    });
    if (motorCode != 0)
        return false;
    r.set(qwinfo::speed_scaling, speed);
    r.set(qwinfo::torque_scaling, torque);
    r.set(qwinfo::pm_scaling, pm);
    r.set(qwinfo::speed_sense, static_cast<int8_t>(speedType));
    r.set(qwinfo::torque_sense, static_cast<int8_t>(torqueType));
    r.set(qwinfo::speed_auto_range, static_cast<int8_t>(speedAuto));
    r.set(qwinfo::torque_auto_range, static_cast<int8_t>(torqueAuto));
    r.set(qwinfo::speed_range, speedRange);
    r.set(qwinfo::torque_range, torqueRange);
    r.set(qwinfo::speed_pulse_range_lower, sLow);
    r.set(qwinfo::speed_pulse_range_upper, sHigh);
    r.set(qwinfo::torque_pulse_range_lower, tLow);
    r.set(qwinfo::torque_pulse_range_upper, tHigh);
    r.set(qwinfo::torque_rate_freq_lower, static_cast<uint32_t>(rateLow));
    r.set(qwinfo::torque_rate_freq_upper, static_cast<uint32_t>(rateHigh));
    r.set(qwinfo::pulse_n, pulses);
    r.set(qwinfo::pole, poles);
    bool hold = false;
    if (Link([&](auto& comm) { return comm.GetHold(hold); }) != 0)
        return false;
    r.set(qwinfo::hold, static_cast<int8_t>(hold));
    return true;
}

int QwDevice::GetUpdateRate()
{
    if (m_comm) {
        uint32_t rate = 30;
        if (Link([&](auto& comm) { return comm.GetRate(rate); }) == 0)
            if (LockedRecord record = InfoRecord())
                record->set(qwinfo::update_rate, rate);
    }
    std::scoped_lock lock(m_recordLock);
    const QwInfo* record = RecordPointer();
    return record ? static_cast<int>(record->get(qwinfo::update_rate)) : 100;
}

bool QwDevice::ReadUpdate()
{
    // A block that cannot be decoded ends the update there: the status text, no frame, and the read still
    // counts as done (true). Any other failure fails the read.
    bool refused = false;
    auto read = [&](int code) {
        if (RefusedBlock(code))
            refused = true;
        return code;
    };
    bool extendedOk = false;
    if (read(Link([&](auto& comm) { return comm.GetDataHdrBlock(*m_header); })) != 0)
        return refused;
    // A header of the wrong length was refused silently: the update has no header.
    const bool headerOk = m_header->received_length() != 0;
    if (headerOk) {
        const uint32_t mode = m_header->record().get(qwdatahdr::current_meas_mode);
        if (read(Link([&](auto& comm) { return comm.GetDataExBlock(*m_extended, mode); })) != 0)
            return refused;
        extendedOk = true;
    }
    if (read(Link([&](auto& comm) { return comm.GetSampleData(*m_samples); })) != 0)
        return refused;
    const bool samplesOk = m_samples->valid();
    // Only a record fresh from this update goes to the callback: the previous one is never passed again.
    CallDataCallback(extendedOk ? const_cast<QW_DATA_EX*>(&m_extended->record()) : nullptr);
    if (headerOk && extendedOk && samplesOk && m_displays.Size() > 0) {
        const auto frame = QwLiveFrame::Make(m_header->shared_record(), m_samples->shared_record(),
                                             m_extended->shared_record());
        m_displays.ForEach([&frame](IQwDisplay* display) { display->OnFrame(frame); });
    }
    return true;
}

int QwDevice::OpenRecordFile(const wchar_t* path, IRecordSet** out)
{
    if (!path)
        return 2;
    RecordSetFactory factory;
    {
        std::scoped_lock lock(g_factoryLock);
        factory = g_factory;
    }
    IRecordSet* set = nullptr;
    // The record files' own record sets, unless another factory was installed (tests give one).
    const int result =
        factory ? factory(path, this, RecordPointer(), &set)
                : record::CreateRecordSet(this, &set, path, RecordPointer(),
                                          [this](const QwInfo* info) { return UpdateDeviceInfo(info); });
    if (set) {
        const uint32_t version = set->GetVersion();
        if (version != 6003 && version != 60000 && version != 3003 && version != 30000 &&
            version != kRecordVersionIndexed) {
            set->Release();
            return 4;
        }
    }
    if (out)
        *out = set;
    if (result == 0 && set)
        set->ReadHeader();
    // A caller that wants no record set opens the file for its device information only: the set goes
    // once its header was read.
    if (!out && set)
        set->Release();
    return result;
}

int QwDevice::UpdateDeviceInfo(const QwInfo* info)
{
    {
        std::scoped_lock lock(m_recordLock);
        const QwInfo* record = RecordPointer();
        if (!record)
            return 0;
        // Adopted into a copy, which then goes into the record in place.
        QwInfo adopted = *record;
        if (!AdoptRecordInfo(adopted, info) || !StoreRecord(adopted))
            return 0;
    }
    for (DevEvent event : {DevEvent::SettingsChanged, DevEvent::Group3Changed, DevEvent::Group4Changed,
                           DevEvent::Group5Changed, DevEvent::Group6Changed})
        Notify(event);
    TellApplication();
    return 1;
}

int QwDevice::CopyInfo(int type, Utility::MemBuffer& buffer, int)
{
    std::scoped_lock lock(m_recordLock);
    const QwInfo* record = RecordPointer();
    if (!record)
        return 1;
    return CopyInfoPart(*record, type, buffer);
}

void QwDevice::AddDisplay(IBase* view)
{
    AddRecordDisplay(m_displays, view, RecordPointer(), &m_hostTable);
}

void QwDevice::ReleaseFamilyParts()
{
    m_displays.Clear([](IQwDisplay* display) { display->Hide(); });
    {
        // The displays are gone: nobody reads the record or its old texts any more.
        std::scoped_lock lock(m_recordLock);
        m_allocated = false;
        m_record.reset();
        m_keptTexts.clear();
    }
    m_header.reset();
    m_samples.reset();
    m_extended.reset();
}

} // namespace device

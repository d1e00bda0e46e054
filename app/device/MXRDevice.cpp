/*
 * Builds and runs the recorder's device object: it creates the information record, the connection
 * object and the calculator, connects over Ethernet, and opens recordings. Create must succeed
 * before the rest is useful, as the other methods test for the parts it makes. An opened recording
 * calls back into UpdateMxrDeviceInfo with its header, which changes the record in place and
 * passes the update period on to the calculator. Two locks cover the shared state; where both are
 * needed, m_integrationLock is taken before m_recordLock.
 */
#include "app/device/MXRDevice.h"

#include "app/device/QwRecordParts.h"
#include "app/record/Frame.h"
#include "app/record/MXRRecordSet.h"
#include "app/scpi/DataBlocks.h"
#include "app/scpi/MXRDataCalculator.h"
#include "app/scpi/MXRScpiComm.h"
#include "base/MemBuffer.h"
#include "base/TextConvert.h"
#include "comm/TransportParams.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

namespace {
// Tells the user that connecting failed and to check the device's network configuration; used when
// the link does not open.
const wchar_t kLinkFailed[] = L"连接设备失败，请确认设备网络是否配置正确!";
// Tells the user that the device information could not be read and to check that the network is
// stable; used when the version query fails.
const wchar_t kVersionFailed[] = L"获取设备信息失败，请确认设备网络是否稳定!";
// Says that the channel count does not match and asks to confirm that the connected device is the
// model named next; ExecuteConnect appends that model name.
const wchar_t kChannelCount[] = L"通道数不一致，请确认所连接的设备为 ";
constexpr uint32_t kRecorderElements = 6;
} // namespace

MXRDevice::MXRDevice() : m_controller(this)
{
    AddInterface(IID_DEV_CONTROLLER, static_cast<IMXRDevController*>(&m_controller));
}

MXRDevice::~MXRDevice()
{
    // The acquisition thread calls this object's steps: end it before the parts it uses go.
    StopReading();
    // Done here and not left to the base destructor: by then virtual calls no longer reach this
    // class's CloseConnection, and m_comm is already destroyed.
    DoDisconnect();
    JoinThread();
}

IDevice* MakeMXRDevice()
{
    // nothrow covers the allocation of the object itself, so callers must expect a null result.
    return new (std::nothrow) MXRDevice;
}

bool MXRDevice::Create(const DeviceCreateInfo* info)
{
    if (!info)
        return false;
    // The match is exact. A null or different model name still creates a device, with 4 elements
    // and 2 groups, which ExecuteConnect later refuses.
    const bool recorder = info->model && std::wstring(info->model) == L"MXR900";
    const uint32_t elements = recorder ? kRecorderElements : 4;
    const uint32_t groups = recorder ? 3 : 2;
    m_record = QwInfo::Create(elements, groups);
    if (!m_record)
        return false;
    for (uint32_t e = 0; e < elements; ++e) {
        m_record->set(qwinfo::ext_sensor, e, int8_t{1});
        m_record->set(qwinfo::ext_ratio, e, 1.0);
    }
    // Default pairing of neighbouring channels, switched on: entry 0 becomes {0, 1, 1} and entry 5
    // becomes {10, 11, 1}. The table has 6 entries whatever the element count.
    for (int j = 0; j < kChannelPairs; ++j) {
        m_pairs[3 * j] = static_cast<uint8_t>(2 * j);
        m_pairs[3 * j + 1] = static_cast<uint8_t>(2 * j + 1);
        m_pairs[3 * j + 2] = 1;
    }
    if (!DeviceBase::Create(info))
        return false;
    const TCP_PARAM ethernet = EthernetBlock();
    m_comm = std::make_unique<MXRScpiComm>(cwMultiByte2WideChar(ethernet.host).c_str());
    // The controller keeps a bare pointer. m_comm is declared before m_controller, so it is
    // destroyed after it.
    m_controller.SetComm(m_comm.get());
    m_header = std::make_unique<SCPI_COMM::QwDataHdrBlock>(elements, elements / 2);
    m_samples = std::make_unique<SCPI_COMM::QwSampleBlock>(elements, groups, '0');
    m_extended = std::make_unique<SCPI_COMM::QwDataExBlock>(
        QwDataExCapacities{129, 260, 100001, 4000, 257, 1025}, elements, groups);
    m_calculator = std::make_unique<MXRDataCalculator>(&*m_record, kSamplingRate);
    // Must follow the calculator's creation: settings made earlier were only stored, and this is
    // where they reach it.
    CarryIntegration();
    return true;
}

// What a record set of this device computes with: the device's calculator, whose header and extended
// records become the frame's, and the device's sample block. An update that ends the integration marks the
// device's record (integ_flag 3) and latches the calculator.
class MXRRecordCalculation final : public record::IMXRCalculation {
public:
    // Keeps references to the device's parts and owns none. The device declares its
    // m_recordCalculation after them, so this object is destroyed first.
    MXRRecordCalculation(MXRDataCalculator& calculator, const SCPI_COMM::QwSampleBlock& samples,
                         std::mutex& recordLock, std::optional<QwInfo>& record)
        : m_calculator(calculator), m_samples(samples), m_recordLock(recordLock), m_record(record)
    {
    }
    void SetSampleRate(double rate) override { m_calculator.SetSamplingRate(rate); }
    void ComputeRecord(const QwInfo&, std::span<const double* const> voltage,
                       std::span<const double* const> current, uint32_t n, QW_FRAME& frame) override
    {
        // The sample store is allocated on the first record that finds none, so a device that
        // opens no recording does not pay for it here.
        if (!m_calculator.HasSampleStore())
            m_calculator.AllocSampleBuffers();
        m_calculator.SetSamples(voltage, current, n);
        m_calculator.PushSamples(voltage, current, n);
        m_calculator.Compute();
        m_calculator.FillHeader();
        // The frame receives pointers, not copies. They lead into the calculator and the device's
        // sample block, so the frame must not be used after the device is gone.
        frame.hdr = &m_calculator.Header();
        frame.data = &m_samples.record();
        frame.ex = &m_calculator.DataEx();
        if (m_calculator.IsFinished()) {
            {
                // The inner block releases the record lock before the calculator is paused.
                std::scoped_lock lock(m_recordLock);
                if (m_record)
                    m_record->set(qwinfo::integ_flag, int8_t{3});
            }
            m_calculator.SetPaused(true);
        }
    }

private:
    MXRDataCalculator& m_calculator;
    const SCPI_COMM::QwSampleBlock& m_samples;
    std::mutex& m_recordLock;
    std::optional<QwInfo>& m_record;
};

int MXRDevice::OpenRecordFile(const wchar_t* path, IRecordSet** out)
{
    // Cleared before any test, so the early return below also leaves a null result.
    if (out)
        *out = nullptr;
    if (!m_calculator || !m_samples)
        return record::kRecordSetNoDeviceInfo;
    // Made on the first opening and reused afterwards, so the recordings of one device share one
    // calculator and its state.
    if (!m_recordCalculation)
        m_recordCalculation =
            std::make_unique<MXRRecordCalculation>(*m_calculator, *m_samples, m_recordLock, m_record);
    // A copy, so that m_recordLock is free during the creation below. The callback locks it again
    // through UpdateMxrDeviceInfo, and a std::mutex must not be locked twice by one thread.
    std::optional<QwInfo> info;
    {
        std::scoped_lock lock(m_recordLock);
        info = m_record;
    }
    record::MXRElementMap map{};
    for (int j = 0; j < kChannelPairs; ++j)
        for (int k = 0; k < 3; ++k)
            map.entries[j][k] = m_pairs[static_cast<size_t>(3 * j + k)];
    // The callback captures this device, so the device must outlive the record set's use of it.
    // The info pointer leads to a local copy that ends with this method.
    return record::CreateMXRRecordSet(this, out, m_recordCalculation.get(), path, info ? &*info : nullptr,
                                      map,
                                      [this](const QwInfo* adopted) { return UpdateMxrDeviceInfo(adopted); });
}

int MXRDevice::GetInfoData(int type, Utility::MemBuffer** buffer, int)
{
    if (!buffer || !*buffer)
        return 10;
    if (type < 0 || type > 6)
        return 9;
    // Held during the copy, so that a part is not taken while a recording's information is being
    // written into the record.
    std::scoped_lock lock(m_recordLock);
    if (!m_record)
        return 1;
    return device::CopyInfoPart(*m_record, type, **buffer);
}

void MXRDevice::AddDisplay(IBase* view)
{
    device::AddRecordDisplay(m_displays, view, Record());
}

int MXRDevice::GetUpdateRate()
{
    std::scoped_lock lock(m_recordLock);
    return m_record ? static_cast<int>(m_record->get(qwinfo::update_rate)) : 0;
}

bool MXRDevice::ReadDeviceSettings()
{
    if (!m_comm)
        return false;
    // The text is thrown away: the query only proves that the device answers on the new link.
    char version[64] = {};
    int length = sizeof version;
    return m_comm->QueryBuffer(&length, 0, version) == 0;
}

void MXRDevice::ExecuteConnect()
{
    if (IsConnected())
        return;
    // The recorder is reached over Ethernet only.
    const int type = Comtype();
    // Starts as failed, so another connection type, a missing connection object or a missing
    // parameter block all end in the link message below.
    int opened = 1;
    if (type == 0 && m_comm && m_comm->GetIntermedComm()) {
        Utility::SmartPtr<Utility::MemBuffer> params = MakeParamBlock(EthernetBlock());
        m_comm->SetConnectionType(type);
        if (params)
            opened =
                OpenLink([this, &params, type] { return m_comm->GetIntermedComm()->Open(type, params); });
    }
    if (opened != 0) {
        ConnectFailed(kLinkFailed);
        return;
    }
    // RunOnLink works with result codes, so the bool is turned into 0 or 1.
    if (RunOnLink([this] { return ReadDeviceSettings() ? 0 : 1; }) != 0) {
        ConnectFailed(kVersionFailed);
        return;
    }
    if (!m_record || m_record->channel() != kRecorderElements) {
        ConnectFailed(kChannelCount + GetModel());
        return;
    }
    ConnectSucceeded();
}

void MXRDevice::CloseConnection()
{
    if (m_comm && m_comm->GetIntermedComm())
        m_comm->GetIntermedComm()->Close();
}

int MXRDevice::UpdatePollInterval()
{
    int interval = m_record ? static_cast<int>(m_record->get(qwinfo::update_rate)) : 30;
    // Polls 10 below the update rate, with a floor of 20: a rate of 100 gives 90, and a rate of 10
    // or a missing record gives 20.
    interval = std::max(interval, 30) - 10;
    SetPollInterval(interval);
    return interval;
}

int MXRDevice::UpdateMxrDeviceInfo(const QwInfo* info)
{
    {
        // The block must end before CarryIntegration, which takes this same lock again after
        // m_integrationLock.
        std::scoped_lock lock(m_recordLock);
        if (!m_record)
            return 0;
        // Adopted into a copy, which then goes into the record in place: the copy is never larger than the
        // record was made, so its bytes stay where they are.
        QwInfo adopted = *m_record;
        if (!device::AdoptRecordInfo(adopted, info))
            return 0;
        // Must come before the assignment below, while m_record still refers to the old string
        // table: the stored copy keeps that table alive for readers that hold pointers into it.
        if (&adopted.strings() != &m_record->strings())
            m_keptTexts.push_back(*m_record);
        *m_record = adopted;
    }
    // The recording's update period: the averages and the integration's end count on it.
    CarryIntegration();
    for (DevEvent event : {DevEvent::SettingsChanged, DevEvent::Group3Changed, DevEvent::Group4Changed,
                           DevEvent::Group5Changed})
        Notify(event);
    TellApplication();
    return 1;
}

void MXRDevice::SetIntegration(const IntegrationSettings& settings)
{
    // Held through the handover, so that two concurrent callers cannot leave the calculator with
    // the older settings.
    std::scoped_lock lock(m_integrationLock);
    m_integration = settings;
    CarryIntegrationLocked();
}

MXRDevice::IntegrationSettings MXRDevice::Integration() const
{
    std::scoped_lock lock(m_integrationLock);
    return m_integration;
}

void MXRDevice::CarryIntegration()
{
    std::scoped_lock lock(m_integrationLock);
    CarryIntegrationLocked();
}

void MXRDevice::CarryIntegrationLocked()
{
    if (!m_calculator)
        return;
    const IntegrationSettings& settings = m_integration;
    int64_t periodMs = 0;
    {
        std::scoped_lock lock(m_recordLock);
        periodMs = m_record ? m_record->get(qwinfo::update_rate) : 0;
    }
    const int64_t timeMs = ((int64_t{settings.hours} * 60 + settings.minutes) * 60 + settings.seconds) * 1000;
    // Without a period the end cannot be counted in updates: no end then (and no averages either).
    int64_t limit = 0;
    // Rounds up to whole updates: 10 s at a period of 3000 ms gives 12999 / 3000 = 4 updates,
    // which end at 12 s. The cap keeps the cast to 32 bits below in range, and 0 means no end.
    if (periodMs > 0 && timeMs > 0)
        limit = std::min<int64_t>((timeMs + periodMs - 1) / periodMs, INT32_MAX);
    m_calculator->SetIntegration(settings.mode, static_cast<int32_t>(limit), static_cast<double>(periodMs));
}

void MXRDevice::SetChannelPairs(const std::uint8_t* entries, int count)
{
    if (!entries || count <= 0)
        return;
    // Entries past n keep their old content: a count of 2 replaces the first 6 bytes.
    const int n = std::min(count, kChannelPairs);
    std::copy(entries, entries + 3 * n, m_pairs.begin());
}

void MXRDevice::SetExtRatios(const double* values, int count)
{
    if (!values)
        return;
    {
        std::scoped_lock lock(m_recordLock);
        if (!m_record)
            return;
        // Bounded by both the table size and the record's elements: a count of 6 on a 4-element
        // record writes 4 values, a negative count none.
        const int n =
            std::clamp(count, 0, std::min<int>(kChannelPairs, static_cast<int>(m_record->channel())));
        for (int e = 0; e < n; ++e)
            m_record->set(qwinfo::ext_ratio, static_cast<uint32_t>(e), values[e]);
    }
    // Sent after the lock is released, so a listener may call back into methods that take it.
    Notify(DevEvent::Group3Changed);
}

void MXRDevice::DisconnectAfterFailure()
{
    // A call from another thread (a download's) may fail while the panel disconnects and connects again:
    // the disconnect step then ends the old link, never the new one.
    DisconnectFailedLink();
}

void MXRDevice::ReleaseFamilyParts()
{
    m_displays.Clear([](IQwDisplay* display) { display->Hide(); });
}

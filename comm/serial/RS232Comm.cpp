#include "comm/serial/RS232Comm.h"

#include "comm/TransportParams.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <iterator>

namespace BASE_COMM {

namespace {

constexpr int kReadTimeoutMs = 100;
constexpr int kWriteTimeoutMs = 50;
constexpr uint32_t kMaxComPort = 255;

bool lineSettings(const RS232_PARAM& block, compat::serial::LineSettings& out)
{
    using namespace compat::serial;
    out.baudRate = block.baudRate;
    out.dataBits = block.byteSize;
    // The block carries the Windows codes for parity and stop bits.
    static constexpr Parity kParities[] = {Parity::None, Parity::Odd, Parity::Even, Parity::Mark,
                                           Parity::Space};
    static constexpr StopBits kStops[] = {StopBits::One, StopBits::OneAndHalf, StopBits::Two};
    if (block.parity >= std::size(kParities) || block.stopBits >= std::size(kStops))
        return false;
    out.parity = kParities[block.parity];
    out.stopBits = kStops[block.stopBits];
    switch (block.flowControl) {
    case 0:
        out.flow = FlowControl::Hardware;
        break;
    case 1:
        out.flow = FlowControl::XonXoff;
        break;
    case 2:
    case 3:
        out.flow = FlowControl::None;
        break;
    default:
        out.flow = FlowControl::Keep;
        break;
    }
    return true;
}

} // namespace

void RS232Comm::Release()
{
    delete this;
}

int RS232Comm::Open(const Utility::SmartPtr<Utility::MemBuffer>& params)
{
    if (!params)
        return kCommBadArgument;
    RS232_PARAM block;
    // A block shorter than its layout is refused like a missing one: its bytes cannot be trusted.
    if (!DecodeParam(params->GetBuffer(), params->GetSize(), block) || block.comPort > kMaxComPort)
        return kCommBadArgument;
    const std::string device = compat::serial::DevicePathForCom(block.comPort);
    if (m_port.IsOpen())
        Close();
    if (!m_port.Open(device))
        return kCommLinkDown;
    // A value the port cannot take (rate 0, 9 data bits, parity code 5) is refused by the driver.
    compat::serial::LineSettings settings;
    if (!m_port.Purge(true, true) || !lineSettings(block, settings) || !m_port.Apply(settings)) {
        m_port.Close();
        return kCommLinkDown;
    }
    m_settings = settings;
    return 0;
}

int64_t RS232Comm::WriteTimeMs(size_t len) const
{
    return kWriteTimeoutMs + compat::serial::TransmitTimeMs(m_settings, len);
}

bool RS232Comm::lineErrors()
{
    bool any = false;
    return m_port.TakeLineErrors(any) && any;
}

int RS232Comm::Read(void* buf, int len)
{
    if (!m_port.IsOpen())
        return kCommLinkDown;
    if (!buf || len <= 0)
        return kCommBadArgument;
    if (lineErrors()) {
        // What came with the error cannot be trusted.
        m_port.Purge(true, false);
        return kCommPortError;
    }
    long n = m_port.Read(buf, static_cast<size_t>(len), kReadTimeoutMs);
    return n < 0 ? kCommPortError : static_cast<int>(n);
}

int RS232Comm::Write(const void* buf, int len, int)
{
    if (!m_port.IsOpen())
        return kCommLinkDown;
    if (!buf || len < 0)
        return kCommBadArgument;
    if (lineErrors()) {
        m_port.Purge(false, true);
        return kCommPortError;
    }
    // Bytes that came after the last reply's read window belong to no command sent from now on.
    if (!m_port.Purge(true, false))
        return kCommPortError;
    // One budget for queuing and for the queue to empty: the line time of the bytes plus 50 ms.
    const int64_t budget = WriteTimeMs(static_cast<size_t>(len));
    const int budgetMs = static_cast<int>(std::min<int64_t>(budget, std::numeric_limits<int>::max()));
    const auto start = std::chrono::steady_clock::now();
    long n = m_port.Write(buf, static_cast<size_t>(len), budgetMs);
    if (n < 0)
        return kCommPortError;
    if (lineErrors()) {
        m_port.Purge(false, true);
        return kCommPortError;
    }
    auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const int64_t left = budget - spent.count();
    size_t pending = 0;
    if (!m_port.WaitOutputDrained(static_cast<int>(std::clamp<int64_t>(left, 0, budgetMs))) &&
        m_port.OutputPending(pending) && pending > 0)
        return kCommPortError;
    return static_cast<int>(n);
}

int RS232Comm::Control(int, int*)
{
    return kCommNotOpen;
}

int RS232Comm::Close()
{
    if (!m_port.IsOpen())
        return kCommLinkDown;
    m_port.Close();
    return 0;
}

} // namespace BASE_COMM

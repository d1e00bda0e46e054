#include "compat/serial/SerialPort.h"

#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"

#include <linux/serial.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace compat::serial {

namespace {

// The kernel's termios2 interface, which carries any rate (BOTHER) besides the B-constants. Every line
// setting goes through it: the C library's tcsetattr reads the settings back and fails when a
// pseudo-terminal ignores the character size or parity, as ptys do. <asm/termbits.h> declares it, but its
// struct termios clashes with the C library's, so the few names needed are declared here with the
// kernel's layout (x86-64: 19 control characters, then the two speeds). Flag values and control-character
// positions are the same in both.
struct KernelTermios2 {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};
static_assert(sizeof(KernelTermios2) == 44, "the kernel's struct termios2 is 44 bytes");
constexpr unsigned long kGetTermios2 = _IOR('T', 0x2A, KernelTermios2);
constexpr unsigned long kSetTermios2 = _IOW('T', 0x2B, KernelTermios2);
constexpr tcflag_t kBaudMask = 0010017;  // CBAUD
constexpr tcflag_t kBaudOther = 0010000; // BOTHER: the rate is in c_ispeed / c_ospeed
constexpr int kInputBaudShift = 16;      // IBSHIFT: input rate bits; 0 there means "as output"

struct StandardRate {
    uint32_t rate;
    speed_t code;
};
constexpr StandardRate kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool standardCode(uint32_t rate, speed_t& code)
{
    for (const auto& entry : kStandardRates)
        if (entry.rate == rate) {
            code = entry.code;
            return true;
        }
    return false;
}

bool getLine(int fd, KernelTermios2& t)
{
    return ioctl(fd, kGetTermios2, &t) == 0;
}

bool setLine(int fd, const KernelTermios2& t)
{
    return ioctl(fd, kSetTermios2, &t) == 0;
}

// Output and input rate together (input bits 0 mean "as output").
void setRate(KernelTermios2& t, uint32_t rate)
{
    speed_t code = B0;
    t.c_cflag &= ~(kBaudMask | (kBaudMask << kInputBaudShift));
    t.c_cflag |= standardCode(rate, code) ? code : kBaudOther;
    t.c_ispeed = rate;
    t.c_ospeed = rate;
}

// Modem lines: pseudo-terminals have none, so a refusal here is not a setup failure.
void setModemLines(int fd, int lines, bool raise)
{
    ioctl(fd, raise ? TIOCMBIS : TIOCMBIC, &lines);
}

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool errorCount(int fd, uint64_t& count)
{
    serial_icounter_struct counters{};
    if (ioctl(fd, TIOCGICOUNT, &counters) != 0)
        return false;
    count = static_cast<uint64_t>(static_cast<unsigned>(counters.frame)) +
            static_cast<unsigned>(counters.overrun) + static_cast<unsigned>(counters.parity) +
            static_cast<unsigned>(counters.brk) + static_cast<unsigned>(counters.buf_overrun);
    return true;
}

} // namespace

int64_t TransmitTimeMs(const LineSettings& settings, size_t bytes)
{
    if (settings.baudRate == 0)
        return 0;
    // In half bits, so that one and a half stop bits count exactly.
    const uint64_t stopHalves = settings.stopBits == StopBits::One   ? 2
                                : settings.stopBits == StopBits::Two ? 4
                                                                     : 3;
    const uint64_t halves =
        2 * (1 + static_cast<uint64_t>(settings.dataBits) + (settings.parity == Parity::None ? 0 : 1)) +
        stopHalves;
    const uint64_t total = halves * bytes * 1000;
    const uint64_t divisor = 2 * static_cast<uint64_t>(settings.baudRate);
    return static_cast<int64_t>((total + divisor - 1) / divisor);
}

std::string DevicePathForCom(unsigned number)
{
    std::string fallback = number > 0 ? "/dev/ttyS" + std::to_string(number - 1) : std::string();
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    return Utility::NormaliseSeparators(
        compat::GetProfileText("Serial", "COM" + std::to_string(number), fallback, ini));
}

SerialPort::~SerialPort()
{
    Close();
}

bool SerialPort::Open(const std::string& path)
{
    Close();
    if (path.empty())
        return false;
    bytes::Fd owned(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    const int fd = owned.get();
    if (fd < 0)
        return false;
    KernelTermios2 t{};
    // TIOCEXCL keeps other openers out but not root; the advisory lock is honoured by every user of it.
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0 || !getLine(fd, t))
        return false;
    ioctl(fd, TIOCEXCL);
    // Raw bytes both ways. The flow-control flags (IXON, IXOFF, CRTSCTS) stay as the port had them: an
    // RS232_PARAM flow mode outside the known ones keeps them.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (!setLine(fd, t)) {
        ioctl(fd, TIOCNXCL);
        return false;
    }
    m_fd = std::move(owned);
    m_haveErrorCount = errorCount(fd, m_errorCount);
    return true;
}

void SerialPort::Close()
{
    if (m_fd) {
        // The exclusive mode belongs to the tty, not to this descriptor: it outlives the close while any
        // other descriptor (a pseudo-terminal's owner, a monitor) keeps the tty alive, and would then
        // refuse every later opener but root.
        ioctl(m_fd.get(), TIOCNXCL);
        m_fd.reset();
    }
    m_haveErrorCount = false;
}

bool SerialPort::Apply(const LineSettings& s)
{
    if (!m_fd.valid() || s.baudRate == 0 || s.dataBits < 5 || s.dataBits > 8)
        return false;
    KernelTermios2 t{};
    if (!getLine(m_fd.get(), t))
        return false;

    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~CSIZE;
    t.c_cflag |= kSizes[s.dataBits - 5];

    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    t.c_iflag &= ~(INPCK | IGNPAR);
    switch (s.parity) {
    case Parity::None:
        break;
    case Parity::Odd:
        t.c_cflag |= PARENB | PARODD;
        break;
    case Parity::Even:
        t.c_cflag |= PARENB;
        break;
    // Stick parity: with CMSPAR, PARODD selects a parity bit that is always 1 (mark) or always 0 (space).
    case Parity::Mark:
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case Parity::Space:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    }
    if (s.parity != Parity::None)
        t.c_iflag |= INPCK;

    if (s.stopBits == StopBits::One)
        t.c_cflag &= ~CSTOPB;
    else
        t.c_cflag |= CSTOPB;

    switch (s.flow) {
    case FlowControl::Hardware:
        t.c_cflag |= CRTSCTS;
        t.c_iflag &= ~(IXON | IXOFF | IXANY);
        break;
    case FlowControl::XonXoff:
        t.c_cflag &= ~CRTSCTS;
        t.c_iflag |= IXON | IXOFF;
        t.c_iflag &= ~IXANY;
        t.c_cc[VSTART] = 0x11;
        t.c_cc[VSTOP] = 0x13;
        break;
    case FlowControl::None:
        t.c_cflag &= ~CRTSCTS;
        t.c_iflag &= ~(IXON | IXOFF | IXANY);
        break;
    case FlowControl::Keep:
        break;
    }

    setRate(t, s.baudRate);
    if (!setLine(m_fd.get(), t))
        return false;

    // With hardware handshake the driver drives RTS itself and DTR is held up; the other modes hold both
    // lines down.
    if (s.flow == FlowControl::Hardware)
        setModemLines(m_fd.get(), TIOCM_DTR, true);
    else if (s.flow != FlowControl::Keep)
        setModemLines(m_fd.get(), TIOCM_DTR | TIOCM_RTS, false);
    return true;
}

bool SerialPort::Purge(bool input, bool output)
{
    if (!m_fd.valid() || (!input && !output))
        return m_fd.valid();
    int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    return tcflush(m_fd.get(), which) == 0;
}

long SerialPort::Read(void* buf, size_t size, int timeoutMs)
{
    if (!m_fd.valid())
        return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto* out = static_cast<uint8_t*>(buf);
    size_t got = 0;
    bool hungUp = false;
    while (got < size) {
        ssize_t n = ::read(m_fd.get(), out + got, size - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A line that hung up (device unplugged, far end of a pseudo-terminal closed) reads as empty at
        // once, again and again: once poll has said so and the data before it is taken, the read fails.
        if ((n < 0 && errno != EAGAIN) || hungUp)
            return got > 0 ? static_cast<long>(got) : -1;
        int wait = remainingMs(deadline);
        if (wait == 0)
            break;
        pollfd p{m_fd.get(), POLLIN, 0};
        int r = ::poll(&p, 1, wait);
        if (r < 0 && errno != EINTR)
            return got > 0 ? static_cast<long>(got) : -1;
        hungUp = r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
    }
    return static_cast<long>(got);
}

long SerialPort::Write(const void* buf, size_t size, int timeoutMs)
{
    if (!m_fd.valid())
        return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto* in = static_cast<const uint8_t*>(buf);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::write(m_fd.get(), in + sent, size - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return -1;
        int wait = remainingMs(deadline);
        if (wait == 0)
            break;
        pollfd p{m_fd.get(), POLLOUT, 0};
        if (::poll(&p, 1, wait) < 0 && errno != EINTR)
            return -1;
        if (p.revents & (POLLERR | POLLNVAL))
            return -1;
    }
    return static_cast<long>(sent);
}

bool SerialPort::WaitOutputDrained(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t pending = 0;
        if (!OutputPending(pending))
            return false;
        if (pending == 0)
            return true;
        if (remainingMs(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool SerialPort::OutputPending(size_t& count) const
{
    int pending = 0;
    if (!m_fd.valid() || ioctl(m_fd.get(), TIOCOUTQ, &pending) != 0)
        return false;
    count = pending > 0 ? static_cast<size_t>(pending) : 0;
    return true;
}

bool SerialPort::TakeLineErrors(bool& any)
{
    uint64_t now = 0;
    if (!m_fd.valid() || !errorCount(m_fd.get(), now))
        return false;
    any = m_haveErrorCount && now != m_errorCount;
    m_errorCount = now;
    m_haveErrorCount = true;
    return true;
}

} // namespace compat::serial

#include "compat/serial/SerialPort.h"

#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/serial/tests/KernelRate.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

using namespace compat::serial;

namespace {

termios attributes(const SerialPort& port)
{
    termios t{};
    tcgetattr(port.fd(), &t);
    return t;
}

} // namespace

TEST(CompatSerialPort, EveryOfferedRateReachesTheKernelExactly)
{
    // The connection dialog's list, with the four rates that have no B-constant among them.
    const uint32_t rates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                              19200, 38400, 56000, 57600, 115200, 128000, 256000};
    PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.path()));
    for (uint32_t rate : rates) {
        LineSettings s;
        s.baudRate = rate;
        ASSERT_TRUE(port.Apply(s)) << rate;
        EXPECT_EQ(KernelOutputRate(port.fd()), rate);
    }
    LineSettings zero;
    zero.baudRate = 0;
    EXPECT_FALSE(port.Apply(zero));
}

TEST(CompatSerialPort, CharacterFormatAndFlowFlags)
{
    // A pseudo-terminal always reports CS8 without PARENB whatever was set, so the table checks what it
    // keeps: the parity sense and stick bits, the input parity check and the stop bits. Apply must not
    // fail on a pty that ignores the size and parity.
    struct Case {
        int dataBits;
        Parity parity;
        StopBits stop;
        tcflag_t parityBits; // of PARODD | CMSPAR
        bool twoStopBits;
    };
    const Case cases[] = {
        {8, Parity::None, StopBits::One, 0, false},
        {7, Parity::Odd, StopBits::One, PARODD, false},
        {7, Parity::Even, StopBits::Two, 0, true},
        {6, Parity::Mark, StopBits::One, CMSPAR | PARODD, false},
        {5, Parity::Space, StopBits::OneAndHalf, CMSPAR, true},
    };
    PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.path()));
    for (const auto& c : cases) {
        LineSettings s;
        s.dataBits = c.dataBits;
        s.parity = c.parity;
        s.stopBits = c.stop;
        ASSERT_TRUE(port.Apply(s)) << c.dataBits;
        termios t = attributes(port);
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parityBits) << c.dataBits;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.dataBits;
        EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parity != Parity::None);
    }
    LineSettings four;
    four.dataBits = 4;
    EXPECT_FALSE(port.Apply(four));

    LineSettings flow;
    flow.flow = FlowControl::XonXoff;
    ASSERT_TRUE(port.Apply(flow));
    termios t = attributes(port);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    // Keep leaves the flow flags alone while the rate and format still change.
    flow.flow = FlowControl::Keep;
    flow.baudRate = 56000;
    flow.dataBits = 7;
    flow.stopBits = StopBits::Two;
    ASSERT_TRUE(port.Apply(flow));
    t = attributes(port);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(KernelOutputRate(port.fd()), 56000u);
    flow.flow = FlowControl::Hardware;
    ASSERT_TRUE(port.Apply(flow));
    t = attributes(port);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
    flow.flow = FlowControl::None;
    ASSERT_TRUE(port.Apply(flow));
    t = attributes(port);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
}

TEST(CompatSerialPort, ReadsWithinItsTimeOutAndWritesRawBytes)
{
    PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.path()));
    ASSERT_TRUE(port.Apply(LineSettings{}));
    char buf[16] = {};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.Read(buf, sizeof buf, 100), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));

    // Raw mode: CR, LF and the control characters pass unchanged in both directions.
    const char out[] = "A\r\nB\x03\x11";
    ASSERT_EQ(port.Write(out, 6, 50), 6);
    EXPECT_TRUE(port.WaitOutputDrained(50));
    char far[16] = {};
    ASSERT_EQ(::read(pty.master(), far, sizeof far), 6);
    EXPECT_EQ(std::string(far, 6), std::string(out, 6));
    ASSERT_EQ(::write(pty.master(), "x\r\n", 3), 3);
    EXPECT_EQ(port.Read(buf, sizeof buf, 100), 3);
    EXPECT_EQ(std::string(buf, 3), "x\r\n");

    // A full buffer returns at once, without waiting for the time-out.
    ASSERT_EQ(::write(pty.master(), "0123456789", 10), 10);
    EXPECT_EQ(port.Read(buf, 4, 5000), 4);
    ASSERT_TRUE(port.Purge(true, true));
    EXPECT_EQ(port.Read(buf, sizeof buf, 20), 0);
}

TEST(CompatSerialPort, OpenIsExclusiveAndNeedsATty)
{
    PtyPair pty;
    SerialPort first, second;
    ASSERT_TRUE(first.Open(pty.path()));
    EXPECT_FALSE(second.Open(pty.path()));
    first.Close();
    // Closing gives the exclusive mode up, also while another descriptor keeps the tty alive: otherwise
    // every later opener but root would be refused.
    int exclusive = -1;
    ASSERT_EQ(ioctl(pty.slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    EXPECT_TRUE(second.Open(pty.path()));
    SerialPort other;
    EXPECT_FALSE(other.Open("/dev/null"));
    EXPECT_FALSE(other.Open("/dev/no-such-port"));
    EXPECT_FALSE(other.Open(""));
    // Pseudo-terminals keep no line-error counts, so the query says it cannot tell.
    bool any = true;
    EXPECT_FALSE(second.TakeLineErrors(any));
}

TEST(CompatSerialPort, ComNumbersMapThroughTheSetting)
{
    EXPECT_EQ(DevicePathForCom(1), "/dev/ttyS0");
    EXPECT_EQ(DevicePathForCom(12), "/dev/ttyS11");
    EXPECT_EQ(DevicePathForCom(0), "");
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    ASSERT_TRUE(WritePrivateProfileString("Serial", "COM3", "\\dev\\ttyUSB0", ini.c_str()));
    EXPECT_EQ(DevicePathForCom(3), "/dev/ttyUSB0");
    EXPECT_EQ(DevicePathForCom(4), "/dev/ttyS3");
}

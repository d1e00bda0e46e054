// The time the RS-232 transport gives a write: what its bytes take on the line at the port's rate and
// character format, plus 50 ms. A pseudo-terminal has no line timing, so the budget is asked, not timed.
#include "base/ProgramFolder.h"
#include "comm/TransportParams.h"
#include "comm/serial/RS232Comm.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/serial/SerialPort.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ReleaseComm {
    void operator()(BASE_COMM::RS232Comm* comm) const { comm->Release(); }
};

} // namespace

TEST(LinkwaySerialWriteTime, FollowsTheLengthAtThePortsRateAndFormat)
{
    PtyPair pty;
    ASSERT_FALSE(pty.path().empty());
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    ASSERT_TRUE(WritePrivateProfileString("Serial", "COM3", pty.path().c_str(), ini.c_str()));

    struct Case {
        uint32_t baud, dataBits, parity,
            stopBits; // the block's codes: parity 0 none / 2 even, stop 0 one / 2 two
        size_t len;
        int64_t expectedMs;
    };
    const Case cases[] = {
        {9600, 8, 0, 0, 48, 100},     // 480 bits: 50 ms on the line
        {9600, 8, 0, 0, 200, 259},    // 2000 bits: 208.3 ms, rounded up
        {9600, 7, 2, 2, 100, 165},    // 11 bits a character: 114.6 ms
        {115200, 8, 0, 0, 6, 51},     // a short command at a fast rate: the 50 ms and a little
        {1200, 8, 0, 0, 4096, 34184}, // 40960 bits at 1200 baud
        {9600, 8, 0, 0, 0, 50},
    };
    for (const Case& c : cases) {
        std::unique_ptr<BASE_COMM::RS232Comm, ReleaseComm> comm(new BASE_COMM::RS232Comm);
        RS232_PARAM p;
        p.comPort = 3;
        p.baudRate = c.baud;
        p.byteSize = c.dataBits;
        p.parity = c.parity;
        p.stopBits = c.stopBits;
        p.flowControl = 2;
        ASSERT_EQ(comm->Open(MakeParamBlock(p)), 0) << c.baud;
        EXPECT_EQ(comm->WriteTimeMs(c.len), c.expectedMs) << c.baud << " baud, " << c.len << " bytes";
    }
}

TEST(LinkwaySerialWriteTime, LineTimeCountsEveryBitOfACharacter)
{
    using namespace compat::serial;
    LineSettings s;
    s.baudRate = 1000;
    s.dataBits = 5;
    s.stopBits = StopBits::OneAndHalf; // 7.5 bits a character
    EXPECT_EQ(TransmitTimeMs(s, 2), 15);
    s.parity = Parity::Odd;
    EXPECT_EQ(TransmitTimeMs(s, 2), 17);
    s.baudRate = 0;
    EXPECT_EQ(TransmitTimeMs(s, 100), 0);
}

// The RS-232 transport against a pseudo-terminal whose far end the test plays, directly and through the
// intermediate connection library.
#include "base/ProgramFolder.h"
#include "comm/IBaseComm.h"
#include "comm/IIntermedComm.h"
#include "comm/TransportParams.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/module/DllLoader.h"
#include "tests/support/PtyPair.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using BASE_COMM::BaseCommPtr;

namespace {

// COM7 of this test process is the pty's slave.
constexpr uint32_t kCom = 7;

void mapCom(uint32_t number, const std::string& path)
{
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    ASSERT_TRUE(WritePrivateProfileString("Serial", ("COM" + std::to_string(number)).c_str(), path.c_str(),
                                          ini.c_str()));
}

RS232_PARAM block(uint32_t com = kCom, uint32_t baud = 115200)
{
    RS232_PARAM p;
    p.comPort = com;
    p.baudRate = baud;
    p.byteSize = 8;
    p.parity = 0;
    p.stopBits = 0;
    p.flowControl = 2;
    return p;
}

class LinkwaySerial : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_pty.path().empty());
        mapCom(kCom, m_pty.path());
        m_comm.reset(CreateLinkway(BASE_COMM::kTransportRs232));
        ASSERT_NE(m_comm, nullptr);
    }

    PtyPair m_pty;
    BaseCommPtr m_comm;
};

TEST_F(LinkwaySerial, OpenReadWriteClose)
{
    ASSERT_EQ(m_comm->Open(MakeParamBlock(block())), 0);

    char buf[64];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_comm->Read(buf, sizeof buf), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));

    EXPECT_EQ(m_comm->Write("*IDN?\n", 6, 3), 6); // the header length means nothing here
    EXPECT_EQ(m_pty.ReceiveUntil('\n'), "*IDN?\n");
    EXPECT_EQ(m_comm->Write("", 0, 0), 0);

    ASSERT_TRUE(m_pty.Send("QW,4000\r\n"));
    ASSERT_EQ(m_comm->Read(buf, sizeof buf), 9);
    EXPECT_EQ(std::string(buf, 9), "QW,4000\r\n");

    // Opening an open port closes it first; the new link works.
    ASSERT_EQ(m_comm->Open(MakeParamBlock(block(kCom, 14400))), 0);
    ASSERT_TRUE(m_pty.Send("ok\n"));
    EXPECT_EQ(m_comm->Read(buf, sizeof buf), 3);

    EXPECT_EQ(m_comm->Close(), 0);
    EXPECT_EQ(m_comm->Close(), BASE_COMM::kCommLinkDown);
    EXPECT_EQ(m_comm->Read(buf, sizeof buf), BASE_COMM::kCommLinkDown);
    EXPECT_EQ(m_comm->Write("x", 1, 0), BASE_COMM::kCommLinkDown);
    // Closed again, the port is free for the next opener.
    ASSERT_EQ(m_comm->Open(MakeParamBlock(block())), 0);
}

// Bytes that arrive after a query's read window (a late reply) are dropped before the next command, so they
// never pass for its reply.
TEST_F(LinkwaySerial, LateBytesNeverBecomeTheNextReply)
{
    // A second reader of the line, opened before the transport locks it, sees what waits unread.
    const int watch = ::open(m_pty.path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_EQ(m_comm->Open(MakeParamBlock(block())), 0);
    auto waiting = [&] {
        int n = 0;
        return ::ioctl(watch, FIONREAD, &n) == 0 ? n : -1;
    };
    ASSERT_TRUE(m_pty.Send("LATE,1\r\n"));
    ASSERT_TRUE(support::WaitUntil([&] { return waiting() == 8; }));
    EXPECT_EQ(m_comm->Write("*IDN?\n", 6, 0), 6);
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(m_pty.ReceiveUntil('\n'), "*IDN?\n");
    ASSERT_TRUE(m_pty.Send("QW,4000\r\n"));
    char buf[64];
    ASSERT_EQ(m_comm->Read(buf, sizeof buf), 9);
    EXPECT_EQ(std::string(buf, 9), "QW,4000\r\n");
    ::close(watch);
}

TEST_F(LinkwaySerial, ArgumentsAndControl)
{
    ASSERT_EQ(m_comm->Open(MakeParamBlock(block())), 0);
    char buf[4];
    EXPECT_EQ(m_comm->Read(nullptr, 4), BASE_COMM::kCommBadArgument);
    EXPECT_EQ(m_comm->Read(buf, 0), BASE_COMM::kCommBadArgument);
    EXPECT_EQ(m_comm->Write(nullptr, 1, 0), BASE_COMM::kCommBadArgument);
    EXPECT_EQ(m_comm->Write(buf, -1, 0), BASE_COMM::kCommBadArgument);
    int value = 3;
    for (int cmd : {0, 1, 5, -1})
        EXPECT_EQ(m_comm->Control(cmd, &value), BASE_COMM::kCommNotOpen) << cmd;
    EXPECT_EQ(m_comm->Control(0, nullptr), BASE_COMM::kCommNotOpen);
    EXPECT_EQ(value, 3);
}

TEST_F(LinkwaySerial, OpenRefusals)
{
    struct Case {
        const char* what;
        Utility::SmartPtr<Utility::MemBuffer> params;
        int expected;
    };
    auto shortBlock = Utility::SmartPtr<Utility::MemBuffer>(new Utility::MemBuffer);
    ASSERT_TRUE(shortBlock->Alloc(8));
    RS232_PARAM zeroRate = block(), nineBits = block(), badParity = block(), badStop = block();
    zeroRate.baudRate = 0;
    nineBits.byteSize = 9;
    badParity.parity = 5;
    badStop.stopBits = 3;
    const Case cases[] = {
        {"no block", {}, BASE_COMM::kCommBadArgument},
        {"block without data", Utility::SmartPtr<Utility::MemBuffer>(new Utility::MemBuffer),
         BASE_COMM::kCommBadArgument},
        {"short block", shortBlock, BASE_COMM::kCommBadArgument},
        {"port 256", MakeParamBlock(block(256)), BASE_COMM::kCommBadArgument},
        {"port 255 without a device", MakeParamBlock(block(255)), BASE_COMM::kCommLinkDown},
        {"port 0", MakeParamBlock(block(0)), BASE_COMM::kCommLinkDown},
        {"rate 0", MakeParamBlock(zeroRate), BASE_COMM::kCommLinkDown},
        {"nine data bits", MakeParamBlock(nineBits), BASE_COMM::kCommLinkDown},
        {"parity code 5", MakeParamBlock(badParity), BASE_COMM::kCommLinkDown},
        {"stop bits code 3", MakeParamBlock(badStop), BASE_COMM::kCommLinkDown},
    };
    mapCom(255, "/dev/orvix-no-such-port");
    for (const auto& c : cases) {
        EXPECT_EQ(m_comm->Open(c.params), c.expected) << c.what;
        // A refused open leaves the port closed, and free.
        EXPECT_EQ(m_comm->Close(), BASE_COMM::kCommLinkDown) << c.what;
    }
    // Another opener holds the port.
    BaseCommPtr other(CreateLinkway(BASE_COMM::kTransportRs232));
    ASSERT_EQ(other->Open(MakeParamBlock(block())), 0);
    EXPECT_EQ(m_comm->Open(MakeParamBlock(block())), BASE_COMM::kCommLinkDown);
    other.reset();
    EXPECT_EQ(m_comm->Open(MakeParamBlock(block())), 0);
}

TEST_F(LinkwaySerial, AHungUpLineFailsTheRead)
{
    ASSERT_EQ(m_comm->Open(MakeParamBlock(block())), 0);
    m_pty.CloseMaster();
    char buf[8];
    EXPECT_EQ(m_comm->Read(buf, sizeof buf), BASE_COMM::kCommPortError);
}

// The chain the power meters use: the intermediate connection library loads the transport library and
// assembles a reply that reaches the port in pieces over several reads. Each gap stays well inside one
// read's 100 ms: a read that brings nothing ends the reply.
TEST_F(LinkwaySerial, IntermediateConnectionFramesASplitReply)
{
    dll_loader library("Relaybridge.dll");
    ASSERT_TRUE(library) << library.error();
    auto create = library.function<CreateIntermedCommFn>("CreateIntermedComm");
    ASSERT_NE(create, nullptr);
    INTERMED_COMM::IntermedCommPtr comm(create());
    ASSERT_NE(comm, nullptr);
    ASSERT_EQ(comm->Open(BASE_COMM::kTransportRs232, MakeParamBlock(block())), 0);

    std::thread instrument([&] {
        if (m_pty.ReceiveUntil('\n') != ":NUM:NORM:VAL?\n")
            return;
        for (const char* piece : {"1.23", "4E+00,", "5.6", "7E+01\n"}) {
            m_pty.Send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    int n = 15;
    EXPECT_EQ(comm->Write(":NUM:NORM:VAL?\n", &n, 0), 0);
    char dst[256];
    unsigned len = sizeof dst;
    EXPECT_EQ(comm->Read(dst, &len, "\n", 0), 0);
    instrument.join();
    EXPECT_EQ(std::string(dst, len), "1.234E+00,5.67E+01\n");

    // A command the instrument does not answer: the empty reply is "no reply".
    n = 5;
    EXPECT_EQ(comm->Write("*CLS\n", &n, 0), 0);
    len = sizeof dst;
    EXPECT_EQ(comm->Read(dst, &len, "\n", 0), INTERMED_COMM::kNoReply);
    EXPECT_EQ(comm->Close(), 0);
}

} // namespace

// The GPIB transport over the stand-in driver testdrivers/FakeGpib.so, named in the driver setting and
// loaded by the transport's own lookup. The test reaches the same loaded driver for its call log.
#include "base/ProgramFolder.h"
#include "comm/IBaseComm.h"
#include "comm/IIntermedComm.h"
#include "comm/TransportParams.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/module/DllLoader.h"
#include "compat/module/Module.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using BASE_COMM::BaseCommPtr;
using BASE_COMM::kCommBadArgument;
using BASE_COMM::kCommDriverError;

namespace {

constexpr const char* kFakeDriver = "testdrivers/FakeGpib.so";

GPIB_PARAM block(int primaryAddress = 2, int board = 0)
{
    GPIB_PARAM p;
    p.boardIndex = board;
    p.primaryAddress = primaryAddress;
    p.secondaryAddress = 0;
    p.timeoutCode = 13;
    p.eot = 1;
    p.eos = 0;
    return p;
}

class LinkwayGpib : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
        ASSERT_TRUE(WritePrivateProfileString("GPIB", "Library", kFakeDriver, ini.c_str()));
        std::string error;
        compat::ModuleHandle fake = compat::LoadModule(kFakeDriver, {}, &error);
        ASSERT_NE(fake, nullptr) << error;
        m_log = compat::GetModuleFunction<const char* (*)()>(fake, "FakeGpibLog");
        m_reset = compat::GetModuleFunction<void (*)()>(fake, "FakeGpibReset");
        m_failNext = compat::GetModuleFunction<void (*)()>(fake, "FakeGpibFailNext");
        m_setDelay = compat::GetModuleFunction<void (*)(int)>(fake, "FakeGpibSetDelayUs");
        m_maxInFlight = compat::GetModuleFunction<int (*)()>(fake, "FakeGpibMaxInFlight");
        ASSERT_TRUE(m_log && m_reset && m_failNext && m_setDelay && m_maxInFlight);
        m_reset();
        m_comm.reset(CreateLinkway(BASE_COMM::kTransportGpib));
        ASSERT_NE(m_comm, nullptr);
    }

    // The calls the driver saw since the last look.
    std::string calls()
    {
        std::string log = m_log();
        m_reset();
        return log;
    }

    const char* (*m_log)() = nullptr;
    void (*m_reset)() = nullptr;
    void (*m_failNext)() = nullptr;
    void (*m_setDelay)(int) = nullptr;
    int (*m_maxInFlight)() = nullptr;
    BaseCommPtr m_comm;
};

TEST_F(LinkwayGpib, EveryOperationReachesTheDriver)
{
    ASSERT_EQ(m_comm->Open(MakeParamBlock(block())), 0);
    ASSERT_EQ(calls(), "ibdev(0,2,0,13,1,0);");
    BaseCommPtr probe(CreateLinkway(BASE_COMM::kTransportGpib));

    EXPECT_EQ(m_comm->Write("*IDN?\n", 6, 4), 6);
    char buf[64];
    EXPECT_EQ(m_comm->Read(buf, sizeof buf), 20);
    EXPECT_EQ(std::string(buf, 20), "ORVIX,FAKE488,0,1.0\n");
    // A reply read in pieces: each read hands out the driver's count.
    EXPECT_EQ(m_comm->Write("*IDN?\n", 6, 0), 6);
    EXPECT_EQ(m_comm->Read(buf, 6), 6);
    EXPECT_EQ(m_comm->Read(buf, sizeof buf), 14);
    // Nothing to read: the driver times out with the error bit.
    EXPECT_EQ(m_comm->Read(buf, sizeof buf), kCommDriverError);
    // Other commands report the last call's status and call nothing.
    int code = 11;
    EXPECT_EQ(m_comm->Control(5, &code), kCommDriverError);
    EXPECT_EQ(m_comm->Write("", 0, 0), 0);
    EXPECT_EQ(m_comm->Control(5, &code), 0);
    EXPECT_EQ(m_comm->Control(0, &code), 0);
    const std::string used = calls();
    // The descriptor the driver gave goes to every later call.
    const std::string d = used.substr(used.find('(') + 1, used.find(',') - used.find('(') - 1);
    EXPECT_EQ(used, "ibwrt(" + d + ",6);ibrd(" + d + ",64);ibwrt(" + d + ",6);ibrd(" + d + ",6);ibrd(" + d +
                        ",64);ibrd(" + d + ",64);ibwrt(" + d + ",0);ibtmo(" + d + ",11);");

    // Opening again takes the old device offline first.
    ASSERT_EQ(m_comm->Open(MakeParamBlock(block(3))), 0);
    EXPECT_EQ(calls(), "ibonl(" + d + ",0);ibdev(0,3,0,13,1,0);");
    EXPECT_EQ(m_comm->Close(), 0);
    EXPECT_EQ(m_comm->Close(), 0); // no device: the last call's status
    const std::string closed = calls();
    EXPECT_EQ(closed.rfind("ibonl(", 0), 0u);
    EXPECT_EQ(closed.find(';'), closed.size() - 1);

    // Release clears an open device, and leaves it online.
    ASSERT_EQ(probe->Open(MakeParamBlock(block(4))), 0);
    calls();
    probe.reset();
    const std::string released = calls(); // ibclr alone: no ibonl
    EXPECT_EQ(released.rfind("ibclr(", 0), 0u);
    EXPECT_EQ(released.find(';'), released.size() - 1);
    m_comm.reset();
    EXPECT_EQ(calls(), ""); // closed before: nothing to clear
}

TEST_F(LinkwayGpib, RefusalsAndDriverErrors)
{
    char buf[8];
    EXPECT_EQ(m_comm->Read(nullptr, 8), kCommBadArgument);
    EXPECT_EQ(m_comm->Read(buf, 0), kCommBadArgument);
    EXPECT_EQ(m_comm->Write(nullptr, 1, 0), kCommBadArgument);
    EXPECT_EQ(m_comm->Write(buf, -1, 0), kCommBadArgument);
    EXPECT_EQ(m_comm->Open({}), kCommBadArgument);
    EXPECT_EQ(m_comm->Open(Utility::SmartPtr<Utility::MemBuffer>(new Utility::MemBuffer)), kCommBadArgument);
    auto shortBlock = Utility::SmartPtr<Utility::MemBuffer>(new Utility::MemBuffer);
    ASSERT_TRUE(shortBlock->Alloc(20));
    EXPECT_EQ(m_comm->Open(shortBlock), kCommBadArgument);
    EXPECT_EQ(calls(), ""); // none of these reached the driver

    // No such board: ibdev fails.
    EXPECT_EQ(m_comm->Open(MakeParamBlock(block(2, 1))), kCommDriverError);
    // Any call the driver fails is a driver error.
    ASSERT_EQ(m_comm->Open(MakeParamBlock(block())), 0);
    m_failNext();
    EXPECT_EQ(m_comm->Write("*IDN?\n", 6, 0), kCommDriverError);
    int code = 99;
    EXPECT_EQ(m_comm->Control(0, &code), kCommDriverError);
    EXPECT_EQ(m_comm->Control(0, nullptr), kCommBadArgument);
    m_failNext();
    EXPECT_EQ(m_comm->Close(), kCommDriverError);
}

// Two connections on two threads: the driver never sees two calls at once.
TEST_F(LinkwayGpib, CallsOfAProcessNeverOverlap)
{
    m_setDelay(200);
    auto exchange = [](int address, int* good) {
        BaseCommPtr comm(CreateLinkway(BASE_COMM::kTransportGpib));
        if (!comm || comm->Open(MakeParamBlock(block(address))) != 0)
            return;
        char buf[32];
        for (int i = 0; i < 100; ++i)
            if (comm->Write("MEAS?\n", 6, 0) == 6 && comm->Read(buf, sizeof buf) == 12 &&
                std::string(buf, 12) == "+1.2345E+00\n")
                ++*good;
        comm->Close();
    };
    int good[2] = {0, 0};
    std::thread a(exchange, 5, &good[0]), b(exchange, 6, &good[1]);
    a.join();
    b.join();
    EXPECT_EQ(good[0], 100);
    EXPECT_EQ(good[1], 100);
    EXPECT_EQ(m_maxInFlight(), 1);
}

// A query through the intermediate connection library, as the SCPI layer makes it.
TEST_F(LinkwayGpib, QueryRoundTripThroughTheIntermediateConnection)
{
    dll_loader library("Relaybridge.dll");
    ASSERT_TRUE(library) << library.error();
    auto create = library.function<CreateIntermedCommFn>("CreateIntermedComm");
    ASSERT_NE(create, nullptr);
    INTERMED_COMM::IntermedCommPtr comm(create());
    ASSERT_NE(comm, nullptr);
    ASSERT_EQ(comm->Open(BASE_COMM::kTransportGpib, MakeParamBlock(block())), 0);

    int n = 6;
    ASSERT_EQ(comm->Write("*IDN?\n", &n, 0), 0);
    std::vector<char> dst(8192);
    unsigned len = static_cast<unsigned>(dst.size());
    ASSERT_EQ(comm->Read(dst.data(), &len, "\n", 0), 0);
    EXPECT_EQ(std::string(dst.data(), len), "ORVIX,FAKE488,0,1.0\n");

    // A reply longer than one driver read is assembled from several.
    n = 7;
    ASSERT_EQ(comm->Write(":DATA?\n", &n, 0), 0);
    len = static_cast<unsigned>(dst.size());
    ASSERT_EQ(comm->Read(dst.data(), &len, "\n", 0), 0);
    EXPECT_EQ(std::string(dst.data(), len), std::string(5000, '5') + "\n");
    EXPECT_EQ(comm->Close(), 0);
}

} // namespace

// A controller call while the acquisition thread fights a dead link: the simulator stops answering, every
// exchange runs into the transport's reply time-out and is followed by re-opens, and the acquisition
// thread goes through its three tries. A call from another thread, and one from the user-interface thread,
// still returns within two exchange time-outs: the exchange in flight and its own.
#include "app/device/tests/FakeFamily.h"
#include "app/device/tests/TestHost.h"
#include "app/scpi/QWSCPIComm.h"
#include "tests/support/SimProcess.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace devtest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The TCP transport's reply time-out: one exchange with a silent instrument costs this much.
constexpr auto kReplyTimeout = 5000ms;
// The loopback re-opens that follow each failed exchange.
constexpr auto kReopenSlack = 1000ms;

// The fake family on a real link: the analyser connection object over the simulator, one header-block
// query per update.
class SimDevice final : public FakeDevice {
public:
    ~SimDevice() override
    {
        if (!IsClosing())
            Close(true);
    }
    void ExecuteConnect() override
    {
        if (IsConnected())
            return;
        const int result =
            RunOnLink([this] { return comm.Connect(MakeParamBlock(EthernetBlock()), Comtype()); });
        if (result == 0)
            ConnectSucceeded();
        else
            RunOnLink([this] {
                CloseConnection();
                return 0;
            });
    }
    void CloseConnection() override { comm.Disconnect(); }

    SCPI_COMM::QWSCPIComm comm{L"127.0.0.1", 4};
};

} // namespace

TEST(DeadLink, AControllerCallWaitsOnlyForTheExchangeInFlight)
{
    Watchdog watchdog(150s, "the dead-link test");
    compat::winmsg::HeadlessUser user;
    MainWindow mainWindow;
    TestHost host;
    support::SimProcess sim({"--elements", "4"});
    ASSERT_TRUE(sim.started());

    SimDevice device;
    DeviceCreateInfo info;
    info.name = L"simulated";
    info.model = L"QW760";
    info.ethernet.SetHost("127.0.0.1");
    info.ethernet.port = sim.port();
    info.host = &host;
    ASSERT_TRUE(device.Create(&info));
    EventLog log(device);

    std::atomic<int> readsStarted{0};
    // A read counts once it holds the link: one counted before the fault was armed has its exchange behind
    // it.
    device.readScript = [&](int) {
        std::vector<uint8_t> header;
        return device.RunOnLink([&] {
            ++readsStarted;
            compat::winmsg::WakeWaiters();
            return device.comm.GetDataHdr(header);
        }) == 0;
    };
    auto waitReadStarted = [&](int count) {
        return compat::winmsg::WaitServingSends([&] { return readsStarted >= count; }, 30s);
    };

    ASSERT_TRUE(device.Connect(L"view"));
    ASSERT_TRUE(device.StartView(L"view", 1, true));
    ASSERT_TRUE(device.WaitReads(3));
    EXPECT_TRUE(device.IsConnected());

    // The instrument stops answering everything from now on; its own commands still pass.
    // The count is taken inside the same turn: once the turn ends the acquisition thread may begin its
    // first silent read at once, and a count taken after that would miss it.
    std::string reply;
    int armedAt = 0;
    ASSERT_EQ(device.RunOnLink([&] {
        const int code =
            device.comm.SendCmdAndGetResStr(":SIMulator:FAULt kind=silent,count=0", reply, false);
        armedAt = readsStarted;
        return code;
    }),
              0);
    ASSERT_TRUE(waitReadStarted(armedAt + 1));

    // A call from another thread while the first try is in flight.
    int otherResult = -1;
    Clock::duration otherElapsed{};
    bool connectedAfterOther = false;
    std::thread other([&] {
        uint32_t rate = 0;
        const auto begin = Clock::now();
        otherResult = device.RunOnLink([&] { return device.comm.QueryUInt(rate, ":RATE?"); });
        otherElapsed = Clock::now() - begin;
        connectedAfterOther = device.IsConnected();
    });
    compat::winmsg::JoinServingSends([&] { other.join(); });
    EXPECT_NE(otherResult, 0); // its own exchange timed out too
    EXPECT_LT(otherElapsed, 2 * kReplyTimeout + kReopenSlack);
    EXPECT_TRUE(connectedAfterOther) << "the call waited for the whole re-open sequence";

    // A call from the user-interface thread waits its turn through the host, windows painting.
    const int waitsBefore = host.callWaits;
    uint32_t rate = 0;
    const auto begin = Clock::now();
    EXPECT_NE(device.RunOnLink([&] { return device.comm.QueryUInt(rate, ":RATE?"); }), 0);
    EXPECT_LT(Clock::now() - begin, 2 * kReplyTimeout + kReopenSlack);
    EXPECT_GT(host.callWaits, waitsBefore);
    EXPECT_TRUE(device.IsConnected()) << readsStarted - armedAt << " reads began since the fault was armed";

    // The acquisition thread still makes its three tries, then disconnects.
    ASSERT_TRUE(log.WaitFor(8, 60s));
    EXPECT_FALSE(device.IsConnected());
    EXPECT_TRUE(device.Close(true));
}

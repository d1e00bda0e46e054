// The device object over a fake family: the connection by requester behind the connecting dialog, the
// order of the device events, the acquisition loop's three tries, Close joining every thread, and displays
// attached and detached while updates flow.
#include "app/device/tests/FakeFamily.h"
#include "app/device/tests/TestHost.h"
#include "tests/support/Threads.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace devtest;
using namespace std::chrono_literals;

namespace {

const std::wstring kDisconnectedText = L"设备连接已断开!";

class DeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        DeviceCreateInfo info;
        info.id = L"Name1";
        info.name = L"bench analyser";
        info.model = L"QW760";
        info.ethernet.SetHost("127.0.0.1");
        info.ethernet.port = 9988;
        info.host = &host;
        ASSERT_TRUE(device.Create(&info));
    }
    void TearDown() override { device.Close(true); }

    Watchdog watchdog{60s, "a device test"};
    compat::winmsg::HeadlessUser user;
    MainWindow mainWindow;
    TestHost host;
    FakeDevice device;
};

} // namespace

TEST_F(DeviceTest, RequestersShareOneConnection)
{
    EventLog log(device);
    EXPECT_TRUE(device.Connect(L"view A"));
    EXPECT_TRUE(device.Connect(L"view B")); // connected already: no dialog
    EXPECT_EQ(host.dialogRuns, 1);
    EXPECT_EQ(device.connectAttempts, 1);
    EXPECT_EQ(mainWindow.CanClose(), (std::vector<int>{0, 1, 1}));

    EXPECT_TRUE(device.Disconnect(L"never connected")); // changes nothing
    EXPECT_TRUE(device.Disconnect(L"view A"));
    EXPECT_TRUE(device.IsConnected());
    EXPECT_EQ(log.Count(8), 0);
    EXPECT_TRUE(device.Disconnect(L"view B"));
    EXPECT_FALSE(device.IsConnected());
    EXPECT_EQ(log.Count(8), 1);
    EXPECT_EQ(mainWindow.Popups().back(), kDisconnectedText);
    const auto status = host.Status();
    ASSERT_GE(status.size(), 2u);
    EXPECT_EQ(status[status.size() - 2], L"正在断开设备连接,请稍等...");
    EXPECT_EQ(status.back(), kDisconnectedText);
    EXPECT_EQ(host.cursorsOn, 1);
    EXPECT_EQ(host.cursorsOff, 1);

    // ForceConnect ends the connection of every requester at once.
    for (const wchar_t* requester : {L"a", L"b", L"c"})
        ASSERT_TRUE(device.Connect(requester));
    EXPECT_EQ(host.dialogRuns, 2);
    EXPECT_TRUE(device.Disconnect(L"ForceConnect"));
    EXPECT_FALSE(device.IsConnected());
    EXPECT_TRUE(device.Disconnect(L"a")); // the set is empty: nothing more happens
    EXPECT_EQ(log.Count(8), 2);
    device.Close(true);
}

// A device that connects while the program has no main window (a tool, a test) has nobody to tell whether
// the program may close: the debugger output says so, once before the connecting dialog and once after.
TEST(DeviceWithoutMainWindow, TheClosePermissionGoesToTheDebuggerOutput)
{
    Watchdog watchdog{60s, "a device without main window"};
    compat::winmsg::HeadlessUser user;
    TestHost host;
    FakeDevice device;
    DeviceCreateInfo info;
    info.id = L"Name1";
    info.name = L"bench analyser";
    info.model = L"QW760";
    info.host = &host;
    ASSERT_TRUE(device.Create(&info));
    ASSERT_EQ(compat::winmsg::GetMainWindow(), nullptr);
    testing::internal::CaptureStderr();
    const bool connected = device.Connect(L"tool");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "NotifyCanClose NULL\nNotifyCanClose NULL\n");
    EXPECT_TRUE(connected);
    device.Close(true);
}

TEST_F(DeviceTest, AFailedConnectionWarnsAndRecordsNoRequester)
{
    device.connectSucceeds = false;
    EXPECT_FALSE(device.Connect(L"view A"));
    ASSERT_EQ(user.Questions().size(), 1u);
    EXPECT_EQ(user.Questions()[0].caption, L"连接提示");
    EXPECT_EQ(user.Questions()[0].type, compat::winmsg::MB_OK | compat::winmsg::MB_ICONWARNING);
    // The device and where it was sought first; a family step that gave no reason leaves the log's word.
    EXPECT_EQ(
        user.Questions()[0].text.rfind(L"连接设备【bench analyser】(网络 127.0.0.1:9988)失败!\n原因: "
                                       L"连接过程意外中止,原因见程序日志。\n\n请根据设备类型检查以下信息："
                                       L"\n\n功率分析仪\n",
                                       0),
        0u)
        << user.Questions()[0].text;
    EXPECT_EQ(mainWindow.CanClose(), (std::vector<int>{0, 1}));

    // An exception of the family's connect is logged; the dialog still closes.
    device.throwOnConnect = true;
    EXPECT_FALSE(device.Connect(L"view A"));
    EXPECT_EQ(host.Log(), std::vector<std::wstring>{L"try catch device_base->ExecuteConnect()"});

    device.throwOnConnect = false;
    device.connectSucceeds = true;
    ASSERT_TRUE(device.Connect(L"view B"));
    EXPECT_TRUE(device.Disconnect(L"view A")); // never recorded: still connected
    EXPECT_TRUE(device.IsConnected());
}

TEST_F(DeviceTest, AConnectingDialogThatFailsStillEndsItsWorker)
{
    // The dialog fails once it has started the connect worker: Connect reports the failure, and the worker
    // has ended (its popup served) before Connect returns.
    host.dialogThrows = true;
    EXPECT_FALSE(device.Connect(L"v"));
    EXPECT_EQ(device.connectAttempts, 1);
    EXPECT_EQ(mainWindow.CanClose(), (std::vector<int>{0, 1}));
    EXPECT_EQ(mainWindow.Popups(), std::vector<std::wstring>{L"连接设备成功!"});
    host.dialogThrows = false;
    EXPECT_TRUE(device.Connect(L"v")); // the worker did connect
    EXPECT_EQ(host.dialogRuns, 1);
}

TEST_F(DeviceTest, ThePropertyPanelLetsGoBeforeTheFamilyFreesItsParts)
{
    // The panel may still read the device (its controller, its information) while it lets go of it.
    bool freedBeforePanel = true;
    host.onDetach = [&](IDevice* which) {
        EXPECT_EQ(which, &device);
        freedBeforePanel = device.partsReleased;
    };
    EXPECT_TRUE(device.Close(true));
    host.onDetach = nullptr;
    EXPECT_FALSE(freedBeforePanel);
    EXPECT_TRUE(device.partsReleased);
}

TEST_F(DeviceTest, EventsComeInTheirOrder)
{
    EventLog log(device);
    int firstCalls = 0;
    int secondCalls = 0;
    const std::string first =
        device.Subscribe(DevEvent::NameChanged, [&](void*) { EXPECT_EQ(secondCalls, firstCalls++); });
    const std::string second = device.Subscribe(DevEvent::NameChanged, [&](void*) { ++secondCalls; });
    EXPECT_NE(first, second);
    device.SetName(L"renamed");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(device.Unsubscribe(first), 0);
    EXPECT_EQ(device.Unsubscribe(first), 1);
    device.SetName(L"renamed again");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 2);

    // Never connected: state 1 is refused, state 0 is already so; nothing fires.
    log.Clear();
    EXPECT_FALSE(device.SetState(1));
    EXPECT_FALSE(device.SetState(0));
    EXPECT_FALSE(device.StartView(L"trend", 1, true));
    EXPECT_TRUE(log.Events().empty());

    ASSERT_TRUE(device.Connect(L"trend"));
    ASSERT_TRUE(device.StartView(L"trend", 1, true));
    ASSERT_TRUE(device.WaitReads(1)); // the acquisition thread is past its own connect step
    EXPECT_EQ(mainWindow.Popups()[0], L"连接设备成功!");
    EXPECT_EQ(mainWindow.Popups()[1], L"设备【renamed again】正在读取实时数据!");
    // New connection settings while reading: the event first, then reading stops and the link is closed,
    // and nothing reconnects.
    TCP_PARAM ethernet;
    ethernet.SetHost("127.0.0.9");
    device.SetConnectInfo(L"QW760", 0, ethernet, {}, {}, {});
    EXPECT_FALSE(device.IsConnected());
    EXPECT_EQ(device.GetIpAddress(), L"127.0.0.9");
    EXPECT_EQ(log.Events(), (std::vector<int>{7, 11, 9, 1, 10, 8}));

    // An address that does not fit its field is refused.
    log.Clear();
    device.SetIpAddress(L"1234567890.123456");
    EXPECT_EQ(device.GetIpAddress(), L"127.0.0.9");
    device.SetIpAddress(L"10.0.0.1");
    EXPECT_EQ(device.GetIpAddress(), L"10.0.0.1");
    EXPECT_EQ(log.Events(), std::vector<int>{1});

    log.Clear();
    EXPECT_TRUE(device.Close(false));
    EXPECT_EQ(log.Events(), std::vector<int>{12});
    EXPECT_EQ(host.Detached(), std::vector<IDevice*>{&device});
    // Closed for good: every operation that checks it refuses.
    EXPECT_FALSE(device.Connect(L"trend"));
    EXPECT_FALSE(device.Disconnect(L"trend"));
    EXPECT_FALSE(device.StopView(L"trend", 0));
    EXPECT_FALSE(device.StartView(L"trend", 1, true));
    EXPECT_TRUE(device.Close(true));
    EXPECT_EQ(log.Events(), std::vector<int>{12});
}

TEST_F(DeviceTest, ThreeFailedReadsInACycleDisconnectOnce)
{
    struct Case {
        std::vector<bool> script; // results of the first reads; later reads succeed
        bool disconnects;
    };
    const Case cases[] = {
        {{false, false, false}, true},
        {{false, false, true}, false},
        {{false, true, false, false, true}, false}, // the count starts again in every cycle
    };
    for (const Case& c : cases) {
        FakeDevice fake;
        DeviceCreateInfo info;
        info.name = L"scripted";
        info.host = &host;
        ASSERT_TRUE(fake.Create(&info));
        EventLog log(fake);
        fake.readScript = [&c](int read) {
            return read > static_cast<int>(c.script.size()) || c.script[read - 1];
        };
        ASSERT_TRUE(fake.Connect(L"v"));
        ASSERT_TRUE(fake.StartView(L"v", 0, true));
        if (c.disconnects) {
            ASSERT_TRUE(log.WaitFor(8));
            EXPECT_FALSE(fake.IsConnected());
            EXPECT_EQ(fake.GetState(), 0);
            EXPECT_EQ(fake.reads, 3);
            EXPECT_TRUE(fake.IsReading()); // the disconnect leaves the flag; later cycles do nothing
        } else {
            ASSERT_TRUE(fake.WaitReads(static_cast<int>(c.script.size()) + 2));
            EXPECT_TRUE(fake.IsConnected());
            EXPECT_EQ(log.Count(8), 0);
        }
        fake.Close(true);
        EXPECT_EQ(log.Count(8), 1);
    }
}

// A view closed and opened again at once: the cycle that was reading when the first connection closed fails
// its reads on the closed link, and those failures must not end the new connection.
TEST_F(DeviceTest, AReadCycleOfAnEndedConnectionLeavesTheNextOneAlone)
{
    std::atomic<bool> release{false};
    device.readScript = [&release](int read) {
        if (read == 1)
            while (!release)
                std::this_thread::sleep_for(1ms);
        return read > 3;
    };
    EventLog log(device);
    ASSERT_TRUE(device.Connect(L"v"));
    ASSERT_TRUE(device.StartView(L"v", 0, true));
    ASSERT_TRUE(device.WaitReads(1));
    EXPECT_TRUE(device.StopView(L"v", 0));
    EXPECT_TRUE(device.Disconnect(L"v"));
    ASSERT_TRUE(device.Connect(L"v"));
    ASSERT_TRUE(device.StartView(L"v", 0, true));
    release = true;
    ASSERT_TRUE(device.WaitReads(8));
    EXPECT_TRUE(device.IsConnected());
    EXPECT_EQ(device.GetState(), 1);
    EXPECT_EQ(log.Count(8), 1); // the one disconnect the view asked for
    device.Close(true);
}

// A view closed right after it started, before the new acquisition thread got to run (a busy machine): the
// thread must not connect again on its own once it runs, for the link is no longer wanted, and the next
// Connect's worker would open and close that one link under it. The next start connects once and reads.
TEST_F(DeviceTest, AStopBeforeTheAcquisitionThreadRunsLeavesTheLinkToTheNextConnect)
{
    std::atomic<bool> hold{false};
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    device.connectStep = [&] {
        if (!hold)
            return;
        held = true;
        compat::winmsg::WakeWaiters();
        compat::winmsg::WaitServingSends([&] { return release.load(); }, 30s);
    };
    EventLog log(device);
    ASSERT_TRUE(device.Connect(L"v"));
    // The thread's connect step, should it make one, waits for the stop.
    hold = true;
    ASSERT_TRUE(device.StartView(L"v", 0, true));
    ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return held || device.reads > 0; }, 20s));
    EXPECT_TRUE(device.StopView(L"v", 0));
    hold = false;
    release = true;
    compat::winmsg::WakeWaiters();
    // A held connect step ends with the thread's own connection (event 7).
    ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return !held || log.Count(7) > 1; }, 20s));
    EXPECT_FALSE(device.IsConnected()) << "the acquisition thread connected again after the stop";
    EXPECT_EQ(device.connectAttempts, 1);

    ASSERT_TRUE(device.Connect(L"v"));
    ASSERT_TRUE(device.StartView(L"v", 0, true));
    const int reads = device.reads;
    ASSERT_TRUE(device.WaitReads(reads + 3));
    EXPECT_TRUE(device.IsConnected());
    EXPECT_EQ(device.GetState(), 1);
    EXPECT_EQ(device.connectAttempts, 2);
    EXPECT_EQ(log.Count(7), 2);
    EXPECT_EQ(log.Count(8), 1); // the stop's
    device.Close(true);
}

// The link is lost (another thread's failure) after the start has found it standing and before the new
// acquisition thread began: that thread connects again itself, and reading waits for the next start.
TEST_F(DeviceTest, ALinkLostBeforeTheAcquisitionThreadBeganIsConnectedAgainByIt)
{
    EventLog log(device);
    ASSERT_TRUE(device.Connect(L"v"));
    std::atomic<bool> dropped{false};
    device.pollStep = [&] {
        if (!dropped.exchange(true))
            device.DoDisconnect();
    };
    ASSERT_TRUE(device.StartView(L"v", 0, true));
    ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return log.Count(7) >= 2; }, 20s));
    EXPECT_TRUE(device.IsConnected());
    EXPECT_EQ(device.connectAttempts, 2);
    EXPECT_EQ(log.Count(8), 1);
    EXPECT_EQ(device.GetState(), 0);
    EXPECT_EQ(device.reads, 0);

    ASSERT_TRUE(device.StartView(L"v", 0, true));
    ASSERT_TRUE(device.WaitReads(3));
    EXPECT_EQ(device.GetState(), 1);
    EXPECT_EQ(device.connectAttempts, 2);
    device.Close(true);
}

TEST_F(DeviceTest, AUserInterfaceCallWaitsOnlyForTheExchangeInFlight)
{
    // The first read holds the link until the call waits; the call must run as soon as that exchange ends,
    // before the acquisition thread's next one, also when the read fails (a dead link: the thread goes on
    // to its next try at once). The end of the turn is the only wake the call gets: the read holds back
    // the wakes the fake family makes after each read until the call is done, so a wake that missed the
    // waiting thread would show as the call returning only when the read stops waiting for it.
    constexpr auto kHoldBack = 20s;
    for (const bool linkDead : {false, true}) {
        SCOPED_TRACE(linkDead ? "dead link" : "live link");
        FakeDevice fake;
        DeviceCreateInfo info;
        info.name = L"held";
        info.host = &host;
        ASSERT_TRUE(fake.Create(&info));
        std::mutex lock;
        std::condition_variable changed;
        bool inFlight = false, released = false, callDone = false;
        std::vector<std::string> order;
        auto note = [&](std::string what) {
            std::scoped_lock guard(lock);
            order.push_back(std::move(what));
        };
        fake.readScript = [&](int read) {
            const int code = fake.RunOnLink([&] {
                note("read " + std::to_string(read));
                if (read == 1) {
                    std::unique_lock guard(lock);
                    inFlight = true;
                    changed.notify_all();
                    compat::winmsg::WakeWaiters();
                    changed.wait_for(guard, kHoldBack, [&] { return released; });
                }
                return linkDead ? 1 : 0;
            });
            if (read == 1) {
                std::unique_lock guard(lock);
                changed.wait_for(guard, kHoldBack, [&] { return callDone; });
            }
            return code == 0;
        };
        ASSERT_TRUE(fake.Connect(L"v"));
        ASSERT_TRUE(fake.StartView(L"v", 0, true));
        ASSERT_TRUE(compat::winmsg::WaitServingSends(
            [&] {
                std::scoped_lock guard(lock);
                return inFlight;
            },
            20s));

        // Released once the call waits for its turn.
        const int waitsBefore = host.callWaits;
        std::thread releaser([&] {
            support::WaitUntil([&] { return host.callWaits > waitsBefore; });
            std::scoped_lock guard(lock);
            released = true;
            changed.notify_all();
        });
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(fake.RunOnLink([&] {
            note("call");
            return 0;
        }),
                  0);
        const auto elapsed = std::chrono::steady_clock::now() - begin;
        {
            std::scoped_lock guard(lock);
            callDone = true;
            changed.notify_all();
        }
        releaser.join();
        EXPECT_LT(elapsed, kHoldBack / 2);
        EXPECT_GT(host.callWaits, waitsBefore);
        // Read 2 counts as begun before it notes itself on the link: wait for the note, not the count. The
        // device is closed before the checks, so a failed check never leaves its thread writing to `order`
        // after the test's locals are gone.
        const bool thirdNoted = compat::winmsg::WaitServingSends(
            [&] {
                std::scoped_lock guard(lock);
                return order.size() >= 3;
            },
            20s);
        fake.Close(true);
        ASSERT_TRUE(thirdNoted);
        EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
                  (std::vector<std::string>{"read 1", "call", "read 2"}));
    }
}

TEST_F(DeviceTest, CloseJoinsTheAcquisitionThreadWhileItSendsAPopup)
{
    const int before = support::ThreadCount();
    std::atomic<bool> sent{false};
    device.readScript = [this, &sent](int read) {
        if (read == 2) {
            // The join has begun on the user-interface thread when closing is set; a synchronous popup
            // from here must be answered by the join, not dead-lock it.
            while (!device.IsClosing())
                std::this_thread::yield();
            device.Popup(L"sent during the join");
            sent = true;
        }
        return true;
    };
    ASSERT_TRUE(device.Connect(L"v"));
    ASSERT_TRUE(device.StartView(L"v", 0, true));
    ASSERT_TRUE(device.WaitReads(2, 20s));
    EXPECT_TRUE(device.Close(false));
    EXPECT_TRUE(sent);
    const auto popups = mainWindow.Popups();
    EXPECT_NE(std::find(popups.begin(), popups.end(), L"sent during the join"), popups.end());
    EXPECT_TRUE(support::ThreadsSettleAt(before))
        << support::ThreadCount() << " threads, " << before << " before";
}

namespace {

// A display that keeps the last frame it was given, as a view does.
class KeepingDisplay final : public IQwDisplay {
public:
    bool QueryInterface(int id, void** out) override
    {
        void* part = id == IID_DISPLAY ? static_cast<IQwDisplay*>(this) : nullptr;
        if (out)
            *out = part;
        return part != nullptr;
    }
    int Attach(const void*, QwInfo*) override { return accept; }
    void Show(QwInfo*) override { ++shows; }
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    void OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame) override
    {
        EXPECT_EQ(hides.load(), 0) << "a frame after the detach";
        {
            std::scoped_lock lock(m_lock);
            m_last = frame;
        }
        ++frames;
        if (std::atomic<bool>* flag = holdUntil.load())
            while (!flag->load())
                std::this_thread::yield();
    }
    void Hide() override { ++hides; }
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    QwLiveFrame* Last()
    {
        std::scoped_lock lock(m_lock);
        return m_last.get();
    }
    void Drop()
    {
        std::scoped_lock lock(m_lock);
        m_last = nullptr;
    }

    int accept = 1;
    std::atomic<int> shows{0};
    std::atomic<int> frames{0};
    std::atomic<int> hides{0};
    // While set, the data operation returns only once the flag is true.
    std::atomic<std::atomic<bool>*> holdUntil{nullptr};

private:
    std::mutex m_lock;
    Utility::SmartPtr<QwLiveFrame> m_last;
};

} // namespace

TEST_F(DeviceTest, DisplaysAttachAndDetachWhileUpdatesFlow)
{
    KeepingDisplay first;
    KeepingDisplay second;
    KeepingDisplay declining;
    declining.accept = 0;
    device.AddDisplay(&first);
    device.AddDisplay(&declining);
    EXPECT_EQ(device.displays.Size(), 1u);

    // The first display holds the acquisition thread inside its data operation until the second is
    // attached: the attach must not wait for the display-list lock.
    std::atomic<bool> secondAttached{false};
    first.holdUntil = &secondAttached;
    ASSERT_TRUE(device.Connect(L"v"));
    ASSERT_TRUE(device.StartView(L"v", 0, true));
    ASSERT_TRUE(device.WaitReads(1));
    device.AddDisplay(&second);
    secondAttached = true;
    EXPECT_EQ(second.shows, 1);
    ASSERT_TRUE(device.WaitReads(device.reads + 3));

    first.holdUntil = nullptr;
    device.StopView(L"v", 0); // the last view stops: reading and the connection end
    EXPECT_FALSE(device.IsConnected());

    // Stopping leaves the displays attached; only Close detaches them, once each.
    EXPECT_EQ(device.displays.Size(), 2u);
    EXPECT_EQ(first.hides, 0);
    ASSERT_TRUE(device.Connect(L"v"));
    ASSERT_TRUE(device.StartView(L"v", 0, true));
    const int framesBefore = second.frames;
    ASSERT_TRUE(device.WaitReads(device.reads + 2));
    EXPECT_GT(second.frames, framesBefore);
    EXPECT_TRUE(device.Close(true)); // while updates flow
    EXPECT_EQ(first.hides, 1);
    EXPECT_EQ(second.hides, 1);
    EXPECT_EQ(declining.hides, 0);
    EXPECT_EQ(declining.shows, 0);

    // Each update was one frame shared by every display: a kept frame costs one reference per keeper.
    ASSERT_NE(first.Last(), nullptr);
    EXPECT_EQ(first.Last(), second.Last());
    EXPECT_EQ(first.Last()->GetRefCnt(), 2);
    EXPECT_EQ(first.Last()->Header().elements(), 2u);
    second.Drop();
    EXPECT_EQ(first.Last()->GetRefCnt(), 1);
    EXPECT_EQ(device.displays.Size(), 0u);
}

TEST_F(DeviceTest, ADataCallbackSeesEveryUpdateUntilCleared)
{
    std::atomic<int> calls{0};
    device.SetDataCallback([&](const std::wstring& name, void*) {
        EXPECT_EQ(name, L"bench analyser");
        ++calls;
    });
    ASSERT_TRUE(device.Connect(L"v"));
    ASSERT_TRUE(device.StartView(L"v", 0, true));
    ASSERT_TRUE(device.WaitReads(3));
    device.SetDataCallback({});
    const int seen = calls;
    EXPECT_GE(seen, 2);
    ASSERT_TRUE(device.WaitReads(device.reads + 2));
    EXPECT_EQ(calls, seen); // replacing waits for a call in flight
    device.Close(true);
}

// The live run of a view against a simulated QW760 (qwsim over loopback) and the real analyser device: the
// run lets the device's frames in only while it is on, a stop returns only once no frame is being handled,
// and a link lost while running reaches the view's window once.
#include "views/host/LiveRun.h"

#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "app/device/tests/DisplayDouble.h"
#include "app/device/tests/FakeFamily.h"
#include "app/sdk/IDisplay.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace std::chrono_literals;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("LiveRunTests"));

// Runs the window thread's events and the sends other threads make to it until done holds, at most limit.
bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        compat::winmsg::ServePendingSends();
    }
    return true;
}

// A view's display part: every frame goes through the run; the handler may be held inside until released,
// so that a stop finds a frame being handled.
class RunDisplay final : public devtest::DisplayDouble<IQwDisplay> {
public:
    explicit RunDisplay(views::LiveRun& run) : m_run(run) {}

    int Attach(const void*, QwInfo*) override { return 1; }
    void Show(QwInfo*) override {}
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    void OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame) override
    {
        m_run.Handle([&] {
            inside = true;
            if (frame)
                ++handled;
            {
                std::unique_lock lock(m_lock);
                m_released.wait_for(lock, 30s, [this] { return !m_hold; });
            }
            inside = false;
        });
        compat::winmsg::WakeWaiters();
    }
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    void Hold(bool hold)
    {
        {
            std::scoped_lock lock(m_lock);
            m_hold = hold;
        }
        m_released.notify_all();
    }

    std::atomic<int> handled{0};
    std::atomic<bool> inside{false};

private:
    views::LiveRun& m_run;
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_hold = false;
};

// A display outside any run: it shows that the device goes on reading.
class CountingDisplay final : public devtest::DisplayDouble<IQwDisplay> {
public:
    int Attach(const void*, QwInfo*) override { return 1; }
    void Show(QwInfo*) override {}
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override
    {
        ++updates;
        compat::winmsg::WakeWaiters();
    }
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    std::atomic<int> updates{0};
};

// The simulated analyser, its device, and a view's window with its live run and display part on it.
struct Bench : devtest::AnalyserBench<device::QwDevice> {
    Bench() : AnalyserBench({"--elements", "4"}, L"analyser", L"QW760", 1) {}
    bool Ready() { return sim.started() && device.Create(&info); }

    QWidget window;
    views::LiveRun run{&window, L"view", 0};
    RunDisplay display{run};
};

} // namespace

TEST(LiveRun, StartLetsFramesInAndAStopReturnsOnlyOnceNoFrameIsHandled)
{
    Watchdog watchdog(200s, "live run start and stop");
    Bench b;
    ASSERT_TRUE(b.Ready());
    views::LiveRun& run = b.run;
    RunDisplay& display = b.display;
    CountingDisplay other;
    b.device.AddDisplay(&display);
    b.device.AddDisplay(&other);
    run.Attach(&b.device, {});

    // Not started: the device's frames (read for another requester) are not the view's.
    ASSERT_TRUE(b.device.Connect(L"other"));
    ASSERT_TRUE(b.device.StartView(L"other", 0, true));
    ASSERT_TRUE(ServeUntil([&] { return other.updates >= 2; }));
    EXPECT_EQ(display.handled, 0);
    EXPECT_FALSE(run.IsRunning());

    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(run.IsRunning());
    ASSERT_TRUE(ServeUntil([&] { return display.handled >= 2; }));

    // A frame held inside its handler: the stop waits for it (serving the window thread's sends meanwhile),
    // and nothing is handled after it returned although the device reads on for the other requester.
    display.Hold(true);
    ASSERT_TRUE(ServeUntil([&] { return display.inside.load(); }));
    std::atomic<bool> stopped{false};
    std::thread release([&] {
        // The stop has begun when the flag is clear; the handler is let go only then.
        while (run.IsRunning())
            std::this_thread::yield();
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(stopped.load()) << "the stop returned while a frame was being handled";
        display.Hold(false);
    });
    run.StopView();
    stopped = true;
    EXPECT_FALSE(display.inside.load());
    release.join();
    EXPECT_FALSE(run.IsRunning());
    const int atStop = display.handled;
    const int otherAtStop = other.updates;
    ASSERT_TRUE(ServeUntil([&] { return other.updates >= otherAtStop + 3; }));
    EXPECT_EQ(display.handled, atStop);

    // Started again, stopped with the measurement: the view's requests end, the other requester's stay.
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(ServeUntil([&] { return display.handled > atStop; }));
    run.StopMeasure();
    EXPECT_FALSE(run.IsRunning());
    EXPECT_TRUE(b.device.IsConnected());

    run.Leave(&display);
    b.device.RemoveDisplay(&other);
    EXPECT_TRUE(b.device.Close(true));
}

// The link lost (the simulator killed) and the user's forced disconnect (which stops the reading, then
// ends the link: two events) while the view runs, with a view that hears of both events.
TEST(LiveRun, AnEndWhileRunningReachesTheWindowOnceOnItsThread)
{
    Watchdog watchdog(250s, "live run ended");
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced disconnect" : "link lost");
        Bench b;
        ASSERT_TRUE(b.Ready());
        views::LiveRun& run = b.run;
        RunDisplay& display = b.display;
        b.device.AddDisplay(&display);
        devtest::EventLog log(b.device);
        int connected = 0;
        int endedRunning = 0;
        int endedIdle = 0;
        bool offThread = false;
        const auto onWindowThread = [&] { offThread |= QThread::currentThread() != b.window.thread(); };
        run.Attach(&b.device,
                   {[&] {
                        onWindowThread();
                        ++connected;
                    },
                    [&](bool wasRunning) {
                        onWindowThread();
                        ++(wasRunning ? endedRunning : endedIdle);
                        // The run is over before the view hears of it.
                        EXPECT_FALSE(run.IsRunning());
                    }},
                   true);

        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(ServeUntil([&] { return connected == 1 && display.handled >= 2; }));
        if (forced) {
            EXPECT_TRUE(b.device.Disconnect(L"ForceConnect"));
        } else {
            b.sim.stop();
        }
        ASSERT_TRUE(
            ServeUntil([&] { return log.Count(static_cast<int>(DevEvent::Disconnected)) > 0; }, 120s));
        ASSERT_TRUE(ServeUntil([&] { return endedRunning + endedIdle > 0; }));
        // What the device posted of the end before its Disconnected runs now.
        QCoreApplication::processEvents();
        if (forced) {
            EXPECT_EQ(log.Count(static_cast<int>(DevEvent::ReadingStopped)), 1);
        }
        EXPECT_EQ(endedRunning, 1);
        EXPECT_EQ(endedIdle, 0);
        EXPECT_FALSE(offThread);
        EXPECT_FALSE(run.IsRunning());

        run.Leave(&display);
        EXPECT_TRUE(b.device.Close(true));
    }
}

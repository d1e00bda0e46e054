// The compliance-test bench with a fake standard: the device session on a device that records the calls it
// gets, the capture driven from threads of the test standing in for the acquisition thread, the run's state
// machine, and a link lost while a run records from a QW760 of the simulator.
#include "views/kit/test/Capture.h"
#include "views/kit/test/DeviceSession.h"
#include "views/kit/test/TestFileBrowser.h"
#include "views/kit/test/TestRun.h"

#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "app/scpi/PmMeasureData.h"
#include "app/sdk/tests/StubDevice.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using support::PumpUntil;
using testkit::Capture;
using testkit::DeviceSession;
using testkit::FrameList;
using testkit::TestRun;
using testkit::TestState;

const auto* const kQt = testing::AddGlobalTestEnvironment(
    new support::OffscreenQt<compat::winmsg::QtMessageLayer>("TestkitTests"));

Utility::SmartPtr<QwLiveFrame> MakeFrame()
{
    return QwLiveFrame::Make(QW_DATA_HDR::Create(4), QW_DATA(), QW_DATA_EX());
}

// Runs the events posted so far (and those they post) to the end.
void Drain()
{
    bool reached = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(PumpUntil([&] { return reached; }));
    QCoreApplication::processEvents();
}

// A device that records what it is asked and plays the acquisition thread's deliveries and events on the
// caller's thread.
class RecordingDevice final : public sdktest::StubDevice {
public:
    std::wstring GetName() override { return L"stub"; }
    bool QueryInterface(int id, void** out) override
    {
        if (id != IID_DEV_CONTROLLER || !controller)
            return sdktest::StubDevice::QueryInterface(id, out);
        if (out)
            *out = this;
        return true;
    }
    bool Connect(const std::wstring& requester) override
    {
        Log("connect " + Narrow(requester));
        // An analyser that renews its link as a test connects announces the old link's end.
        if (renewsLink)
            Raise(DevEvent::Disconnected);
        return connects;
    }
    bool StartView(const std::wstring& view, int mode, bool reading) override
    {
        Log("start " + Narrow(view) + " " + std::to_string(mode) + (reading ? " reading" : ""));
        return starts;
    }
    bool Disconnect(const std::wstring& requester) override
    {
        Log("disconnect " + Narrow(requester));
        return true;
    }
    bool StopView(const std::wstring& view, int mode) override
    {
        Log("stop " + Narrow(view) + " " + std::to_string(mode));
        // An analyser whose last view stops ends its reading and says so.
        if (readingEndsWithView)
            Raise(DevEvent::ReadingStopped);
        return true;
    }
    std::string Subscribe(DevEvent event, std::function<void(void*)> listener) override
    {
        std::scoped_lock guard(lock);
        const std::string id = "e" + std::to_string(static_cast<int>(event));
        calls.push_back("subscribe " + id);
        listeners[id] = std::move(listener);
        return id;
    }
    int Unsubscribe(const std::string& id) override
    {
        Log("unsubscribe " + id);
        return 0;
    }
    void AddDisplay(IBase* view) override
    {
        Log("add");
        std::scoped_lock guard(lock);
        display = sdk::QueryAs<IQwDisplay>(view, IID_DISPLAY);
    }
    void RemoveDisplay(IBase*) override
    {
        Log("remove");
        std::scoped_lock guard(lock);
        display = nullptr;
    }

    // What the device's thread does; the listener is kept, as a device whose unsubscribe races an event
    // would still call it.
    void Raise(DevEvent event)
    {
        std::function<void(void*)> listener;
        {
            std::scoped_lock guard(lock);
            listener = listeners["e" + std::to_string(static_cast<int>(event))];
        }
        if (listener)
            listener(nullptr);
    }
    void Feed(int count)
    {
        for (int i = 0; i < count; ++i) {
            std::scoped_lock guard(lock);
            if (display)
                display->OnFrame(MakeFrame());
        }
    }
    std::vector<std::string> Calls()
    {
        std::scoped_lock guard(lock);
        return calls;
    }

    bool connects = true, starts = true, readingEndsWithView = false, controller = false, renewsLink = false;

private:
    static std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
    void Log(std::string call)
    {
        std::scoped_lock guard(lock);
        calls.push_back(std::move(call));
    }

    std::mutex lock;
    std::vector<std::string> calls;
    std::map<std::string, std::function<void(void*)>> listeners;
    IQwDisplay* display = nullptr;
};

// A standard whose evaluation counts the frames, or runs what the test gives it.
class FakeStandard final : public testkit::ITestStandard {
public:
    std::wstring Name() const override { return L"bench"; }
    int Mode() const override { return mode; }
    bool Apply(IDevice& device, std::wstring& error) override
    {
        ++applied;
        if (onApply)
            onApply(device);
        if (refuse)
            error = refusalText;
        return !refuse;
    }
    bool Check(IDevice& device, std::wstring& error) override
    {
        if (auto* recording = dynamic_cast<RecordingDevice*>(&device))
            callsAtCheck = recording->Calls();
        error = checkText;
        return checks;
    }
    std::shared_ptr<const testkit::TestResult> LiveResult() override { return live; }
    testkit::LinkRule Link() const override { return link; }
    testkit::Evaluation MakeEvaluation(FrameList frames) override
    {
        ++evaluations;
        if (evaluation)
            return evaluation;
        return [frames](const std::atomic<bool>&) {
            auto result = std::make_shared<testkit::TestResult>();
            result->verdicts.push_back({L"frames", !frames.empty(), std::to_wstring(frames.size())});
            return result;
        };
    }

    int mode = 0;
    int applied = 0, evaluations = 0;
    std::shared_ptr<const testkit::TestResult> live;
    bool refuse = false;
    std::wstring refusalText = L"refused";
    bool checks = true;
    std::wstring checkText;
    std::vector<std::string> callsAtCheck;
    testkit::Evaluation evaluation;
    testkit::LinkRule link;
    std::function<void(IDevice&)> onApply;
};

// Every state the run went through, in order.
struct StateLog {
    explicit StateLog(TestRun& run)
    {
        QObject::connect(&run, &TestRun::stateChanged, [this](TestState s) { states.push_back(s); });
    }
    bool Reached(TestState s) const { return !states.empty() && states.back() == s; }
    std::vector<TestState> states;
};

} // namespace

TEST(DeviceSession, OpensInOrderAndClosesInTheReverseWayAfterWhichNoEventReachesTheTest)
{
    RecordingDevice device;
    Capture capture;
    std::vector<std::wstring> lost;
    {
        auto session = DeviceSession::Open(device, L"bench", 3, capture,
                                           [&](const std::wstring& text) { lost.push_back(text); });
        ASSERT_NE(session, nullptr);
        device.Raise(DevEvent::Disconnected);
        device.Raise(DevEvent::ReadingStopped);
    }
    const std::vector<std::string> expected = {
        "connect bench", "start bench 3 reading", "subscribe e8",    "subscribe e10", "add",
        "stop bench 3",  "unsubscribe e8",        "unsubscribe e10", "remove"};
    EXPECT_EQ(device.Calls(), expected);
    EXPECT_EQ(lost, (std::vector<std::wstring>{L"设备【stub】连接已断开!", L"设备【stub】已停止读取数据!"}));
    // An event the device still delivers after the session closed finds nobody.
    device.Raise(DevEvent::Disconnected);
    EXPECT_EQ(lost.size(), 2u);

    // A device that refuses: no session, nothing subscribed or registered.
    for (const bool connects : {false, true}) {
        RecordingDevice refusing;
        refusing.connects = connects;
        refusing.starts = false;
        EXPECT_EQ(DeviceSession::Open(refusing, L"bench", 3, capture, {}), nullptr);
        for (const std::string& call : refusing.Calls())
            EXPECT_TRUE(call.rfind("connect", 0) == 0 || call.rfind("start", 0) == 0) << call;
    }
}

// A frame in the middle of being handled when Stop is called: Stop waits for it, and nothing reaches the
// test after Stop returns, neither a frame nor a notice posted before.
TEST(Capture, StoppedMidUpdateHandlesNoFrameAfterStopReturns)
{
    Capture capture;
    int notices = 0;
    QObject::connect(&capture, &Capture::framesArrived, [&] { ++notices; });
    std::mutex gate;
    std::condition_variable opened;
    bool inside = false, release = false;
    int sunk = 0;
    capture.SetSink([&](const QwLiveFrame&) {
        std::unique_lock guard(gate);
        ++sunk;
        if (sunk == 2) {
            inside = true;
            opened.notify_all();
            opened.wait(guard, [&] { return release; });
        }
    });
    capture.Start();
    std::thread acquisition([&] {
        capture.OnFrame(MakeFrame());
        capture.OnFrame(MakeFrame()); // held in the sink until released
    });
    {
        std::unique_lock guard(gate);
        opened.wait(guard, [&] { return inside; });
    }
    std::atomic<bool> stopped{false};
    size_t recordedAtStop = 0;
    std::thread stopper([&] {
        capture.Stop();
        stopped = true;
        recordedAtStop = capture.RecordedCount();
    });
    // Stop cannot return while the frame is being handled.
    EXPECT_FALSE(support::WaitUntil([&] { return stopped.load(); }, 300ms));
    {
        std::scoped_lock guard(gate);
        release = true;
    }
    opened.notify_all();
    acquisition.join();
    stopper.join();
    EXPECT_EQ(recordedAtStop, 2u);
    capture.OnFrame(MakeFrame());
    Drain();
    EXPECT_EQ(capture.RecordedCount(), 2u);
    EXPECT_EQ(sunk, 2);
    EXPECT_EQ(notices, 0) << "the notice posted before the stop reached the window";
}

// Frames faster than the window: one notice for many, every frame recorded; a new start forgets the old.
TEST(Capture, CoalescesNoticesAndRecordsEveryFrame)
{
    Capture capture;
    int notices = 0;
    QObject::connect(&capture, &Capture::framesArrived, [&] { ++notices; });
    capture.OnFrame(MakeFrame()); // not started
    EXPECT_EQ(capture.RecordedCount(), 0u);
    capture.Start();
    std::thread acquisition([&] {
        for (int i = 0; i < 500; ++i)
            capture.OnFrame(MakeFrame());
    });
    acquisition.join();
    Drain();
    EXPECT_EQ(capture.RecordedCount(), 500u);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(capture.Latest().get(), capture.Recorded().back().get());
    capture.OnFrame(MakeFrame());
    Drain();
    EXPECT_EQ(notices, 2);
    capture.Start();
    EXPECT_EQ(capture.RecordedCount(), 0u);
    EXPECT_FALSE(capture.Latest());
}

// A test that takes the frames over while the acquisition thread delivers: every frame is handed over once,
// in the order it came, and the capture keeps none it handed over; Latest stays the newest.
// An acquisition thread delivers every item of sent while the test takes what has arrived, from half-way
// on and once more after the last: each item is handed over once, in the order it came.
template <class Item, class Deliver, class Take>
void TakeEachOnceInOrderWhileDelivered(const std::vector<Item>& sent, Deliver deliver, Take take)
{
    std::thread acquisition([&] {
        for (const auto& item : sent)
            deliver(item);
    });
    std::vector<Item> taken;
    const auto takeAll = [&] {
        for (const auto& item : take())
            taken.push_back(item);
    };
    while (taken.size() < sent.size() / 2)
        takeAll();
    acquisition.join();
    takeAll();
    ASSERT_EQ(taken.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ(taken[i].get(), sent[i].get()) << i;
}

TEST(Capture, TakesTheRecordedFramesOverWithoutLosingOrRepeatingOne)
{
    Capture capture;
    capture.Start();
    std::vector<Utility::SmartPtr<QwLiveFrame>> sent;
    for (int i = 0; i < 2000; ++i)
        sent.push_back(MakeFrame());
    TakeEachOnceInOrderWhileDelivered(
        sent, [&](const auto& frame) { capture.OnFrame(frame); }, [&] { return capture.Take(); });
    EXPECT_EQ(capture.RecordedCount(), 0u);
    EXPECT_TRUE(capture.Take().empty());
    EXPECT_EQ(capture.Latest().get(), sent.back().get());
    capture.Clear();
    EXPECT_FALSE(capture.Latest());
}

// A power meter's readings come in through the capture's IID_PM_VIEW part: recorded only while started, a
// null one ignored, announced with the frames by one notice, and handed over once each, in order, by a
// test that takes them as they come, so that the capture keeps none it handed over.
TEST(Capture, KeepsAPowerMetersReadingsBesideTheFramesByTheSameRules)
{
    Capture capture;
    IPMView* meter = sdk::QueryAs<IPMView>(&capture, IID_PM_VIEW);
    ASSERT_NE(meter, nullptr);
    const auto reading = [] { return Utility::SmartPtr<qw40::MeasureData>(new qw40::MeasureData(1)); };
    int notices = 0;
    QObject::connect(&capture, &Capture::framesArrived, [&] { ++notices; });
    meter->OnMeasureData(reading()); // not started
    EXPECT_EQ(capture.ReadingCount(), 0u);
    capture.Start();
    meter->OnMeasureData({});
    capture.OnFrame(MakeFrame());
    std::vector<Utility::SmartPtr<qw40::MeasureData>> sent;
    for (int i = 0; i < 2000; ++i)
        sent.push_back(reading());
    TakeEachOnceInOrderWhileDelivered(
        sent, [&](const auto& data) { meter->OnMeasureData(data); }, [&] { return capture.TakeReadings(); });
    EXPECT_EQ(capture.ReadingCount(), 0u);
    EXPECT_EQ(capture.RecordedCount(), 1u) << "the readings are no frames";
    Drain();
    EXPECT_EQ(notices, 1);
    capture.Stop();
    meter->OnMeasureData(reading());
    EXPECT_EQ(capture.ReadingCount(), 0u);
    capture.Start();
    meter->OnMeasureData(reading());
    capture.Start();
    EXPECT_EQ(capture.ReadingCount(), 0u) << "a new start forgets the old readings";
}

TEST(TestRun, GoesThroughLeadInRunningStoppingAndEvaluatingToDone)
{
    RecordingDevice device;
    FakeStandard standard;
    TestRun run(standard);
    StateLog log(run);
    ASSERT_TRUE(run.Start(device, {50ms, 200ms, 0ms}));
    EXPECT_EQ(standard.applied, 1);
    EXPECT_EQ(run.State(), TestState::leadIn);
    device.Feed(3); // settling: not recorded
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::running; }));
    device.Feed(4);
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::done; }));
    EXPECT_EQ(log.states, (std::vector<TestState>{TestState::leadIn, TestState::running, TestState::stopping,
                                                  TestState::evaluating, TestState::done}));
    ASSERT_NE(run.Result(), nullptr);
    EXPECT_EQ(run.Result()->verdicts.at(0).text, L"4");
    EXPECT_TRUE(run.Result()->Passed());
    EXPECT_EQ(run.Recorded().size(), 4u);
    // The clock ran for the duration and stopped with the run.
    EXPECT_GE(run.ElapsedMs(), 200);
    const std::vector<std::string> calls = device.Calls();
    EXPECT_EQ(calls.back(), "remove");
    device.Feed(2);
    EXPECT_EQ(run.Recorded().size(), 4u);

    // A run stopped in its lead-in has recorded nothing, and evaluates nothing of the run before.
    ASSERT_TRUE(run.Start(device, {10s, 0ms, 0ms}));
    run.Stop();
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::done; }));
    EXPECT_EQ(run.Result()->verdicts.at(0).text, L"0");
    EXPECT_TRUE(run.Recorded().empty());

    // Settings the analyser refuses end the run before it begins, the session closed.
    standard.refuse = true;
    EXPECT_FALSE(run.Start(device, {}));
    EXPECT_EQ(run.State(), TestState::failed);
    EXPECT_EQ(run.FailureText(), L"refused");
    EXPECT_EQ(device.Calls().back(), "remove");
}

// The run's own stop ends the device's reading: the run still ends done with its frames, not failed by
// the news of its own stop; a reading that stops while the run records still fails it.
TEST(TestRun, TheReadingItsOwnStopEndsIsNoLossOfTheRun)
{
    RecordingDevice device;
    device.readingEndsWithView = true;
    FakeStandard standard;
    TestRun run(standard);
    StateLog log(run);
    ASSERT_TRUE(run.Start(device, {}));
    device.Feed(3);
    run.Stop();
    ASSERT_TRUE(PumpUntil([&] { return !run.Active(); }));
    Drain();
    EXPECT_EQ(log.states, (std::vector<TestState>{TestState::leadIn, TestState::running, TestState::stopping,
                                                  TestState::evaluating, TestState::done}));
    ASSERT_NE(run.Result(), nullptr);
    EXPECT_EQ(run.Result()->verdicts.at(0).text, L"3");

    ASSERT_TRUE(run.Start(device, {}));
    device.Raise(DevEvent::ReadingStopped);
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::failed; }));
    EXPECT_EQ(run.FailureText(), L"设备【stub】已停止读取数据!");
}

TEST(TestRun, ACancelledEvaluationEndsCancelledAndItsResultIsDropped)
{
    RecordingDevice device;
    FakeStandard standard;
    std::atomic<bool> started{false}, sawCancel{false};
    standard.evaluation =
        [&](const std::atomic<bool>& cancelled) -> std::shared_ptr<const testkit::TestResult> {
        started = true;
        // Polls its flag as a long evaluation does; gives a result even when cancelled, which must not
        // count.
        support::WaitUntil([&] { return cancelled.load(); }, 20s);
        sawCancel = cancelled.load();
        return std::make_shared<testkit::TestResult>();
    };
    TestRun run(standard);
    StateLog log(run);
    ASSERT_TRUE(run.Start(device, {}));
    device.Feed(2);
    run.Stop();
    EXPECT_EQ(run.State(), TestState::evaluating);
    ASSERT_TRUE(support::WaitUntil([&] { return started.load(); }));
    run.Cancel();
    EXPECT_EQ(run.State(), TestState::cancelled);
    ASSERT_TRUE(support::WaitUntil([&] { return sawCancel.load(); }));
    Drain();
    EXPECT_EQ(run.State(), TestState::cancelled);
    EXPECT_EQ(run.Result(), nullptr);
    EXPECT_EQ(log.states.back(), TestState::cancelled);
    EXPECT_EQ(run.Recorded().size(), 2u);
}

TEST(TestRun, AnEvaluationThatThrowsOrGivesNothingAndASilentDeviceFailTheRun)
{
    RecordingDevice device;
    FakeStandard standard;
    TestRun run(standard);
    standard.evaluation = [](const std::atomic<bool>&) -> std::shared_ptr<const testkit::TestResult> {
        throw std::runtime_error("no fundamental");
    };
    ASSERT_TRUE(run.Start(device, {}));
    run.Stop();
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::failed; }));
    EXPECT_EQ(run.FailureText(), std::wstring(TestRun::kNoResultText) + L" no fundamental");

    standard.evaluation = [](const std::atomic<bool>&) {
        return std::shared_ptr<const testkit::TestResult>();
    };
    ASSERT_TRUE(run.Start(device, {}));
    run.Stop();
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::failed; }));
    EXPECT_EQ(run.FailureText(), TestRun::kNoResultText);

    // Frames keep the data watch quiet; once they stop, the run fails after the data time-out.
    standard.evaluation = {};
    ASSERT_TRUE(run.Start(device, {0ms, 0ms, 300ms}));
    for (int i = 0; i < 5; ++i) {
        device.Feed(1);
        Drain();
    }
    EXPECT_EQ(run.State(), TestState::running);
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::failed; }));
    EXPECT_EQ(run.FailureText(), TestRun::kNoDataText);
    EXPECT_EQ(run.Recorded().size(), 5u);
}

// A test whose analyser records on its own storage: no session, nothing captured, the run waits in stopping
// until the test has fetched the recording, and only then evaluates; a failed fetch ends it there. A test
// that evaluates files it holds goes straight into evaluating; a cancelled evaluation is waited for before
// what it reads goes.
TEST(TestRun, ARecorderRunWaitsForItsFetchAndAnOfflineRunOnlyEvaluates)
{
    FakeStandard standard;
    TestRun run(standard);
    StateLog log(run);
    TestRun::Timing timing{0ms, 200ms, 0ms};
    timing.fetchAfterStop = true;
    ASSERT_TRUE(run.StartOnRecorder(timing));
    EXPECT_EQ(standard.applied, 0);
    EXPECT_FALSE(run.StartOnRecorder(timing)); // one run at a time
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::stopping; }));
    EXPECT_GE(run.ElapsedMs(), 200);
    // Held: the duration's end evaluates nothing until the recording is in.
    Drain();
    EXPECT_EQ(run.State(), TestState::stopping);
    EXPECT_TRUE(run.Active());
    run.Fetched();
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::done; }));
    EXPECT_EQ(log.states, (std::vector<TestState>{TestState::leadIn, TestState::running, TestState::stopping,
                                                  TestState::evaluating, TestState::done}));
    EXPECT_EQ(run.Result()->verdicts.at(0).text, L"0");
    EXPECT_TRUE(run.Recorded().empty());

    // Stopped early and the fetch failed: failed with the test's text, nothing evaluated.
    timing.duration = 0ms;
    ASSERT_TRUE(run.StartOnRecorder(timing));
    EXPECT_EQ(run.State(), TestState::running);
    run.Stop();
    EXPECT_EQ(run.State(), TestState::stopping);
    run.Fail(L"download failed");
    run.Fetched(); // too late: changes nothing
    Drain();
    EXPECT_EQ(run.State(), TestState::failed);
    EXPECT_EQ(run.FailureText(), L"download failed");
    EXPECT_EQ(run.Result(), nullptr);

    // Offline: evaluating at once, without a clock.
    log.states.clear();
    ASSERT_TRUE(run.StartEvaluation());
    EXPECT_EQ(run.State(), TestState::evaluating);
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::done; }));
    EXPECT_EQ(log.states, (std::vector<TestState>{TestState::evaluating, TestState::done}));
    EXPECT_EQ(run.ElapsedMs(), 0);

    // Cancelled: the worker is waited for, and its result never counts.
    std::atomic<bool> started{false}, ended{false};
    standard.evaluation =
        [&](const std::atomic<bool>& cancelled) -> std::shared_ptr<const testkit::TestResult> {
        started = true;
        support::WaitUntil([&] { return cancelled.load(); }, 20s);
        std::this_thread::sleep_for(50ms); // still reading what the test would release
        ended = true;
        return std::make_shared<testkit::TestResult>();
    };
    ASSERT_TRUE(run.StartEvaluation());
    ASSERT_TRUE(support::WaitUntil([&] { return started.load(); }));
    run.WaitForEvaluation(); // evaluating: returns at once, the window keeps running
    EXPECT_FALSE(ended.load());
    run.Cancel();
    run.WaitForEvaluation();
    EXPECT_TRUE(ended.load());
    Drain();
    EXPECT_EQ(run.State(), TestState::cancelled);
    EXPECT_EQ(run.Result(), nullptr);
}

// An evaluation that refuses with words of its own for the user fails the run with those words alone.
TEST(TestRun, ARefusedEvaluationFailsWithItsOwnText)
{
    FakeStandard standard;
    TestRun run(standard);
    standard.evaluation = [](const std::atomic<bool>&) -> std::shared_ptr<const testkit::TestResult> {
        throw testkit::EvaluationRefused(L"加载文件失败,文件异常!");
    };
    ASSERT_TRUE(run.StartEvaluation());
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::failed; }));
    EXPECT_EQ(run.FailureText(), L"加载文件失败,文件异常!");
}

// A paused run records nothing and its clocks stand: the duration does not end it while paused, the
// elapsed time does not move, and Resume goes on with the frames recorded before; Stop ends it paused.
TEST(TestRun, APausedRunRecordsNothingAndItsClocksStandUntilItResumes)
{
    RecordingDevice device;
    FakeStandard standard;
    TestRun run(standard);
    StateLog log(run);
    ASSERT_TRUE(run.Start(device, {0ms, 400ms, 600ms}));
    device.Feed(2);
    run.Pause();
    ASSERT_EQ(run.State(), TestState::paused);
    EXPECT_TRUE(run.Active());
    const qint64 atPause = run.ElapsedMs();
    device.Feed(3);
    // Longer than both the duration and the data time-out: neither ends a paused run.
    EXPECT_FALSE(PumpUntil([&] { return run.State() != TestState::paused; }, 700ms));
    EXPECT_EQ(run.ElapsedMs(), atPause);
    EXPECT_EQ(run.Recorded().size(), 2u);
    QElapsedTimer sinceResume;
    sinceResume.start();
    run.Resume();
    ASSERT_EQ(run.State(), TestState::running);
    device.Feed(1);
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::done; }));
    const qint64 resumed = sinceResume.elapsed();
    EXPECT_EQ(log.states, (std::vector<TestState>{TestState::leadIn, TestState::running, TestState::paused,
                                                  TestState::running, TestState::stopping,
                                                  TestState::evaluating, TestState::done}));
    EXPECT_EQ(run.Result()->verdicts.at(0).text, L"3");
    // The duration and the elapsed time count running time only.
    EXPECT_GE(run.ElapsedMs(), 400);
    EXPECT_LE(run.ElapsedMs(), atPause + resumed);

    ASSERT_TRUE(run.Start(device, {}));
    device.Feed(1);
    run.Pause();
    run.Pause(); // already paused: nothing
    run.Stop();
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::done; }));
    EXPECT_EQ(run.Result()->verdicts.at(0).text, L"1");
}

// The frame clock: the lead-in and the duration are counted in delivered frames and decided as each frame
// comes, so a burst that the window has not yet seen records exactly the frames after the lead-in and within
// the duration; each lead-in frame is announced with its own time; a stop records nothing more.
TEST(TestRun, AFrameClockCountsTheLeadInAndTheDurationInDeliveredFrames)
{
    RecordingDevice device;
    FakeStandard standard;
    TestRun run(standard);
    StateLog log(run);
    std::vector<qint64> leadIn;
    QObject::connect(&run, &TestRun::leadInFrame, [&](qint64 ms) { leadIn.push_back(ms); });
    TestRun::Timing timing{1000ms, 1000ms, 0ms};
    timing.frameMs = 250ms;
    ASSERT_TRUE(run.Start(device, timing));
    // Four lead-in frames, four recorded, the ninth ends the clock, the rest come too late.
    std::thread([&] { device.Feed(20); }).join();
    EXPECT_EQ(run.State(), TestState::leadIn);
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::done; }));
    EXPECT_EQ(log.states, (std::vector<TestState>{TestState::leadIn, TestState::running, TestState::stopping,
                                                  TestState::evaluating, TestState::done}));
    EXPECT_EQ(leadIn, (std::vector<qint64>{250, 500, 750, 1000}));
    EXPECT_EQ(run.Result()->verdicts.at(0).text, L"4");
    EXPECT_EQ(run.ElapsedMs(), 1000);

    // Stopped after two recorded frames: their time is the elapsed time, and later frames are not counted.
    timing.duration = 0ms;
    ASSERT_TRUE(run.Start(device, timing));
    device.Feed(6);
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::running; }));
    run.Stop();
    device.Feed(3);
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::done; }));
    EXPECT_EQ(run.Result()->verdicts.at(0).text, L"2");
    EXPECT_EQ(run.ElapsedMs(), 500);
}

// A lead-in whose frames stop coming fails with the test's own text and closes the session; once running,
// the lead-in's watch is over.
TEST(TestRun, ALeadInWithoutFramesFailsWithItsOwnTextAfterItsTimeOut)
{
    RecordingDevice device;
    FakeStandard standard;
    TestRun run(standard);
    TestRun::Timing timing{500ms, 0ms, 0ms};
    timing.frameMs = 250ms;
    timing.leadInDataTimeout = 150ms;
    timing.leadInFailureText = L"no lead-in";
    ASSERT_TRUE(run.Start(device, timing));
    device.Feed(1);
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::failed; }));
    EXPECT_EQ(run.FailureText(), L"no lead-in");
    EXPECT_EQ(device.Calls().back(), "remove");
    EXPECT_EQ(run.ElapsedMs(), 0);

    ASSERT_TRUE(run.Start(device, timing));
    device.Feed(2);
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::running; }));
    EXPECT_FALSE(PumpUntil([&] { return run.State() != TestState::running; }, 450ms));
    run.Stop();
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::done; }));
}

// A run told to keep its view ends without stopping it, the listeners and the display gone all the same;
// the next run stops its view again.
TEST(TestRun, ARunThatKeepsItsViewEndsWithoutStoppingIt)
{
    RecordingDevice device;
    FakeStandard standard;
    TestRun run(standard);
    ASSERT_TRUE(run.Start(device, {}));
    device.Feed(2);
    run.KeepView();
    run.Stop();
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::done; }));
    std::vector<std::string> calls = device.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop bench 0"), 0);
    EXPECT_EQ(calls.back(), "remove");
    EXPECT_EQ(run.Result()->verdicts.at(0).text, L"2");

    ASSERT_TRUE(run.Start(device, {}));
    run.Cancel();
    calls = device.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop bench 0"), 1);
}

// A start the standard refuses without a text (the user abandoned it) leaves the view running where the
// policy says so; a refusal with a text, or without the policy, stops it.
TEST(TestRun, AnAbandonedStartKeepsTheViewOnlyWhereThePolicySaysSo)
{
    struct Case {
        bool keeps;
        std::wstring text;
        bool stopped;
    };
    const Case cases[] = {{true, L"", false}, {true, L"refused", true}, {false, L"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keeps) + " " + std::to_string(c.text.size()));
        RecordingDevice device;
        FakeStandard standard;
        standard.refuse = true;
        standard.refusalText = c.text;
        TestRun run(standard);
        run.SetPolicy({.abandonedStartKeepsView = c.keeps});
        EXPECT_FALSE(run.Start(device, {}));
        EXPECT_EQ(run.State(), TestState::failed);
        EXPECT_EQ(run.FailureText(), c.text);
        const std::vector<std::string> calls = device.Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop bench 0"), c.stopped ? 1 : 0);
        EXPECT_EQ(calls.back(), "remove");
    }
}

// Where the test keeps its view on any refused start, a refusal with a text keeps it too, and the run
// fails with that text; a run cancelled keeping its view leaves it running, its listeners and display
// gone. The next run's own end stops the view again.
TEST(TestRun, ARefusedStartAndACancelKeepTheViewWhereTheTestAsks)
{
    const auto stops = [](RecordingDevice& device) {
        const std::vector<std::string> calls = device.Calls();
        return std::count(calls.begin(), calls.end(), "stop bench 0");
    };
    for (const std::wstring& text : {std::wstring(L"refused"), std::wstring()}) {
        SCOPED_TRACE(text.size());
        RecordingDevice device;
        FakeStandard standard;
        standard.refuse = true;
        standard.refusalText = text;
        TestRun run(standard);
        run.SetPolicy({.refusedStartKeepsView = true});
        EXPECT_FALSE(run.Start(device, {}));
        EXPECT_EQ(run.State(), TestState::failed);
        EXPECT_EQ(run.FailureText(), text);
        EXPECT_EQ(stops(device), 0);
        EXPECT_EQ(device.Calls().back(), "remove");
    }

    RecordingDevice device;
    FakeStandard standard;
    TestRun run(standard);
    ASSERT_TRUE(run.Start(device, {}));
    device.Feed(1);
    run.CancelKeepingView();
    EXPECT_EQ(run.State(), TestState::cancelled);
    EXPECT_EQ(stops(device), 0);
    const std::vector<std::string> calls = device.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "unsubscribe e8"), 1);
    EXPECT_EQ(calls.back(), "remove");
    run.CancelKeepingView(); // ended already: nothing
    EXPECT_EQ(device.Calls().size(), calls.size());
    ASSERT_TRUE(run.Start(device, {}));
    run.Cancel();
    EXPECT_EQ(stops(device), 1);
}

// A test whose own display the host registered: the session adds none, and the frames the display hands
// on are recorded once each.
TEST(TestRun, OnTheHostsDisplayTheSessionRegistersNoneAndEachFrameIsRecordedOnce)
{
    RecordingDevice device;
    FakeStandard standard;
    TestRun run(standard);
    run.SetPolicy({.hostDisplay = true});
    ASSERT_TRUE(run.Start(device, {}));
    device.Feed(2); // no display of the run's on the device
    for (int i = 0; i < 3; ++i)
        run.capture().OnFrame(MakeFrame());
    run.Stop();
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::done; }));
    EXPECT_EQ(run.Result()->verdicts.at(0).text, L"3");
    for (const std::string& call : device.Calls())
        EXPECT_TRUE(call != "add" && call != "remove") << call;
}

// The standard's check comes between the connection and the view's start: refused, the view is not
// started and nothing is applied (failed only when the check gave a text); the view needs a controller
// where the policy says so.
TEST(TestRun, TheStandardsCheckAndTheControllerRuleComeBeforeTheViewStarts)
{
    struct Case {
        bool checks;
        std::wstring text;
        bool needsController, controller;
        bool started;
        TestState state;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {false, L"", false, true, false, TestState::idle, {"connect bench"}},
        {false, L"no source", false, true, false, TestState::failed, {"connect bench"}},
        {true, L"", false, false, true, TestState::running, {"connect bench", "start bench 0 reading"}},
        {true, L"", true, true, true, TestState::running, {"connect bench", "start bench 0 reading"}},
        {true, L"", true, false, true, TestState::running, {"connect bench", "subscribe e8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls.back() + (c.needsController ? " needs a controller" : ""));
        RecordingDevice device;
        device.controller = c.controller;
        FakeStandard standard;
        standard.checks = c.checks;
        standard.checkText = c.text;
        TestRun run(standard);
        run.SetPolicy({.viewNeedsController = c.needsController});
        EXPECT_EQ(run.Start(device, {}), c.started);
        EXPECT_EQ(run.State(), c.state);
        EXPECT_EQ(standard.callsAtCheck, std::vector<std::string>{"connect bench"});
        EXPECT_EQ(standard.applied, c.started ? 1 : 0);
        const std::vector<std::string> calls = device.Calls();
        ASSERT_GE(calls.size(), c.calls.size());
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(c.calls.size())),
                  c.calls);
        EXPECT_EQ(run.FailureText(), c.text);
    }
}

// A run whose policy lets the reading stop goes on through the device's "reading stopped" and fails
// only at a lost link; the default fails at either.
TEST(TestRun, AReadingStoppedFailsTheRunUnlessItsPolicySaysOtherwise)
{
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "fails" : "goes on");
        RecordingDevice device;
        FakeStandard standard;
        TestRun run(standard);
        run.SetPolicy({.readingStoppedFails = fails});
        ASSERT_TRUE(run.Start(device, {}));
        device.Raise(DevEvent::ReadingStopped);
        Drain();
        EXPECT_EQ(run.State(), fails ? TestState::failed : TestState::running);
        if (fails) {
            EXPECT_EQ(run.FailureText(), L"设备【stub】已停止读取数据!");
            continue;
        }
        device.Feed(1);
        device.Raise(DevEvent::Disconnected);
        ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::failed; }));
        EXPECT_EQ(run.FailureText(), L"设备【stub】连接已断开!");
        EXPECT_EQ(run.Recorded().size(), 1u);
    }
}

// The end of a run stops the view in the mode the test's own stop names, and never disconnects.
TEST(TestRun, TheEndOfARunStopsTheViewInThePolicysModeAndLeavesTheDeviceConnected)
{
    for (const int stopMode : {-1, 0}) {
        RecordingDevice device;
        FakeStandard standard;
        standard.mode = 3;
        TestRun run(standard);
        run.SetPolicy({.stopMode = stopMode});
        ASSERT_TRUE(run.Start(device, {}));
        run.Stop();
        const std::vector<std::string> calls = device.Calls();
        EXPECT_EQ(calls.at(1), "start bench 3 reading");
        EXPECT_EQ(calls.at(calls.size() - 4), stopMode < 0 ? "stop bench 3" : "stop bench 0");
        for (const std::string& call : calls)
            EXPECT_NE(call, "disconnect bench");
    }
}

// A standard that judges the frames as they come: the stop ends the run done at once with its live
// result, no evaluation made or run.
TEST(TestRun, ARunThatEvaluatesLiveIsDoneAtTheStopWithTheLiveResult)
{
    RecordingDevice device;
    FakeStandard standard;
    auto live = std::make_shared<testkit::TestResult>();
    live->verdicts.push_back({L"live", false, L""});
    standard.live = live;
    TestRun run(standard);
    run.SetPolicy({.evaluatesLive = true});
    StateLog log(run);
    ASSERT_TRUE(run.Start(device, {}));
    device.Feed(2);
    run.Stop();
    EXPECT_EQ(run.State(), TestState::done);
    EXPECT_EQ(log.states, (std::vector<TestState>{TestState::leadIn, TestState::running, TestState::stopping,
                                                  TestState::done}));
    EXPECT_EQ(run.Result(), live);
    EXPECT_EQ(standard.evaluations, 0);
    EXPECT_EQ(run.Recorded().size(), 2u);
}

// A test that hears its device itself: the session does not listen for the disconnection, the run goes
// on until the test ends it.
TEST(TestRun, ADisconnectionFailsTheRunUnlessItsPolicyLeavesItToTheTest)
{
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "fails" : "left to the test");
        RecordingDevice device;
        FakeStandard standard;
        TestRun run(standard);
        run.SetPolicy({.disconnectionFails = fails});
        ASSERT_TRUE(run.Start(device, {}));
        const std::vector<std::string> calls = device.Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "subscribe e8"), fails ? 1 : 0);
        device.Raise(DevEvent::Disconnected);
        Drain();
        EXPECT_EQ(run.State(), fails ? TestState::failed : TestState::running);
    }
}

// A test attached to its device holds the device's listeners from the attachment on: its runs subscribe none
// of their own, a loss heard while no run is active is nobody's, and a loss while one runs fails it with the
// device's text. Another device attached takes the listeners over and cancels the run on the first; the run
// gone, the device keeps none of them.
TEST(TestRun, AnAttachedTestHoldsItsDevicesListenersAcrossItsRuns)
{
    const auto count = [](RecordingDevice& device, const std::string& call) {
        const std::vector<std::string> calls = device.Calls();
        return std::count(calls.begin(), calls.end(), call);
    };
    RecordingDevice first, second;
    FakeStandard standard;
    {
        TestRun run(standard);
        run.Attach(&first);
        run.Attach(&first);
        EXPECT_EQ(first.Calls(), (std::vector<std::string>{"subscribe e8", "subscribe e10"}));
        first.Raise(DevEvent::Disconnected);
        Drain();
        EXPECT_EQ(run.State(), TestState::idle);

        ASSERT_TRUE(run.Start(first, {}));
        first.Feed(2);
        run.Stop();
        ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::done; }));
        EXPECT_EQ(run.Result()->verdicts.at(0).text, L"2");
        first.Raise(DevEvent::ReadingStopped);
        Drain();
        EXPECT_EQ(run.State(), TestState::done);

        ASSERT_TRUE(run.Start(first, {}));
        first.Raise(DevEvent::Disconnected);
        ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::failed; }));
        EXPECT_EQ(run.FailureText(), L"设备【stub】连接已断开!");
        EXPECT_EQ(count(first, "subscribe e8") + count(first, "subscribe e10"), 2);
        EXPECT_EQ(count(first, "unsubscribe e8") + count(first, "unsubscribe e10"), 0);

        ASSERT_TRUE(run.Start(first, {}));
        run.Attach(&second);
        EXPECT_EQ(run.State(), TestState::cancelled);
        EXPECT_EQ(count(first, "unsubscribe e8"), 1);
        EXPECT_EQ(count(first, "unsubscribe e10"), 1);
        EXPECT_EQ(second.Calls(), (std::vector<std::string>{"subscribe e8", "subscribe e10"}));
        first.Raise(DevEvent::Disconnected);
        Drain();
        EXPECT_EQ(run.State(), TestState::cancelled);

        // A run on another device than the attached one hears its own, and the attached one's loss is not
        // its loss.
        ASSERT_TRUE(run.Start(first, {}));
        second.Raise(DevEvent::Disconnected);
        Drain();
        EXPECT_EQ(run.State(), TestState::running);
        first.Raise(DevEvent::Disconnected);
        ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::failed; }));
    }
    EXPECT_EQ(count(second, "unsubscribe e8"), 1);
    EXPECT_EQ(count(second, "unsubscribe e10"), 1);
    second.Raise(DevEvent::Disconnected); // a late event finds nobody
}

// A loss of the attached device heard while no run is active ends no run, and the run tells it once, as the
// standard's rule counts it, to a test whose own state outlives its runs; a loss the active run hears fails
// the run alone, and another device's loss is not told.
TEST(TestRun, ALossHeardWhileNoRunIsActiveIsToldAsTheRulesAlone)
{
    for (const bool readingStopped : {false, true}) {
        SCOPED_TRACE(readingStopped ? "reading stopped a loss" : "only the disconnection a loss");
        RecordingDevice device, other;
        FakeStandard standard;
        standard.link = {readingStopped, true};
        TestRun run(standard);
        std::vector<std::wstring> told;
        QObject::connect(&run, &TestRun::lostWhileIdle,
                         [&](const std::wstring& text) { told.push_back(text); });
        run.Attach(&device);
        device.Raise(DevEvent::ReadingStopped);
        device.Raise(DevEvent::Disconnected);
        other.Raise(DevEvent::Disconnected);
        Drain();
        EXPECT_EQ(run.State(), TestState::idle);
        EXPECT_EQ(told.size(), readingStopped ? 2u : 1u);
        EXPECT_EQ(told.back(), L"设备【stub】连接已断开!");

        // Neither the run's own loss nor the end of the reading its session's stop of the view causes.
        told.clear();
        device.readingEndsWithView = true;
        ASSERT_TRUE(run.Start(device, {}));
        device.Raise(DevEvent::Disconnected);
        ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::failed; }));
        Drain();
        EXPECT_TRUE(told.empty());
        ASSERT_TRUE(run.Start(device, {}));
        run.Stop();
        ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::done; }));
        Drain();
        EXPECT_TRUE(told.empty());
    }
}

// What a loss does is the standard's rule, with or without an attachment: the end of the reading may be no
// loss, and a disconnection heard while the run starts (the analyser renewing its link as the test connects,
// the link dropped while the settings go out) may be not the run's. Once started, every rule's run fails at
// a disconnection, with the frames recorded before it kept.
TEST(TestRun, TheStandardsLinkRuleSaysWhichLossesEndTheRun)
{
    for (const bool attached : {false, true})
        for (const bool readingStopped : {false, true})
            for (const bool whileStarting : {false, true}) {
                SCOPED_TRACE(std::string(attached ? "attached" : "own listeners") +
                             (readingStopped ? ", reading stopped a loss" : "") +
                             (whileStarting ? ", heard while starting" : ""));
                RecordingDevice device;
                device.renewsLink = true;
                FakeStandard standard;
                standard.link = {readingStopped, whileStarting};
                standard.onApply = [](IDevice& d) {
                    static_cast<RecordingDevice&>(d).Raise(DevEvent::Disconnected);
                };
                TestRun run(standard);
                if (attached)
                    run.Attach(&device);
                ASSERT_TRUE(run.Start(device, {}));
                Drain();
                if (whileStarting) {
                    EXPECT_EQ(run.State(), TestState::failed);
                    EXPECT_EQ(run.FailureText(), L"设备【stub】连接已断开!");
                    continue;
                }
                ASSERT_EQ(run.State(), TestState::running);
                device.Feed(1);
                device.Raise(DevEvent::ReadingStopped);
                Drain();
                EXPECT_EQ(run.State(), readingStopped ? TestState::failed : TestState::running);
                if (readingStopped) {
                    EXPECT_EQ(run.FailureText(), L"设备【stub】已停止读取数据!");
                    continue;
                }
                device.Raise(DevEvent::Disconnected);
                ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::failed; }));
                EXPECT_EQ(run.FailureText(), L"设备【stub】连接已断开!");
                EXPECT_EQ(run.Recorded().size(), 1u);
            }
}

// The instrument goes away while the run records: the run ends failed with the device's text, the session
// closed, and every frame recorded before stays.
TEST(TestRun, ALinkLostWhileRunningFailsTheRunAndKeepsWhatWasRecorded)
{
    devtest::AnalyserBench<device::QwDevice> bench({"--elements", "4"}, L"analyser", L"QW760");
    ASSERT_TRUE(bench.sim.started());
    ASSERT_TRUE(bench.device.Create(&bench.info));
    FakeStandard standard;
    TestRun run(standard);
    std::atomic<int> sunk{0};
    run.capture().SetSink([&](const QwLiveFrame&) { ++sunk; });
    StateLog log(run);
    ASSERT_TRUE(run.Start(bench.device, {}));
    ASSERT_TRUE(PumpUntil([&] { return run.capture().RecordedCount() >= 3; }));
    const size_t before = run.capture().RecordedCount();

    bench.sim.stop();
    ASSERT_TRUE(PumpUntil([&] { return run.State() == TestState::failed; }, 60s));
    EXPECT_EQ(run.FailureText(), L"设备【analyser】连接已断开!");
    EXPECT_FALSE(run.capture().Running());
    const FrameList recorded = run.Recorded();
    EXPECT_GE(recorded.size(), before);
    EXPECT_EQ(recorded.size(), static_cast<size_t>(sunk.load()));
    for (const auto& frame : recorded)
        EXPECT_TRUE(frame);
    EXPECT_EQ(run.Result(), nullptr);
    EXPECT_EQ(log.states, (std::vector<TestState>{TestState::leadIn, TestState::running, TestState::failed}));
    bench.device.Close(true);
}

// The stored tests' browser over a folder index: its rows and columns, a delete that asks first, a file
// the system will not delete keeping its row, and the two ways to load a test.
// A window that ends the run on hearing it stop (its fetch refused at once, the user's cancel) has the last
// word: the stop goes on neither to an evaluation nor to the live result.
TEST(TestRun, AnEndRaisedWhileStoppingIsNotTurnedIntoAResult)
{
    struct Case {
        bool fails, live;
        TestState state;
    };
    for (const Case& c : {Case{true, false, TestState::failed}, Case{false, false, TestState::cancelled},
                          Case{true, true, TestState::failed}, Case{false, true, TestState::cancelled}}) {
        SCOPED_TRACE(std::string(c.fails ? "fail" : "cancel") + (c.live ? " live" : ""));
        RecordingDevice device;
        FakeStandard standard;
        standard.live = std::make_shared<testkit::TestResult>();
        TestRun run(standard);
        run.SetPolicy({.evaluatesLive = c.live});
        StateLog log(run);
        QObject::connect(&run, &TestRun::stateChanged, [&](TestState s) {
            if (s != TestState::stopping)
                return;
            if (c.fails)
                run.Fail(L"x");
            else
                run.Cancel();
        });
        ASSERT_TRUE(run.Start(device, {}));
        device.Feed(2);
        run.Stop();
        Drain();
        EXPECT_EQ(run.State(), c.state);
        EXPECT_EQ(log.states.back(), c.state);
        EXPECT_EQ(run.FailureText(), c.fails ? L"x" : L"");
        EXPECT_EQ(run.Result(), nullptr);
        EXPECT_EQ(standard.evaluations, 0);
        EXPECT_EQ(run.Recorded().size(), 2u);
    }
}

TEST(TestFileBrowser, ListsTheFolderAndDeletesOnlyWhatTheUserConfirms)
{
    namespace wm = compat::winmsg;
    const std::string folder = support::NewTempFolder("testkit-browser");
    for (const char* name : {"b.tst", "a.tst"})
        std::ofstream(folder + name) << "x";
    testkit::TestFolderIndex index{testkit::TestStore(
        {0x4948, 8, ".tst", [](std::span<const uint8_t>) { return std::optional<uint64_t>(0); }})};
    ASSERT_EQ(index.Rescan(folder), 2);
    std::vector<std::string> loaded;
    testkit::TestFileBrowser browser(
        index,
        {{QStringLiteral("状态"), 10,
          [](const testkit::TestFolderIndex::Entry& e) {
              return e.status == testkit::StoreStatus::ok ? QStringLiteral("完好") : QStringLiteral("损坏");
          }}},
        L"测试数据 (*.tst)", [&](const std::string& path) { loaded.push_back(path); });
    browser.resize(700, 300);
    browser.show();
    QCoreApplication::processEvents();
    auto* report = browser.Report();
    ASSERT_EQ(report->GetRecordCount(), 2);
    ASSERT_EQ(report->columnCount(), 3);
    EXPECT_EQ(report->headerItem()->text(1), QStringLiteral("状态"));
    EXPECT_EQ(report->topLevelItem(0)->text(0), QStringLiteral("a.tst"));
    EXPECT_EQ(report->topLevelItem(0)->text(1), QStringLiteral("损坏"));
    EXPECT_EQ(report->topLevelItem(0)->text(2), QStringLiteral("删除  分析"));
    browser.grab().save(QStringLiteral(TESTKIT_SHOTS "/testkit-browser.png"));

    std::vector<std::wstring> asked;
    int answer = wm::IDCANCEL;
    const wm::Asker previous = wm::SetAsker([&](const wm::Question& q) {
        asked.push_back(q.caption + L": " + q.text);
        return answer;
    });
    browser.Delete(0);
    EXPECT_EQ(asked, std::vector<std::wstring>{L"删除: 确定删除该测试文件？"});
    EXPECT_TRUE(std::filesystem::exists(folder + "a.tst"));
    answer = wm::IDOK;
    browser.Delete(0);
    EXPECT_FALSE(std::filesystem::exists(folder + "a.tst"));
    EXPECT_EQ(report->GetRecordCount(), 1);
    // b's file turned into a folder that holds a file: the system refuses, the row stays and says so.
    std::filesystem::remove(folder + "b.tst");
    std::filesystem::create_directory(folder + "b.tst");
    std::ofstream(folder + "b.tst/inside") << "x";
    asked.clear();
    browser.Delete(1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], L"删除: 删除测试文件失败，文件仍保留在测试目录中！");
    EXPECT_EQ(report->GetRecordCount(), 1);
    wm::SetAsker(previous);

    browser.Analyse(1);
    EXPECT_EQ(loaded, std::vector<std::string>{folder + "b.tst"});
    std::wstring filter;
    const wm::FileAsker files = wm::SetFileAsker([&](const wm::FileQuestion& q) {
        filter = q.filter;
        return std::vector<std::wstring>{L"/elsewhere/c.tst"};
    });
    browser.LoadOther();
    wm::SetFileAsker(files);
    EXPECT_EQ(filter, L"测试数据 (*.tst)");
    EXPECT_EQ(loaded.back(), "/elsewhere/c.tst");
    std::filesystem::remove_all(folder);
}

// A test's own look of the browser: its object names, rows left in index order where they are not sorted,
// and every column one even share of the width; the default sorts by the first column after the name and
// gives the links 10 pixels less.
TEST(TestFileBrowser, TakesTheLookOfItsTest)
{
    const std::string folder = support::NewTempFolder("testkit-look");
    for (const char* name : {"a.tst", "b.tst"})
        std::ofstream(folder + name) << "x";
    testkit::TestFolderIndex index{testkit::TestStore(
        {0x4948, 8, ".tst", [](std::span<const uint8_t>) { return std::optional<uint64_t>(0); }})};
    ASSERT_EQ(index.Rescan(folder), 2);
    // The column sorts b before a.
    const std::vector<testkit::TestFileBrowser::Column> columns = {
        {QStringLiteral("次序"), 10, [](const testkit::TestFolderIndex::Entry& e) {
             return e.name == "a.tst" ? QStringLiteral("2") : QStringLiteral("1");
         }}};
    testkit::BrowserLook look;
    look.window = QStringLiteral("7001");
    look.report = QStringLiteral("7002");
    look.button = QStringLiteral("7003");
    look.sorted = false;
    look.initialWidth = 100;
    look.evenShares = true;
    look.fillBackground = true;
    testkit::TestFileBrowser own(index, columns, L"测试数据 (*.tst)", nullptr, nullptr, look);
    testkit::TestFileBrowser standard(index, columns, L"测试数据 (*.tst)", nullptr);
    EXPECT_EQ(own.objectName(), QStringLiteral("7001"));
    EXPECT_EQ(own.Report()->objectName(), QStringLiteral("7002"));
    EXPECT_NE(own.findChild<QWidget*>(QStringLiteral("7003")), nullptr);
    EXPECT_TRUE(own.autoFillBackground());
    EXPECT_EQ(standard.objectName(), QStringLiteral("6041"));
    EXPECT_FALSE(standard.autoFillBackground());
    EXPECT_EQ(own.Report()->columnWidth(2), 100);
    EXPECT_EQ(standard.Report()->columnWidth(2), 150);

    EXPECT_EQ(own.Report()->topLevelItem(0)->text(0), QStringLiteral("a.tst"));
    EXPECT_EQ(standard.Report()->topLevelItem(0)->text(0), QStringLiteral("b.tst"));
    own.resize(600, 300);
    standard.resize(800, 300);
    own.show();
    standard.show();
    QCoreApplication::processEvents();
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(own.Report()->columnWidth(c), 200) << c;
    EXPECT_EQ(standard.Report()->columnWidth(0), 200);
    EXPECT_EQ(standard.Report()->columnWidth(1), 210);
    EXPECT_EQ(standard.Report()->columnWidth(2), 190);
    std::filesystem::remove_all(folder);
}

// The harmonic module on a QW750 device connected to the simulator: frames reach the user-interface thread
// at most once a second and one at a time while another display of the device keeps every update, the
// frequency combo box sets the instrument's IEC form frequency (and a failed set says so), closing a running
// view asks first, a link that ends while running stops the view, and a destroyed view is no longer told of
// the device's events.
#include "app/device/Qw750Device.h"
#include "app/device/tests/AnalyserBench.h"
#include "app/device/tests/DisplayDouble.h"
#include "tests/support/OffscreenQt.h"
#include "views/Overtonelist/CellTable.h"
#include "views/Overtonelist/GraphMgr.h"
#include "views/Overtonelist/HarmContainerView.h"
#include "views/Overtonelist/HarmonicModule.h"
#include "views/Overtonelist/Settings.h"
#include "views/Overtonelist/strategies/GroupLogic.h"
#include "views/Overtonelist/strategies/SubgroupView.h"
#include "views/Overtonelist/tests/Fixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>

using namespace overtonelist;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("OvertonelistLiveTests"));

struct Bench : devtest::AnalyserBench<device::Qw750Device> {
    Bench() : AnalyserBench({"--model", "QW750"}, L"QW750-IP:127.0.0.1", L"QW750") {}
};

// A second display of the same device that counts every update it is given.
class CountingDisplay final : public devtest::DisplayDouble<IQw750Display> {
public:
    int Attach(const void*, IQwInfo*) override { return 1; }
    void Show(IQwInfo*) override {}
    void OnData(const void*, int) override
    {
        {
            std::scoped_lock lock(m_lock);
            ++m_count;
        }
        m_changed.notify_all();
    }
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    int Count()
    {
        std::scoped_lock lock(m_lock);
        return m_count;
    }
    // Waits on this thread, without serving its events, for the count to reach n.
    bool WaitFor(int n, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, [&] { return m_count >= n; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_count = 0;
};

// A view in a window of its own, given the device as the host gives it.
struct View {
    explicit View(IDevice& device)
    {
        host.resize(1000, 600);
        view = new CHarmContainerView;
        view->Create(&host);
        device.AddDisplay(view);
        void* analysis = nullptr;
        if (view->QueryInterface(IID_ANALYSIS, &analysis))
            static_cast<IAnalysis*>(analysis)->SetSource(&device);
    }
    ~View() { view->Release(); }
    CHarmonicModlue& Module() { return view->Module(); }
    CellTable* Subgroups()
    {
        auto group = std::static_pointer_cast<GroupLogic>(view->Graphs()->GroupOf(0));
        return std::static_pointer_cast<INormalDispLogic>(group->Display()->Logic())->Model();
    }
    QWidget host;
    CHarmContainerView* view = nullptr;
};

} // namespace

namespace {

// Updates a second the display got while serving events until it had n more.
double RateOver(CountingDisplay& counter, int n, const std::function<void()>& each = {})
{
    const int start = counter.Count();
    const auto t0 = Clock::now();
    if (!test::PumpUntil(
            [&] {
                if (each)
                    each();
                return counter.Count() >= start + n;
            },
            30s))
        return 0;
    return n / std::chrono::duration<double>(Clock::now() - t0).count();
}

} // namespace

TEST(HarmonicModule, PassesOneFrameASecondWhileTheDevicesOtherDisplaysGetEveryUpdate)
{
    Bench b;
    ASSERT_TRUE(b.Connect());
    ASSERT_EQ(b.device.Controller().SetRate(50), 0);
    CountingDisplay counter;
    View v(b.device);
    b.device.AddDisplay(&counter);
    // What the device delivers at this rate with the view attached but not running (the fetch of an update
    // adds to the 50 ms between polls).
    ASSERT_TRUE(b.device.StartView(L"view", kViewMode, true));
    const double baseline = RateOver(counter, 40);
    std::printf("updates a second without the view running: %.1f\n", baseline);
    ASSERT_GT(baseline, 10.0);

    v.Module().Start();
    ASSERT_TRUE(v.Module().IsRunning());
    ASSERT_TRUE(test::PumpUntil([&] { return v.Module().FramesTaken() >= 1; }, 10s));

    // The user-interface thread busy (not serving events) with a frame in flight: the acquisition thread
    // must not wait for it, the other display gets its updates meanwhile.
    // Three seconds' worth of updates, the next frame due within the first.
    const int before = counter.Count();
    const int due = static_cast<int>(3 * baseline);
    EXPECT_TRUE(counter.WaitFor(before + due, 3600ms)) << "got " << counter.Count() - before << " of " << due;

    // Serving events again: frames reach the view at most once a second and one at a time, the other
    // display keeps its rate. The first take may have waited for the busy thread: spacing counts from it.
    std::vector<Clock::time_point> takes;
    int seen = v.Module().FramesTaken();
    const auto t0 = Clock::now();
    const double rate = RateOver(counter, 80, [&] {
        if (v.Module().FramesTaken() != seen) {
            EXPECT_EQ(v.Module().FramesTaken(), seen + 1);
            seen = v.Module().FramesTaken();
            takes.push_back(Clock::now());
        }
    });
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("updates a second with the view running: %.1f; frames taken %zu in %.1f s\n", rate,
                takes.size(), seconds);
    // A view that held the acquisition thread would cost whole updates; a loaded machine's jitter costs a
    // few per cent.
    EXPECT_GE(rate, 0.8 * baseline);
    EXPECT_GE(takes.size(), 2u);
    EXPECT_LE(static_cast<double>(takes.size()), seconds + 2.0); // the delayed take, then one a second
    for (std::size_t k = 2; k < takes.size(); ++k)
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(takes[k] - takes[k - 1]).count(),
                  950);
    v.Module().Close();
    b.device.Close(true);
}

TEST(HarmonicModule, TheFrequencyComboBoxSetsTheInstrumentsIecFormFrequency)
{
    Bench b;
    ASSERT_TRUE(b.Connect());
    View v(b.device);
    auto ribbon = test::LoadRibbon();
    ASSERT_TRUE(ribbon);
    test::Callbacks callbacks(*ribbon);
    QComboBox* frequency = callbacks.Combo(102);
    ASSERT_TRUE(frequency);
    frequency->setCurrentIndex(1);
    v.Module().OnToolbarCommand(102, &callbacks);
    EXPECT_EQ(v.view->Settings().iecFrequency, 1);
    EXPECT_EQ(b.Ask(":HARMonics:IEC:FORM:FREQuency?"), "60HZ");
    // The refresh of all views rewrites the interharmonic centre frequencies.
    EXPECT_TRUE(test::PumpUntil([&] { return v.Subgroups()->Cell(1, 7) == QStringLiteral("90"); }, 5s));
    EXPECT_EQ(v.Subgroups()->Cell(0, 7), QStringLiteral("30"));
    EXPECT_EQ(v.Subgroups()->Cell(2, 7), QStringLiteral("150"));
    EXPECT_TRUE(b.Boxes().empty());
    b.device.Close(true);
}

TEST(HarmonicModule, AFailedFrequencySetSaysSoAndTheComboBoxReturns)
{
    Bench b;
    ASSERT_TRUE(b.Connect());
    View v(b.device);
    auto ribbon = test::LoadRibbon();
    ASSERT_TRUE(ribbon);
    test::Callbacks callbacks(*ribbon);
    QComboBox* frequency = callbacks.Combo(102);
    ASSERT_TRUE(frequency);
    // The instrument takes the setting but never answers its query.
    b.Tell(":SIMulator:FAULt kind=silent,target=setting,count=0");
    frequency->setCurrentIndex(1);
    v.Module().OnToolbarCommand(102, &callbacks);
    EXPECT_EQ(v.view->Settings().iecFrequency, 0);
    EXPECT_EQ(frequency->currentIndex(), 0);
    EXPECT_TRUE(test::PumpUntil(
        [&] {
            const auto boxes = b.Boxes();
            return std::find(boxes.begin(), boxes.end(), L"设置频率失败!") != boxes.end();
        },
        5s));
    b.device.Close(true);
}

TEST(CanClose, ARunningViewAsksAndCancelKeepsItRunning)
{
    Bench b;
    ASSERT_TRUE(b.Connect());
    View v(b.device);
    std::vector<std::wstring> asked;
    int answer = compat::winmsg::IDCANCEL;
    compat::winmsg::SetAsker([&](const compat::winmsg::Question& q) {
        asked.push_back(q.text);
        return answer;
    });
    v.Module().Start();
    ASSERT_TRUE(v.Module().IsRunning());
    EXPECT_EQ(v.view->CanClose(0, 0), 2);
    EXPECT_TRUE(v.Module().IsRunning());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], L"IEC谐波视图正在运行，确定关闭?");
    answer = compat::winmsg::IDOK;
    EXPECT_EQ(v.view->CanClose(0, 0), 1);
    EXPECT_FALSE(v.Module().IsRunning());
    // Forced, a running view closes without asking.
    v.Module().Start();
    ASSERT_TRUE(v.Module().IsRunning());
    EXPECT_EQ(v.view->CanClose(1, 0), 1);
    EXPECT_FALSE(v.Module().IsRunning());
    EXPECT_EQ(asked.size(), 2u);
    b.device.Close(true);
}

TEST(HarmonicModule, ADestroyedViewIsNoLongerToldOfTheDevicesEvents)
{
    Bench b;
    ASSERT_TRUE(b.Connect());
    {
        auto* view = new CHarmContainerView;
        view->Module().SetSource(&b.device);
        view->Release();
    }
    // Its listeners gone, the disconnect and the connect reach nobody (a kept listener would reach the
    // destroyed module).
    b.device.Disconnect(L"view");
    ASSERT_TRUE(b.device.Connect(L"view"));
    // A running view destroyed (as the host discards a frame it closed): the device goes on reading for its
    // other displays and never calls the view's again.
    CountingDisplay counter;
    b.device.AddDisplay(&counter);
    {
        View v(b.device);
        v.Module().Start();
        ASSERT_TRUE(v.Module().IsRunning());
        ASSERT_TRUE(test::PumpUntil([&] { return v.Module().FramesTaken() >= 1; }, 10s));
    }
    const int after = counter.Count();
    EXPECT_TRUE(test::PumpUntil([&] { return counter.Count() >= after + 5; }, 10s))
        << "before " << after << " now " << counter.Count() << " state " << b.device.GetState();
    b.device.Close(true);
}

TEST(HarmonicModule, ALinkEndedWhileRunningStopsTheViewAndItsFramesStayOut)
{
    Bench b;
    ASSERT_TRUE(b.Connect());
    View v(b.device);
    v.Module().Start();
    ASSERT_TRUE(v.Module().IsRunning());
    ASSERT_TRUE(test::PumpUntil([&] { return v.Module().FramesTaken() >= 1; }, 10s));
    // The device ends its link for every requester (as its own disconnect command does).
    ASSERT_TRUE(b.device.Disconnect(L"ForceConnect"));
    ASSERT_TRUE(test::PumpUntil([&] { return !v.Module().IsRunning(); }, 10s));
    // The ribbon offers the start again, and nothing the device still sends reaches the view.
    auto ribbon = test::LoadRibbon();
    ASSERT_TRUE(ribbon);
    test::Callbacks callbacks(*ribbon);
    shell::CommandUpdate start;
    start.id = 7001;
    v.Module().OnToolbarUpdate(&start, &callbacks);
    EXPECT_TRUE(start.enabled);
    shell::CommandUpdate stop;
    stop.id = 7002;
    v.Module().OnToolbarUpdate(&stop, &callbacks);
    EXPECT_FALSE(stop.enabled);
    const int taken = v.Module().FramesTaken();
    QCoreApplication::processEvents();
    EXPECT_EQ(v.Module().FramesTaken(), taken);
    b.device.Close(true);
}

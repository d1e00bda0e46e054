// The waveform view on a QW750 device connected to the simulator, offscreen: after 开始 the display draws
// U1 and I1 as the simulated signal, on the instrument's scale; at ten updates a second it redraws about
// once a second; the power channels follow the channel pane.
#include "app/device/PMDevice.h"
#include "app/device/Qw750Device.h"
#include "app/device/tests/AnalyserBench.h"
#include "app/shell/sdk/CommandUpdate.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/PumpUntil.h"
#include "chart/ILabelManager.h"
#include "views/Tracepane/WaveformCtrlView.h"
#include "views/Tracepane/WaveformInvokeView.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <atomic>
#include <functional>
#include <memory>
#include <numbers>

using namespace tracepane;
using namespace std::chrono_literals;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("TracepaneViewTests"));

struct Bench : devtest::AnalyserBench<device::Qw750Device> {
    Bench() : AnalyserBench({"--model", "QW750"}, L"QW750-IP:127.0.0.1", L"QW750") {}
};

using support::PumpUntil;

// The view's panes in a window of their own, given the device as the host gives it.
struct View {
    explicit View(IDevice& device) : ctrl(&pane)
    {
        pane.resize(1000, 700);
        pane.SetControlPane(&ctrl);
        pane.show();
        device.AddDisplay(static_cast<IAnalysis*>(&pane));
        pane.SetSource(&device);
    }
    void Command(int id) { pane.OnCommand(id, nullptr, nullptr); }
    CWaveformInvokeView pane;
    WaveformCtrlView ctrl;
};

// A display that only counts the frames it is given.
struct FrameCounter final : IQw750Display {
    bool QueryInterface(int id, void** out) override
    {
        void* part = id == IID_DISPLAY ? static_cast<IQw750Display*>(this) : nullptr;
        if (out)
            *out = part;
        return part != nullptr;
    }
    int Attach(const void*, IQwInfo*) override { return 1; }
    void Show(IQwInfo*) override {}
    void OnData(const void*, int) override { ++frames; }
    void Hide() override {}
    int OnKey(int) override { return 1; }
    void OnChange(int, void*) override {}
    std::atomic<int> frames{0};
};

// The simulated QW750's element 1 as its maker states it: 230 V and 5 A rms at 50 Hz, the current 20°
// behind, with these harmonics (order, percent of the fundamental, phase offset in degrees) and a small
// DC part. Its updates follow one another a whole number of periods apart, so each starts at t = 0.
double Signal(bool current, double t)
{
    struct Share {
        int order;
        double percent, offset;
    };
    static const Share voltage[] = {{1, 100, 0},  {3, 1.5, 10}, {5, 3.0, -30},
                                    {7, 1.0, 45}, {11, 0.5, 0}, {13, 0.3, 20}};
    static const Share amps[] = {{1, 100, 0}, {3, 15, 30},    {5, 9, -60},  {7, 5, 80},
                                 {9, 2, 0},   {11, 2.5, -20}, {13, 1.5, 40}};
    const double deg = std::numbers::pi / 180;
    double v = current ? 0.01 : 0.05;
    const double rms = current ? 5.0 : 230.0, phase = current ? -20.0 : 0.0;
    for (const Share& s : current ? std::span<const Share>(amps) : std::span<const Share>(voltage))
        v += std::sqrt(2.0) * rms * s.percent / 100 *
             std::sin(2 * std::numbers::pi * 50 * s.order * t + (s.order * phase + s.offset) * deg);
    return v;
}

// The channel of U1 (kind 0) or I1 (kind 1) in screen 0's row.
int ChannelOf(chart::IWaveRow* row, const wchar_t* name)
{
    for (int index = 0; index < row->GetChannelCount(); ++index) {
        const int id = row->GetChannelId(index);
        wchar_t text[32] = {};
        row->GetChannelName(id, text, 32);
        if (std::wstring(text) == name)
            return id;
    }
    return -1;
}

} // namespace

TEST(WaveformView, DrawsTheSimulatedSignalOnTheInstrumentsScale)
{
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    // The instrument's vertical zoom 2 and position 25 % for U1.
    ASSERT_EQ(bench.Tell(":DISPlay:WAVE:VZOOM:U1 2"), 0);
    ASSERT_EQ(bench.Tell(":DISPlay:WAVE:POSition:U1 25"), 0);
    View v(bench.device);
    v.Command(CWaveformInvokeView::kStart);
    ASSERT_TRUE(v.pane.IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return v.pane.Display().Redraws() >= 2; })) << "nothing drawn";
    // The view set the instrument's time window to the whole update (auto time window off); the frames
    // made after it show that window.
    const std::string rate = bench.Ask(":RATE?"); // "500MS", "1S"
    const bool inMs = rate.find("MS") != std::string::npos;
    const std::string interval = std::to_string(std::lround(std::stod(rate) * (inMs ? 1 : 1000)));
    ASSERT_TRUE(PumpUntil([&] { return bench.Ask(":DISPlay:WAVE:TIME:END?") == interval; }));
    chart::IWaveRow* row = v.pane.Display().Row(0);
    ASSERT_NE(row, nullptr);
    const int u = ChannelOf(row, L"U1"), i = ChannelOf(row, L"I1");
    ASSERT_GE(u, 0);
    ASSERT_GE(i, 0);
    // Every drawn sample is the signal at its own instant: the 1024 samples spread over the instrument's
    // window [start, start + length) of each update. First the window the view set, then one set at the
    // instrument's own keys.
    const auto samplesFollow = [&](double start, double length) {
        const long seen = v.pane.Display().Redraws();
        ASSERT_TRUE(PumpUntil([&] { return v.pane.Display().Redraws() >= seen + 2; }));
        ASSERT_EQ(row->GetSampleCount(u), 1024);
        for (int k = 0; k < 1024; k += 37)
            for (const auto& [id, current] : {std::pair{u, false}, std::pair{i, true}}) {
                double x = 0, y = 0;
                ASSERT_NE(row->GetSample(id, static_cast<unsigned>(k), &x, &y), 0);
                EXPECT_NEAR(y, Signal(current, start + k * length / 1024), current ? 1e-4 : 1e-3)
                    << "window " << start << " + " << length << " s, sample " << k;
            }
    };
    samplesFollow(std::stod(bench.Ask(":DISPlay:WAVE:TIME:STARt?")) / 1000, std::stod(interval) / 1000);
    ASSERT_EQ(bench.Tell(":DISPlay:WAVE:TIME:STARt 3"), 0);
    ASSERT_EQ(bench.Tell(":DISPlay:WAVE:TIME:END 40"), 0);
    samplesFollow(0.003, 0.040);
    // The scale: the full scale F (the voltage range times the crest factor) over the zoom, shifted down
    // by the position: F/4 ... -3F/4.
    const double range =
        std::stod(bench.Ask(":INPut:VOLTage:RANGe:ELEMent1?")) * std::stod(bench.Ask(":INPut:CFACtor?"));
    double lo = 0, hi = 0;
    row->GetChannelRange(u, &lo, &hi);
    EXPECT_NEAR(hi, range / 4, 1e-3 * range);
    EXPECT_NEAR(lo, -3 * range / 4, 1e-3 * range);
    EXPECT_EQ(bench.Boxes().size(), 0u);
}

TEST(WaveformView, TenUpdatesASecondRedrawAboutOnceASecond)
{
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    ASSERT_EQ(bench.Tell(":RATE 100MS"), 0);
    View v(bench.device);
    v.Command(CWaveformInvokeView::kStart);
    ASSERT_TRUE(PumpUntil([&] { return v.pane.Display().Redraws() >= 1; }));
    ASSERT_EQ(v.pane.UpdateInterval(), 100u);
    const long first = v.pane.Display().Redraws();
    const auto until = std::chrono::steady_clock::now() + 3s;
    PumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, 10s);
    const long redraws = v.pane.Display().Redraws() - first;
    EXPECT_GE(redraws, 2);
    EXPECT_LE(redraws, 4);
    v.Command(CWaveformInvokeView::kStop);
    EXPECT_FALSE(v.pane.IsRunning());
}

TEST(WaveformView, ChannelPaneShowsHidesAndAssignsScreens)
{
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    View v(bench.device);
    ASSERT_TRUE(PumpUntil([&] { return v.ctrl.RowOf(4, 6, 1) >= 0; })) << "no rows for the seven elements";
    // Four screens, every power channel shown, then the automatic assignment deals them out in turn.
    v.pane.ChooseScreens(3);
    EXPECT_EQ(v.ctrl.ScreenList(v.ctrl.RowOf(4, 0, 0))->count(), 4);
    v.ctrl.Check(0, true); // the 功率卡 group
    v.pane.AssignScreens();
    auto& power = v.pane.Layout().power;
    EXPECT_EQ(power[0][0].screen, 0);
    EXPECT_EQ(power[0][1].screen, 1);
    EXPECT_EQ(power[2][0].screen, 0); // the fifth channel
    EXPECT_EQ(power[3][1].screen, 3);
    // Down to two screens: the channels of screens 3 and 4 go back to the first.
    v.pane.ChooseScreens(1);
    EXPECT_EQ(power[0][1].screen, 1);
    EXPECT_EQ(power[1][0].screen, 0);
    EXPECT_EQ(power[1][1].screen, 0);
    EXPECT_EQ(v.ctrl.ScreenList(v.ctrl.RowOf(4, 1, 1))->currentIndex(), 0);
    // Clearing the group hides every power channel.
    v.ctrl.Check(0, false);
    for (const auto& element : power)
        for (const auto& c : element)
            EXPECT_FALSE(c.shown);
}

TEST(WaveformView, AClosedViewGetsNoFramesWhileTheDeviceReadsOn)
{
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    auto v = std::make_unique<View>(bench.device);
    v->Command(CWaveformInvokeView::kStart);
    ASSERT_TRUE(PumpUntil([&] { return v->pane.Display().Redraws() >= 1; }));
    // Another view keeps the device reading; the waveform view goes without stopping it.
    ASSERT_TRUE(bench.device.StartView(L"数值视图", 0, true));
    v.reset();
    // Frames go on to the device's displays (the other view's stand-in counts them): none of them may
    // reach the view that went.
    FrameCounter other;
    bench.device.AddDisplay(&other);
    ASSERT_TRUE(PumpUntil([&] { return other.frames >= 3; }));
    bench.device.RemoveDisplay(&other);
}

TEST(WaveformView, TriggerLevelStopsAtItsEndsAndTheTimeOptionsExcludeEachOther)
{
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    View v(bench.device);
    // The level goes to the instrument in percent of its range and is kept as the instrument reads it back.
    for (const auto& [asked, kept] : {std::pair{150, 100}, std::pair{-5, 0}, std::pair{37, 37}}) {
        v.pane.SetTriggerLevel(asked);
        EXPECT_EQ(v.pane.TriggerLevel(), kept) << asked;
        EXPECT_NEAR(std::stod(bench.Ask(":DISPlay:WAVE:TRIGger:LEVel?")), kept / 100.0, 1e-6) << asked;
    }
    EXPECT_EQ(bench.Boxes().size(), 0u) << "a level the instrument took was reported as failed";
    const auto state = [&](int id) {
        shell::CommandUpdate u;
        u.id = id;
        v.pane.OnUpdate(&u, nullptr);
        return u;
    };
    // Auto time range is on at first: the time window cannot follow the chart, and switching it on is
    // refused; with the range off, the window may follow and then the range cannot be switched back.
    EXPECT_FALSE(state(CWaveformInvokeView::kAutoWindow).enabled);
    EXPECT_TRUE(state(CWaveformInvokeView::kAutoTime).enabled);
    v.Command(CWaveformInvokeView::kAutoTime);
    EXPECT_TRUE(state(CWaveformInvokeView::kAutoWindow).enabled);
    v.Command(CWaveformInvokeView::kAutoWindow);
    EXPECT_EQ(state(CWaveformInvokeView::kAutoWindow).checked, 1);
    EXPECT_FALSE(state(CWaveformInvokeView::kAutoTime).enabled);
}

TEST(WaveformView, AQw45ListsNoElementTwoAndDrawsItsWaves)
{
    devtest::AnalyserBench<PMDevice> bench({"--model", "QW45"}, L"QW45-IP:127.0.0.1", L"QW45");
    ASSERT_TRUE(bench.Connect());
    View v(bench.device);
    ASSERT_TRUE(v.pane.IsPowerMeter());
    EXPECT_GE(v.ctrl.RowOf(4, 0, 0), 0);
    EXPECT_EQ(v.ctrl.RowOf(4, 1, 0), -1) << "element 2 listed";
    const int u3 = v.ctrl.RowOf(4, 2, 0);
    ASSERT_GE(u3, 0);
    v.ctrl.Check(u3, true);
    EXPECT_TRUE(v.pane.Layout().power[2][0].shown);
    v.Command(CWaveformInvokeView::kStart);
    ASSERT_TRUE(v.pane.IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return v.pane.Display().Redraws() >= 1; })) << "nothing drawn";
    chart::IWaveRow* row = v.pane.Display().Row(0);
    const int id = ChannelOf(row, L"U3");
    ASSERT_GE(id, 0);
    EXPECT_EQ(row->GetSampleCount(id), 1024);
    EXPECT_EQ(ChannelOf(row, L"U2"), -1);
    v.Command(CWaveformInvokeView::kStop);
}

TEST(WaveformView, LabelsWordADotByItsScreensChannelAndTheCursorsByTheirDistance)
{
    // U1 and Speed1 on screen 0, I1 on screen 1: each screen numbers its channels from 0 on its own.
    WaveformLayout layout;
    layout.available = [](int element) { return element == 0; };
    layout.motorCards = 1;
    layout.autoAmplitude = true;
    layout.power[0][0] = {true, 0, 0x0000FF, -1};
    layout.power[0][1] = {true, 1, 0x00C0FF, -1};
    layout.motor[0][0] = {true, 0, 0xE5F9FF, -1};
    CWaveformDisplay display(layout);
    QWidget parent;
    parent.resize(600, 400);
    ASSERT_TRUE(display.Create(&parent));
    display.SetScreenCount(2);
    display.Refresh(false, false);
    const int u1 = ChannelOf(display.Row(0), L"U1");
    const int i1 = ChannelOf(display.Row(1), L"I1");
    const int speed = ChannelOf(display.Row(0), L"Speed1");
    ASSERT_GE(u1, 0);
    ASSERT_GE(i1, 0);
    ASSERT_GE(speed, 0);
    ASSERT_NE(display.Row(0)->GetLabelManager(), nullptr);

    struct Case {
        int screen, channel;
        double x, y;
        const wchar_t* xText;
        const wchar_t* yText;
    };
    const Case cases[] = {
        {0, u1, 0.0125, 311.1, L"x = 12.50ms", L"y = 311.10V"},
        {1, i1, 0.3, 0.05, L"x = 0.30s", L"y = 50.00mA"},
        {1, i1, 0.00002, -1234.5, L"x = 20.00us", L"y = -1.23kA"},
        {0, speed, 0.2, 1500, L"x = 0.20s", L"y = 1500.00rpm"},
        {0, 99, 0.2, 1, L"x = 0.20s", L"y = "}, // no such channel on the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << " " << c.channel << " " << c.y);
        chart::LabelValues values;
        values.dot.channel = c.channel;
        values.dot.x = c.x;
        values.dot.y = c.y;
        chart::LabelText text;
        display.LabelText(c.screen, chart::LABEL_DOT, values, &text);
        EXPECT_EQ(text.lineCount, 2);
        EXPECT_EQ(std::wstring(text.lines[0]), c.xText);
        EXPECT_EQ(std::wstring(text.lines[1]), c.yText);
    }
    chart::LabelValues range;
    range.range.first = 0.00002;
    range.range.second = 0.00005;
    chart::LabelText text;
    display.LabelText(0, chart::LABEL_RANGE, range, &text);
    ASSERT_EQ(text.lineCount, 3);
    EXPECT_EQ(std::wstring(text.lines[0]), L"左:20.00us");
    EXPECT_EQ(std::wstring(text.lines[1]), L"右:50.00us");
    EXPECT_EQ(std::wstring(text.lines[2]), L"距离:30.00us");
}

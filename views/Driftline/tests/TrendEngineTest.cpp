// The trend engine on real charts (offscreen), fed the data family's frame fixtures.
#include "views/Driftline/TrendEngine.h"

#include "base/ProgramFolder.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "data/tests/FakeQwInfo.h"
#include "data/Qw75ItemValue.h"
#include "data/tests/FrameFixture.h"
#include "data/tests/FrameRun.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>
#include <sys/stat.h>

namespace {

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[24] = "DriftlineEngineTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};
[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new QtEnvironment);

class TrendEngine : public testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir(Utility::GetConfigFolder().c_str(), 0755);
        path = Utility::JoinPath(Utility::GetConfigFolder(),
                                 testing::UnitTest::GetInstance()->current_test_info()->name());
        for (auto& p : panes)
            p = std::make_unique<QWidget>();
    }
    std::unique_ptr<trend::CQwSubdisplay> Make(unsigned rateMs = 1000)
    {
        auto e = std::make_unique<trend::CQwSubdisplay>(path);
        e->AttachInfo(&info);
        e->BuildScreens([this](int n) { return panes[n].get(); }, [rateMs] { return rateMs; });
        return e;
    }
    void Feed(trend::CQwSubdisplay& e, const std::string& fixture)
    {
        const auto frame = data::test::LoadFrame(fixture);
        e.CopyFrame(frame.data(), static_cast<int>(frame.size()));
        e.ProcessFrame();
    }
    int ChannelCount(trend::CQwSubdisplay& e, int screen) { return e.Row(screen)->GetChannelCount(); }

    std::string path;
    data::test::FakeQwInfo info{7};
    std::array<std::unique_ptr<QWidget>, 4> panes;
};

TEST_F(TrendEngine, FirstStartShowsOneEmptyScreenOf150Seconds)
{
    auto e = Make();
    EXPECT_EQ(e->ScreenCount(), 1);
    ASSERT_NE(e->Chart(0), nullptr);
    EXPECT_EQ(e->Chart(1), nullptr);
    double lo = -1, hi = -1;
    e->Chart(0)->GetXRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 150);
    EXPECT_EQ(ChannelCount(*e, 0), 0);
}

TEST_F(TrendEngine, SwitchingOnGivesACaptionedTraceThatFollowsTheFrames)
{
    auto e = Make();
    e->ChangeSetting(0, trend::kEnabled, 1);
    EXPECT_EQ(e->Caption(0), L"T1 Urms1 --- ---");
    Feed(*e, "normal");
    // Element 1's Urms in the fixture is 229.87654 V; one value seen is both bounds.
    EXPECT_EQ(e->Caption(0), L"T1 Urms1 229.8765V 229.8765V");
    const int id = e->Settings().traces[0].traceId;
    double lo = 0, hi = 0;
    e->Row(0)->GetChannelRange(id, &lo, &hi);
    EXPECT_DOUBLE_EQ(lo, 229.87654 - 1);
    EXPECT_DOUBLE_EQ(hi, 229.87654 + 1);
    Feed(*e, "normal");
    EXPECT_EQ(e->Row(0)->GetSampleCount(id), 2);
    double x = 0, y = 0;
    e->Row(0)->GetSample(id, 1, &x, &y);
    EXPECT_DOUBLE_EQ(y, 229.87654);
    EXPECT_DOUBLE_EQ(x, 1.0); // one update interval later
    EXPECT_DOUBLE_EQ(e->ElapsedTime(), 2.0);

    // Off hides the trace and keeps its samples.
    e->ChangeSetting(0, trend::kEnabled, 0);
    EXPECT_EQ(e->Row(0)->GetSampleCount(id), 2);
    EXPECT_EQ(e->Settings().traces[0].traceId, id);
}

// The point mode as the trace looks: "线" (0, the default) joins the samples into one unbroken line, "点" (1)
// leaves a separate dot at each sample. Ten samples 5 s apart on the 150 s window lie some 20 pixels apart.
TEST_F(TrendEngine, PointModeLineJoinsTheSamplesAndPointLeavesADotAtEach)
{
    struct Case {
        int pointMode;
        int runs; // separate runs of red columns across the plot
    };
    for (const Case c : {Case{0, 1}, Case{1, 10}}) {
        SCOPED_TRACE(c.pointMode);
        auto e = Make(5000);
        e->ChangeSetting(0, trend::kShowLabels, 0); // no caption in the trace's colour over the plot
        e->ChangeSetting(0, trend::kPointMode, c.pointMode);
        e->ChangeSetting(0, trend::kEnabled, 1);
        QWidget* window = e->Chart(0)->GetHwnd();
        ASSERT_NE(window, nullptr);
        window->setGeometry(0, 0, 800, 400);
        for (int k = 0; k < 10; ++k)
            Feed(*e, "normal");
        const QImage image = window->grab().toImage();
        // Trend 1's red (0x0000FF) against the black ground and the grey grid.
        auto red = [&](int x, int y) {
            const QColor p = image.pixelColor(x, y);
            return p.red() > 180 && p.green() < 90 && p.blue() < 90;
        };
        std::vector<int> columns;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (red(x, y)) {
                    columns.push_back(x);
                    break;
                }
        ASSERT_FALSE(columns.empty()) << "no trace drawn";
        int runs = 1, widest = 1, width = 1;
        for (std::size_t k = 1; k < columns.size(); ++k) {
            if (columns[k] == columns[k - 1] + 1) {
                widest = std::max(widest, ++width);
            } else {
                ++runs;
                width = 1;
            }
        }
        EXPECT_EQ(runs, c.runs);
        // A line spans the 45 s between first and last sample, a dot is a few pixels wide.
        if (c.pointMode == 0)
            EXPECT_GT(widest, 150);
        else
            EXPECT_LE(widest, 6);
    }
}

TEST_F(TrendEngine, ValuesWithALargePrefixPlotInTheItemsOwnUnit)
{
    // Element 1's WS is 1500000 VAh, shown as 1.5 "M"; element 3's Uac is 12000000 V; element 2's P 1234.5 W.
    struct Case {
        int item;
        int element;
        double value;
    } cases[] = {{67, 0, 1500000.0}, {6, 2, 12000000.0}, {10, 1, 1234.5}};
    auto e = Make();
    for (int k = 0; k < 3; ++k) {
        e->ChangeSetting(k, trend::kItem, cases[k].item);
        e->ChangeSetting(k, trend::kElement, cases[k].element);
        e->ChangeSetting(k, trend::kEnabled, 1);
    }
    Feed(*e, "normal");
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const int id = e->Settings().traces[k].traceId;
        ASSERT_EQ(e->Row(0)->GetSampleCount(id), 1);
        double x = 0, y = 0;
        e->Row(0)->GetSample(id, 0, &x, &y);
        EXPECT_DOUBLE_EQ(y, cases[k].value);
        EXPECT_DOUBLE_EQ(e->Settings().trends[k].largest, cases[k].value);
    }
}

TEST_F(TrendEngine, FourScreensToTwoRedealEveryTraceAsTrendModTwo)
{
    auto e = Make();
    e->ChangeSetting(0, trend::kScreenIndex, 3);
    ASSERT_EQ(e->ScreenCount(), 4);
    for (int t = 0; t < 16; ++t)
        e->ChangeSetting(t, trend::kEnabled, 1);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(ChannelCount(*e, s), 4) << s;
    e->ChangeSetting(0, trend::kScreen, 3); // trend 1 moved by hand
    e->ChangeSetting(0, trend::kScreenIndex, 1);
    ASSERT_EQ(e->ScreenCount(), 2);
    EXPECT_EQ(e->Chart(2), nullptr);
    EXPECT_EQ(ChannelCount(*e, 0), 8);
    EXPECT_EQ(ChannelCount(*e, 1), 8);
    for (int t = 0; t < 16; ++t) {
        EXPECT_EQ(e->Settings().traces[t].screen, t % 2) << t;
        EXPECT_NE(e->Settings().traces[t].traceId, -1) << t;
    }
    EXPECT_EQ(e->Caption(3), L"T4 Imn1 --- ---");
}

TEST_F(TrendEngine, LimitEditsThatWouldCrossAreRefused)
{
    auto e = Make();
    e->ChangeSetting(0, trend::kAutoScale, 0);
    e->ChangeSetting(0, trend::kEnabled, 1);
    EXPECT_EQ(e->Caption(0), L"T1 Urms1 -100.0000V 100.0000V");
    struct Case {
        int code;
        double value;
        double lower, upper;
    } cases[] = {
        {trend::kUpperChecked, -150, -100, 100}, // below the lower limit
        {trend::kLowerChecked, 150, -100, 100},  // above the upper limit
        {trend::kUpperChecked, 3, -100, 3},      {trend::kLowerChecked, 5, -100, 3},
        {trend::kLowerChecked, -2.5, -2.5, 3},
    };
    for (const auto& c : cases) {
        e->ChangeSetting(0, c.code, c.value);
        EXPECT_EQ(e->ReadSetting(0, trend::kLowerChecked), c.lower) << c.value;
        EXPECT_EQ(e->ReadSetting(0, trend::kUpperChecked), c.upper) << c.value;
    }
    EXPECT_EQ(e->Caption(0), L"T1 Urms1 -2.5000V 3.0000V");
}

TEST_F(TrendEngine, SettingsSurviveTheEngine)
{
    {
        auto e = Make();
        e->ChangeSetting(0, trend::kScreenIndex, 2);
        e->ChangeSetting(4, trend::kEnabled, 1);
        e->ChangeSetting(0, trend::kTimeBase, 5);
    }
    auto e = Make();
    EXPECT_EQ(e->ScreenCount(), 3);
    EXPECT_EQ(e->Settings().timeBase, 5);
    EXPECT_EQ(e->Settings().trends[4].enabled, 1);
    EXPECT_EQ(e->Settings().traces[4].screen, 1);
    EXPECT_NE(e->Settings().traces[4].traceId, -1);
    double lo = -1, hi = -1;
    e->Chart(2)->GetXRange(&lo, &hi);
    EXPECT_EQ(hi, 7500);
}

// A run whose Urms1 moves frame by frame, on two screens of 15 s at one frame a second: every sample
// where it belongs, the auto-scaled caption and range from the values seen so far, and each screen's time
// axis paging on when the longest trace on it (not the last one added) outgrows its span.
TEST_F(TrendEngine, AMovingRunPlotsCaptionsScalesAndPagesEachScreenByItsLongestTrace)
{
    const auto normal = data::test::LoadFrame("normal");
    // Where the fixture keeps element 1's Urms (229.87654 V).
    std::size_t urmsAt = 0;
    for (std::size_t k = 0; k + 8 <= normal.size(); ++k) {
        double v = 0;
        std::memcpy(&v, normal.data() + k, 8);
        if (v == 229.87654)
            urmsAt = k;
    }
    ASSERT_NE(urmsAt, 0u);
    auto e = Make();
    e->ChangeSetting(0, trend::kScreenIndex, 1);
    e->ChangeSetting(0, trend::kTimeBase, 0);
    ASSERT_EQ(e->ScreenCount(), 2);
    e->ChangeSetting(0, trend::kEnabled, 1); // T1 Urms1, screen 0
    e->ChangeSetting(1, trend::kItem, 0);    // T2 Urms2 (612.3 V), screen 1, switched on at frame 4
    e->ChangeSetting(1, trend::kElement, 1);
    e->ChangeSetting(2, trend::kItem, 10); // T3 P2 (1234.5 W), screen 0, switched on at frame 10
    e->ChangeSetting(2, trend::kElement, 1);
    struct Step {
        int frame;              // 1-based frame after which the row is checked
        double urms;            // Urms1 of that frame
        const wchar_t* caption; // T1's caption after it
        double lo, hi;          // T1's y range after it
    };
    const Step steps[] = {
        {1, 230.0, L"T1 Urms1 230.0000V 230.0000V", 229.0, 231.0},
        {2, 231.5, L"T1 Urms1 230.0000V 231.5000V", 229.985, 231.515},
        {3, 229.0, L"T1 Urms1 229.0000V 231.5000V", 228.975, 231.525},
        {4, 230.25, L"T1 Urms1 229.0000V 231.5000V", 228.975, 231.525},
        {5, 1500000.0, L"T1 Urms1 229.0000V 1.5000e+06V", -14768.71, 1514997.71},
    };
    std::vector<double> fed;
    for (int frame = 1; frame <= 20; ++frame) {
        SCOPED_TRACE(frame);
        double urms = 240.0 + frame;
        for (const Step& s : steps)
            if (s.frame == frame)
                urms = s.urms;
        if (frame == 4)
            e->ChangeSetting(1, trend::kEnabled, 1);
        if (frame == 10)
            e->ChangeSetting(2, trend::kEnabled, 1);
        auto bytes = normal;
        std::memcpy(bytes.data() + urmsAt, &urms, 8);
        e->CopyFrame(bytes.data(), static_cast<int>(bytes.size()));
        e->ProcessFrame();
        fed.push_back(urms);
        for (const Step& s : steps)
            if (s.frame == frame) {
                EXPECT_EQ(e->Caption(0), s.caption);
                double lo = 0, hi = 0;
                e->Row(0)->GetChannelRange(e->Settings().traces[0].traceId, &lo, &hi);
                EXPECT_NEAR(lo, s.lo, 1e-6);
                EXPECT_NEAR(hi, s.hi, 1e-6);
            }
        // Screen 0 pages once T1's 17 samples span 16 s; screen 1 once T2's do, at frame 20.
        double lo = -1, hi = -1;
        e->Chart(0)->GetXRange(&lo, &hi);
        EXPECT_EQ(hi, frame >= 17 ? 30 : 15);
        e->Chart(1)->GetXRange(&lo, &hi);
        EXPECT_EQ(hi, frame >= 20 ? 30 : 15);
    }
    const auto samples = [&](int trend) {
        std::vector<std::pair<double, double>> out;
        const int id = e->Settings().traces[trend].traceId;
        chart::IWaveRow* row = e->Row(e->Settings().traces[trend].screen);
        for (int k = 0; k < row->GetSampleCount(id); ++k) {
            double x = 0, y = 0;
            row->GetSample(id, static_cast<unsigned>(k), &x, &y);
            out.emplace_back(x, y);
        }
        return out;
    };
    const auto t1 = samples(0), t2 = samples(1), t3 = samples(2);
    ASSERT_EQ(t1.size(), 20u);
    for (std::size_t k = 0; k < t1.size(); ++k)
        EXPECT_EQ(t1[k], std::make_pair(double(k), fed[k])) << k;
    ASSERT_EQ(t2.size(), 17u); // frames 4 to 20
    EXPECT_EQ(t2.front(), std::make_pair(3.0, 612.3));
    EXPECT_EQ(t2.back(), std::make_pair(19.0, 612.3));
    ASSERT_EQ(t3.size(), 11u); // frames 10 to 20
    EXPECT_EQ(t3.front(), std::make_pair(9.0, 1234.5));
    EXPECT_EQ(e->Caption(1), L"T2 Urms2 612.3000V 612.3000V");
    EXPECT_EQ(e->Caption(2), L"T3 P2 1234.5000W 1234.5000W");
    std::wstring unit;
    EXPECT_TRUE(e->FindTraceUnit(e->Settings().traces[2].traceId, 0, unit));
    EXPECT_EQ(unit, L"W");
    EXPECT_EQ(e->Settings().trends[0].largest, 1500000.0);
    EXPECT_EQ(e->Settings().trends[0].smallest, 229.0);

    // 清除 starts every trace anew at 0 s: both screens now page together, after 17 frames.
    e->ChangeSetting(0, trend::kClear, 0);
    for (int frame = 1; frame <= 17; ++frame) {
        SCOPED_TRACE(frame);
        e->CopyFrame(normal.data(), static_cast<int>(normal.size()));
        e->ProcessFrame();
        for (int screen = 0; screen < 2; ++screen) {
            double lo = -1, hi = -1;
            e->Chart(screen)->GetXRange(&lo, &hi);
            EXPECT_EQ(hi, frame >= 17 ? 30 : 15) << screen;
        }
    }
}

TEST_F(TrendEngine, EveryTraceFollowsTheNumericValuesOverARunOfLayouts)
{
    // Sixteen items on elements and wiring groups, each plotted at a frame exactly when the numeric
    // views' item value of a fresh parse of that frame is a number: the run keeps its layout with new
    // values (low signals, over-ranges, an integration no longer valid, λ past its limits), moves a record
    // within a frame of the same size, turns to a harmonic frame and back, and ends on two harmonic frames.
    info.SetWiring({3, 3, 3, 1, 1, 0, 0});
    info.SetRanges(0, 600, 0.05);
    info.SetCommonHarmonic(1, 40, 1);
    struct Trace {
        int row;
        int element;
    };
    const Trace traces[trend::kTrendCount] = {
        {0, 0},  {1, 0}, {10, 0}, {13, 0}, {14, 1}, {0, 7}, {10, 7},  {13, 7},
        {15, 0}, {4, 2}, {61, 0}, {0, 1},  {11, 8}, {1, 2}, {124, 0}, {40, 0},
    };
    auto e = Make();
    for (int t = 0; t < trend::kTrendCount; ++t) {
        e->ChangeSetting(t, trend::kItem, traces[t].row);
        e->ChangeSetting(t, trend::kElement, traces[t].element);
        e->ChangeSetting(t, trend::kOrder, 1);
        e->ChangeSetting(t, trend::kEnabled, 1);
    }
    data::Qw75UpdateData update;
    data::CreateLowSignalTables(update, 7);
    data::BuildSigmaGroups(info, update, 7);
    std::array<std::vector<double>, trend::kTrendCount> expected;
    auto run = data::test::FrameRun();
    run.push_back(data::test::LoadFrame("harmonic"));
    run.push_back(data::test::LoadFrame("harmonic"));
    for (std::size_t n = 0; n < run.size(); ++n) {
        // Trend 9 turns to order 3 between two frames of one layout.
        if (n == 7)
            e->ChangeSetting(8, trend::kOrder, 3);
        e->CopyFrame(run[n].data(), static_cast<int>(run[n].size()));
        e->ProcessFrame();
        data::CQwDataContainer fresh(data::Qw75FrameLimitsFor(info));
        ASSERT_TRUE(fresh.Parse(bytes::Bytes(run[n].data(), run[n].size())));
        data::UpdateLowSignalMasks(fresh, data::Qw75ItemRecord{}, &info, &update);
        for (int t = 0; t < trend::kTrendCount; ++t) {
            const trend::TrendItemRow& row = trend::TrendItemTable()[traces[t].row];
            data::Qw75ItemRecord item;
            item.function = row.function;
            item.index = traces[t].element;
            item.order = row.hasOrder ? e->Settings().trends[t].order : -1;
            const data::Qw75ItemValue v = data::GetQw75ItemValue(item, fresh, &info, update);
            if ((v.status == data::kQw75Value || v.status == data::kQw75OverRange) && std::isfinite(v.value))
                expected[t].push_back(v.value);
        }
    }
    std::size_t plotted = 0, skipped = 0;
    for (int t = 0; t < trend::kTrendCount; ++t) {
        SCOPED_TRACE(t);
        const int id = e->Settings().traces[t].traceId;
        chart::IWaveRow* row = e->Row(e->Settings().traces[t].screen);
        std::vector<double> got;
        for (int k = 0; k < row->GetSampleCount(id); ++k) {
            double x = 0, y = 0;
            row->GetSample(id, static_cast<unsigned>(k), &x, &y);
            got.push_back(y);
        }
        EXPECT_EQ(got, expected[t]);
        plotted += expected[t].size();
        skipped += run.size() - expected[t].size();
    }
    // The run has values to plot and frames where an item has none.
    EXPECT_GT(plotted, 40u);
    EXPECT_GT(skipped, 20u);
}

TEST_F(TrendEngine, AnElementTracedOnAFrameWithoutStatusReadsTheFlagsOfTheLastFrameThatSetThem)
{
    // A frame without status blocks leaves the low-signal flags as the last frame that had them set them,
    // for every element: a trend that turns to another element on such a frame reads that element's flags
    // of the frame before, not those of the last frame it was traced on. Element 4's Urms is low in the
    // "low" frame (0.5 V on 600 V) and not in the normal one; each bare frame has the values of the frame
    // before it, its status blocks renamed to blocks of another kind.
    auto e = Make();
    e->ChangeSetting(0, trend::kEnabled, 1); // Urms1 all along
    e->ChangeSetting(1, trend::kItem, 0);
    e->ChangeSetting(1, trend::kEnabled, 1); // Urms1 or Urms4
    const data::test::Frame normal = data::test::LoadFrame("normal");
    data::test::Frame low = normal;
    data::test::PutDouble(low, data::test::RecordOf(low, data::test::kElement, 3, 3) + 16, 0.5);
    const auto withoutStatus = [](data::test::Frame f) {
        for (size_t at = 4; at + 8 <= f.size();) {
            if (data::test::WordAt(f, at) == 0xABCDABCD) {
                at += 12;
                continue;
            }
            if (data::test::WordAt(f, at) == 1)
                data::test::PutWord(f, at, 7);
            at = data::test::WordAt(f, at + 4);
        }
        return f;
    };
    const data::test::Frame lowBare = withoutStatus(low), normalBare = withoutStatus(normal);
    struct Step {
        const data::test::Frame* frame;
        int element; // trend 2's, set before the frame
        bool plotted;
    };
    const Step steps[] = {
        {&normal, 3, true},     // element 4 not low
        {&low, 0, true},        // element 4 low, while trend 2 is on element 1
        {&lowBare, 3, false},   // element 4 low by the frame before
        {&low, 3, false},       // element 4 low
        {&normal, 0, true},     // element 4 not low, while trend 2 is on element 1
        {&normalBare, 3, true}, // element 4 not low by the frame before
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(&s - steps);
        e->ChangeSetting(1, trend::kElement, s.element);
        const int id = e->Settings().traces[1].traceId;
        chart::IWaveRow* row = e->Row(e->Settings().traces[1].screen);
        const int before = row->GetSampleCount(id);
        e->CopyFrame(s.frame->data(), static_cast<int>(s.frame->size()));
        e->ProcessFrame();
        EXPECT_EQ(row->GetSampleCount(id) - before, s.plotted ? 1 : 0);
    }
}

TEST(TrendTexts, CursorAndNumberTexts)
{
    EXPECT_EQ(trend::CursorLabelText(0.05, 1.5, L"V")[1], L"x = 50.00ms");
    EXPECT_EQ(trend::CursorLabelText(0.05, 1.5, L"V")[0], L"y = 1.5000V");
    EXPECT_EQ(trend::CursorLabelText(2e-8, 0, L"")[1], L"x = 20.00ns");
    EXPECT_EQ(trend::CursorLabelText(1e-12, 0, L"")[1], L"x = 0.00ns");
    EXPECT_EQ(trend::CursorLabelText(12.5, 0, L"")[1], L"x = 12.50s");
    EXPECT_EQ(trend::FormatTrendNumber(-100), L"-100.0000");
    EXPECT_EQ(trend::FormatTrendNumber(1500000), L"1.5000e+06");
}

} // namespace

// The wave panes offscreen: the window loading of the sampled curves (every sample, min/max buckets,
// the envelope beyond 4 s), switching traces and rows, the adjust modes, the chart picture and labels,
// and the samples and interval statistics the view serves from its cache.

#include "tests/support/OffscreenQt.h"
#include "views/kit/testview/WaveCacheFile.h"
#include "views/lvrt/analysis/LvrtDataSet.h"
#include "views/lvrt/testviews/BaseWaveView.h"
#include "views/lvrt/testviews/CurveKinds.h"
#include "views/lvrt/testviews/WaveDataAccess.h"
#include "tests/support/TempFolder.h"

#include "chart/IChartform.h"
#include "chart/IWaveRow.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cwchar>
#include <filesystem>

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("LvrtWavePaneTests"));

constexpr double kDt = 0.0001;        // 10 kHz
constexpr uint32_t kSamples = 120000; // 12 s

double Signal(uint32_t k)
{
    return 325 * std::sin(2 * M_PI * 50 * k * kDt) + 0.001 * k;
}

// A load pane over one cache with twelve seconds of U1 and Udc, both from Signal.
struct Fixture {
    support::TempFolder dir{"lvrt"};
    lvrt::CWaveCacheFile cache;
    std::vector<WaveShowItem> curves;
    lvrt::WaveDataAccess access{cache, curves};

    Fixture()
    {
        const int first[] = {0};
        curves = lvrt::BuildLoadCurves(1, first, 3);
        EXPECT_TRUE(cache.CreateWaveCache(dir.File("w.dat"), 16 * 1024 * 1024));
        std::vector<double> s(kSamples);
        for (uint32_t k = 0; k < kSamples; ++k)
            s[k] = Signal(k);
        for (WaveShowItem& c : curves)
            if (c.name == L"U1" || c.name == L"Udc") {
                uint32_t total = 0;
                EXPECT_TRUE(cache.AppendSamples(&c, s.data(), kSamples, &total));
                c.sampleInterval = kDt;
                c.endTime = kDt * kSamples;
            }
    }
    WaveShowItem& Curve(const std::wstring& name)
    {
        for (WaveShowItem& c : curves)
            if (c.name == name)
                return c;
        return curves.front();
    }
};

TEST(WaveWindow, LoadsEverySampleOrBucketsWithinTheBudget)
{
    Fixture f;
    WaveShowItem& u1 = f.Curve(L"U1");

    // 0.1 s visible: the range widened to 0.2 s holds about 2000 samples, each loaded as it is.
    const int every = lvrt::LoadWindow(u1, 5.0, 5.1, &f.access);
    EXPECT_NEAR(every, 2000, 2);
    EXPECT_EQ(u1.pointCount, every);
    for (int i : {0, 7, every - 1}) {
        const chart::WaveSample p = u1.full->GetAt(static_cast<unsigned>(i));
        const auto k = static_cast<uint32_t>(std::llround(p.x / kDt));
        EXPECT_DOUBLE_EQ(p.y, Signal(k)) << i;
    }
    EXPECT_NEAR(u1.full->GetAt(0).x, 4.95, 2 * kDt);

    // 3 s visible: 6 s of samples (60 000) as max/min pairs of buckets of about 30 samples.
    const int pairs = lvrt::LoadWindow(u1, 4.0, 7.0, &f.access);
    EXPECT_LE(pairs, lvrt::kPointBudget);
    EXPECT_GT(pairs, 3800); // buckets of 31 samples (each starts after the last one's end)
    EXPECT_EQ(pairs % 2, 0);
    double hi = -1e9, lo = 1e9;
    for (uint32_t k = static_cast<uint32_t>(2.5 / kDt); k < static_cast<uint32_t>(8.5 / kDt); ++k) {
        hi = std::max(hi, Signal(k));
        lo = std::min(lo, Signal(k));
    }
    EXPECT_NEAR(u1.full->GetMaxY(), hi, 1e-9);
    EXPECT_NEAR(u1.full->GetMinY(), lo, 0.5);
    for (int i = 0; i + 1 < pairs; i += 2) {
        const chart::WaveSample mx = u1.full->GetAt(static_cast<unsigned>(i));
        const chart::WaveSample mn = u1.full->GetAt(static_cast<unsigned>(i + 1));
        ASSERT_GE(mx.y, mn.y) << i;
        ASSERT_NEAR(mn.x - mx.x, kDt / 10, 1e-9) << i;
    }

    // Past the recorded samples nothing more is loaded; without a provider nothing at all.
    EXPECT_NEAR(lvrt::LoadWindow(u1, 11.95, 12.05, &f.access), 1000, 1); // 11.9 s to the last sample at 12 s
    EXPECT_EQ(lvrt::LoadWindow(u1, 1, 2, nullptr), 0);
    EXPECT_EQ(u1.full->GetCount(), 0);
}

TEST(WavePane, EnvelopeBeyondFourSecondsAndRowsFollowTheirTraces)
{
    Fixture f;
    lvrt::LoadWaveView pane;
    pane.resize(800, 600);
    pane.SetProvider(&f.access);
    pane.BindCurves(&f.curves);
    WaveShowItem& u1 = f.Curve(L"U1");
    u1.envelope->Append({1, 0.5, 1});
    u1.envelope->Append({-1, 0.5, 1});

    // A 10 s range: U1 shows its envelope and nothing is loaded; Udc (kind 7) is loaded whatever the width.
    pane.Chart()->SetXRange(0, 10);
    pane.ReloadAllCurves();
    EXPECT_EQ(u1.pointCount, 0);
    const lvrt::CurveBinding* b = pane.FindBinding(u1.id);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->row->GetSampleCount(b->traceId), 2);
    EXPECT_GT(f.Curve(L"Udc").pointCount, 0);
    EXPECT_LE(f.Curve(L"Udc").pointCount, lvrt::kPointBudget);

    // 73 curves, 72 traces (no load row for none), row 6 hidden until one of its traces is shown.
    EXPECT_EQ(f.curves.size(), 73u);
    EXPECT_EQ(pane.Bindings().size(), 73u);
    chart::IWaveRow* other = pane.Row(5);
    EXPECT_FALSE(other->IsVisible());
    const int cosId = f.Curve(L"∑Cos(ψ)").id;
    pane.SetCurveShown(cosId, true);
    EXPECT_TRUE(other->IsVisible());
    wchar_t name[64] = {};
    other->GetChannelName(pane.FindBinding(cosId)->traceId, name, 64);
    EXPECT_EQ(std::wstring(name), L"∑(∑Cos(ψ))");
    pane.SetCurveShown(cosId, false);
    EXPECT_FALSE(other->IsVisible());
    // Hiding both traces of row 3 (currents) hides the row; one back shows it.
    for (const wchar_t* n : {L"I1", L"I2", L"I3"})
        pane.SetCurveShown(f.Curve(n).id, false);
    EXPECT_FALSE(pane.Row(2)->IsVisible());
    pane.SetCurveShown(f.Curve(L"I2").id, true);
    EXPECT_TRUE(pane.Row(2)->IsVisible());
    EXPECT_EQ(f.Curve(L"I2").shown, 1);

    // A curve wholly inside the visible range is not loaded again.
    pane.Chart()->SetXRange(-1, 13);
    u1.full->Clear();
    u1.pointCount = 0;
    pane.RefreshVisibleCurves();
    EXPECT_EQ(u1.full->GetCount(), 0);
}

// The traces of a row share one value range: a fit must hold every shown trace, not the last one fitted.
// Online, the DC voltage at 650 V fitted its row alone and put U1+ (400 V falling to 80 V) out of sight.
TEST(WavePane, EveryShownTraceOfARowStaysInsideItsRange)
{
    support::TempFolder dir{"lvrt"};
    lvrt::CWaveCacheFile cache;
    const int first[] = {0};
    std::vector<WaveShowItem> curves = lvrt::BuildLoadCurves(1, first, 3);
    lvrt::WaveDataAccess access{cache, curves};
    ASSERT_TRUE(cache.CreateWaveCache(dir.File("w.dat"), 16 * 1024 * 1024));
    auto curve = [&](const std::wstring& name) -> WaveShowItem& {
        for (WaveShowItem& c : curves)
            if (c.name == name)
                return c;
        return curves.front();
    };
    constexpr uint32_t n = 20000; // 2 s of the DC voltage: 650 V with a 0.5 V ripple
    std::vector<double> dc(n);
    for (uint32_t k = 0; k < n; ++k)
        dc[k] = 650 + 0.5 * std::sin(2 * M_PI * 100 * k * kDt);
    WaveShowItem& udc = curve(L"Udc");
    uint32_t total = 0;
    ASSERT_TRUE(cache.AppendSamples(&udc, dc.data(), n, &total));
    udc.sampleInterval = kDt;
    udc.endTime = kDt * n;
    // Point curves, one record every 20 ms, with the extremes each row must hold.
    const struct {
        const wchar_t* name;
        double from, to; // first and last value, a straight line between
    } points[] = {{L"U1+", 400, 80}, {L"P1+", 6900, 1000}, {L"Q1+", -50, 50}};
    for (const auto& p : points) {
        WaveShowItem& c = curve(p.name);
        for (int k = 0; k <= 100; ++k)
            c.full->Append({p.from + (p.to - p.from) * k / 100.0, 0.02 * k, 1});
        c.endTime = 2;
    }

    lvrt::LoadWaveView pane;
    pane.resize(800, 600);
    pane.SetProvider(&access);
    pane.BindCurves(&curves);
    pane.Chart()->SetXRange(0, 2);
    pane.ReloadAllCurves();

    // Each shown trace's range holds the extremes of its data, computed here from the inputs.
    auto holds = [&](const wchar_t* name, double lo, double hi) {
        const lvrt::CurveBinding* b = pane.FindBinding(curve(name).id);
        double a = 0, z = 0;
        EXPECT_TRUE(b && b->row->GetChannelRange(b->traceId, &a, &z)) << name;
        EXPECT_LE(a, lo) << std::filesystem::path(name).string();
        EXPECT_GE(z, hi) << std::filesystem::path(name).string();
        return std::pair{a, z};
    };
    holds(L"Udc", 649.5, 650.5);
    holds(L"U1+", 80, 400);
    holds(L"P1+", 1000, 6900);
    holds(L"Q1+", -50, 50);

    // U1+ hidden: the row fits the DC voltage alone; shown again, both.
    pane.SetCurveShown(curve(L"U1+").id, false);
    EXPECT_GT(holds(L"Udc", 649.5, 650.5).first, 600);
    pane.SetCurveShown(curve(L"U1+").id, true);
    holds(L"Udc", 649.5, 650.5);
    holds(L"U1+", 80, 400);
}

TEST(WavePane, AdjustModesPicturesAndLabels)
{
    Fixture f;
    lvrt::NoLoadWaveView pane;
    pane.resize(640, 480);
    std::vector<WaveShowItem> curves = lvrt::BuildNoLoadCurves(1, std::array<int, 1>{0}.data());
    for (int k = 0; k < 5; ++k)
        curves[1].full->Append({100.0 + k, 0.1 * k, 1});
    pane.BindCurves(&curves);
    pane.ReloadAllCurves();
    EXPECT_EQ(pane.Bindings().size(), 9u);

    RideThroughResult r;
    r.StartLowTime = 1.0;
    r.EndLowTime = 1.5;
    r.PRestoreStart = 2.0;
    r.PRestoreEnd = 2.25;
    pane.SetResult(r);
    pane.SetAdjustMode(1);
    double a = 0, b = 0;
    pane.Chart()->GetCursorPositions(&a, &b);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 1.5);
    pane.SetAdjustMode(4);
    pane.Chart()->SetCursorPositions(1.2, 1.7);
    EXPECT_TRUE(pane.ReadAdjustedTimes(4));
    EXPECT_NEAR(pane.Result().PRestoreTime, 0.5, 1e-12);
    EXPECT_EQ(pane.Result().PRestoreStart, 1.2);
    EXPECT_EQ(pane.Result().StartLowTime, 1.0); // other marks stay

    // The picture: none with equal cursors, else a PNG of the chart.
    const std::string png = f.dir.File("chart.png");
    const std::wstring wpng = std::filesystem::path(png).wstring();
    EXPECT_FALSE(pane.SaveChartPicture(wpng, 1.0, 1.0, 0.5, 2));
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_TRUE(pane.SaveChartPicture(wpng, 1.0, 1.5, 0.5, 2));
    EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());

    // Labels: the value of the point under x; "NA" for an unbound trace.
    const lvrt::CurveBinding* rms = pane.FindBinding(curves[1].id);
    ASSERT_TRUE(rms);
    EXPECT_EQ(pane.GetCurveLabel(1, rms->traceId, 0.25), L"Uarms: 102.000000");
    EXPECT_EQ(pane.GetCurveLabel(1, 99, 0.25), L"NA");
    EXPECT_EQ(pane.GetCurveLabel(12, rms->traceId, 0.25), L"NA");
}

TEST(WavePane, EachRowsChannelLabelsNameTheCurvesAndTheirValues)
{
    lvrt::NoLoadWaveView pane;
    pane.resize(640, 480);
    std::vector<WaveShowItem> curves = lvrt::BuildNoLoadCurves(1, std::array<int, 1>{0}.data());
    for (int k = 0; k < 5; ++k)
        curves[1].full->Append({100.0 + k, 0.1 * k, 1});
    pane.BindCurves(&curves);
    pane.ReloadAllCurves();
    const lvrt::CurveBinding* rms = pane.FindBinding(curves[1].id);
    ASSERT_TRUE(rms);
    ASSERT_EQ(pane.RowCount(), 2);
    chart::ILabelEventListener* listeners[2] = {pane.LabelListener(0), pane.LabelListener(1)};
    ASSERT_TRUE(listeners[0] && listeners[1]);

    // The channel label's line of a trace: its curve's name and the value of the point under x; the row
    // decides which curve a trace id names. Other kinds of label keep the chart's own text.
    chart::LabelValues at;
    at.channelX = 0.25;
    const struct {
        int row, kind, trace;
        const wchar_t* line;
    } cases[] = {
        {1, chart::LABEL_CHANNEL, rms->traceId, L"Uarms: 102.000000"},
        {0, chart::LABEL_CHANNEL, 99, L"NA"},
        {1, chart::LABEL_DOT, rms->traceId, L"kept"},
    };
    for (const auto& c : cases) {
        chart::LabelText text;
        std::wcscpy(text.lines[0], L"kept");
        text.lineCount = 1;
        listeners[c.row]->FormatText(c.kind, 0, c.trace, at, &text, 0);
        EXPECT_EQ(std::wstring(text.lines[0]), c.line) << c.row << " " << c.kind;
        EXPECT_EQ(text.lineCount, 1);
    }
}

// A deep dip leaves the reactive current without a value where the voltage is gone: the Iq+ trace breaks
// there (no samples), so past the gap its samples are no longer one step apart. The label under the cursor
// is the value of the record at or before the cursor's time on either side of the gap, and none inside it.
TEST(WavePane, TheLabelOfATraceWithAGapIsTheValueAtTheCursorsTime)
{
    lvrt::LoadWaveView pane;
    pane.resize(640, 480);
    const int first[] = {0};
    std::vector<WaveShowItem> curves = lvrt::BuildLoadCurves(1, first, 3);
    lvrt::CLVRTDataSet set;
    for (int k = 0; k < 1000; ++k) { // a record every ms, Iq+ = 10 x its time, none from 0.3 s to 0.6 s
        SequenceRecord s;
        s.Time = k / 1000.0;
        s.UPos = 398;
        s.IqPos = k >= 300 && k < 600 ? std::nan("") : k / 100.0;
        set.AppendSequence(s);
    }
    lvrt::FillCurves(curves, set);
    pane.BindCurves(&curves);
    pane.ReloadAllCurves();
    const WaveShowItem* iq = nullptr;
    for (const WaveShowItem& c : curves)
        if (c.name == L"Iq+")
            iq = &c;
    ASSERT_TRUE(iq);
    const lvrt::CurveBinding* b = pane.FindBinding(iq->id);
    ASSERT_TRUE(b);
    const int row = lvrt::CurveKind(iq->kind).loadRow - 1;
    const struct {
        double x;
        const wchar_t* line;
    } cases[] = {
        {0.1004, L"Iq+: 1.000000"}, {0.2995, L"Iq+: 2.990000"}, {0.45, L"Iq+NA"}, {0.6, L"Iq+: 6.000000"},
        {0.8507, L"Iq+: 8.500000"}, {0.9995, L"Iq+: 9.990000"}, {1.2, L"Iq+NA"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pane.GetCurveLabel(row, b->traceId, c.x), c.line) << c.x;
}

TEST(WaveAccess, SamplesAndIntervalStatistics)
{
    Fixture f;
    WaveShowItem& u1 = f.Curve(L"U1");
    double lo = 7, hi = 7;
    EXPECT_FALSE(f.access.GetMinMax(u1, kSamples, kSamples + 5, &lo, &hi));
    EXPECT_EQ(lo, 7); // untouched when the first sample is missing
    EXPECT_FALSE(f.access.GetMinMax(u1, kSamples - 2, kSamples + 5, &lo, &hi));
    EXPECT_EQ(lo, std::min(Signal(kSamples - 2), Signal(kSamples - 1)));
    EXPECT_TRUE(f.access.GetMinMax(u1, 10, 20, &lo, &hi));

    // Sampled curve: samples from t1/dt + 1 to t2/dt.
    const WaveStatistics s = f.access.GetMeasure(u1.id, 1.00005, 1.00105); // halfway between samples
    EXPECT_EQ(s.valid, 1);
    double sum = 0;
    for (uint32_t k = 10001; k <= 10010; ++k)
        sum += Signal(k);
    EXPECT_NEAR(s.mean, sum / 10, 1e-9);
    EXPECT_EQ(f.access.GetMeasure(u1.id, 2, 1).valid, 0);
    EXPECT_EQ(f.access.GetMeasure(-5, 0, 1).valid, 0);

    // Point curve: points within the interval; t1 < 0 starts at the first point.
    WaveShowItem& p1 = f.Curve(L"P1");
    for (int k = 0; k < 10; ++k)
        p1.full->Append({double(k * k), 0.1 * k, 1});
    p1.endTime = 0.9;
    const WaveStatistics all = f.access.GetMeasure(p1.id, -1, 5);
    EXPECT_EQ(all.valid, 1);
    EXPECT_EQ(all.maximum, 81);
    EXPECT_EQ(all.minimum, 0);
    EXPECT_NEAR(all.mean, 28.5, 1e-12);
    EXPECT_EQ(f.access.GetMeasure(p1.id, 1.0, 2.0).valid, 0);
}

} // namespace

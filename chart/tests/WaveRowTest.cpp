#include "chart/ILabelManager.h"
#include "chart/IWaveRow.h"
#include "chart/RunWaveData.h"
#include "chart/tests/ChartHarness.h"
#include "chart/tests/QtApp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace chart::test {
namespace {

struct RowDeleter {
    void operator()(IChartRow* r) const { DeleteChartRow(r); }
};
using RowPtr = std::unique_ptr<IChartRow, RowDeleter>;

IWaveRow* wave(const RowPtr& r)
{
    return ToWaveRow(r.get());
}

std::pair<double, double> range(IWaveRow* row, int id)
{
    double lo = 0, hi = 0;
    row->GetChannelRange(id, &lo, &hi);
    return {lo, hi};
}

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);

// A chart without bands whose single wave row's plot is exactly 200 x 200 pixels at (0, 2).
struct WaveFixture : ChartFixture {
    IWaveRow* row = nullptr;
    WaveFixture() : ChartFixture(200, 204)
    {
        chart->SetAxisFlags(0, 3);
        row = ToWaveRow(CreateChartRow(L"W", window, 0, L"V", 0, 1));
        chart->AddRow(row);
        row->SetMode(2);
        row->ShowLegend(0);
        chart->SetXRange(0, 10);
    }
    int line(const std::vector<std::pair<double, double>>& points, double lo = 0, double hi = 10)
    {
        const int id = row->AddChannel(L"c", RGB(255, 0, 0), lo, hi);
        for (auto [x, y] : points)
            row->AddSample(id, y, x, true, false);
        return id;
    }
    // Pixel of (x, y) for the range 0..10 on both axes.
    static QPoint at(double x, double y) { return QPoint(int(x * 20), int(202 - y * 20)); }
    bool redNear(const QImage& img, QPoint p, int r = 1)
    {
        for (int dx = -r; dx <= r; ++dx)
            for (int dy = -r; dy <= r; ++dy)
                if (img.pixel(p.x() + dx, p.y() + dy) == kRed)
                    return true;
        return false;
    }
};

TEST(WaveRow, ChannelsIdsAndRanges)
{
    ensureApp();
    RowPtr r(CreateChartRow(L"W", nullptr, 0, L"V", 0, 0));
    IWaveRow* w = wave(r);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(r->IsBarRow(), 0);
    EXPECT_EQ(w->AddChannel(L"a", 0, 5, 5), 0);
    EXPECT_EQ(range(w, 0), std::make_pair(-100.0, 100.0));
    w->SetChannelRange(0, 1, 2);
    EXPECT_EQ(w->AddChannel(L"b", 0, 3, 1), 1);
    EXPECT_EQ(range(w, 1), std::make_pair(1.0, 2.0));
    EXPECT_EQ(w->AddChannel(L"c", 0, 0, 10), 2);
    EXPECT_EQ(w->RemoveChannel(1), 1);
    EXPECT_EQ(w->GetChannelId(0), 0);
    EXPECT_EQ(w->GetChannelId(1), 2);
    EXPECT_EQ(w->GetChannelId(2), -1);
    EXPECT_EQ(w->GetChannelId(-1), -1);
    EXPECT_EQ(w->AddChannel(L"d", 0, 0, 10), 3);
    EXPECT_EQ(w->HasChannel(1), 0);
    EXPECT_EQ(w->SetChannelRange(2, 5, 4), 0);
    // Unknown ids and indexes out of range give the failure result and read nothing.
    double x = 0, y = 0;
    EXPECT_EQ(w->AddSample(1, 1, 1, true, false), 0);
    EXPECT_EQ(w->GetSample(1, 0, &x, &y), 0);
    EXPECT_EQ(w->GetSample(0, 0, &x, &y), 0);
    EXPECT_EQ(w->GetSample(0, 4294967295u, &x, &y), 0);
    EXPECT_EQ(w->GetSampleCount(99), 0);
    EXPECT_EQ(w->GetChannelRange(99, &x, &y), 0);
    EXPECT_EQ(w->SetChannelColor(99, 0), 0);
    EXPECT_EQ(w->GetChannelColor(99), 0xFFFFFFu);
    EXPECT_EQ(w->RemoveChannel(99), 0);
    EXPECT_EQ(w->SetChannelData(99, nullptr), 0);
    EXPECT_EQ(w->FitChannel(99), 0);
    EXPECT_EQ(w->IsChannelVisibleAt(7), 0);
    w->SetChannelVisibleAt(7, 0);
    EXPECT_EQ(w->GetFirstX(-1), 0);
    EXPECT_EQ(w->GetLastX(-1), 0);
    wchar_t name[4];
    EXPECT_EQ(r->GetChannelName(99, name, 4), nullptr);
    w->SetChannelName(0, L"long");
    EXPECT_EQ(r->GetChannelName(0, name, 4), nullptr);
    w->SetChannelName(0, L"abc");
    EXPECT_STREQ(r->GetChannelName(0, name, 4), L"abc");
    // A channel whose store was taken away reads as empty.
    EXPECT_EQ(w->SetChannelData(0, nullptr), 1);
    EXPECT_EQ(w->GetSampleCount(0), 0);
    EXPECT_EQ(w->AddSample(0, 1, 1, true, false), 0);
    EXPECT_EQ(w->SetChannelLineWidth(-1, 0), 1);
    int width = 0;
    w->GetChannelLineWidth(3, &width);
    EXPECT_EQ(width, 1);
}

// A channel's id keeps naming its own channel while others come and go, in a row of a few channels and
// in one of many, and across the size between them.
TEST(WaveRow, IdsKeepTheirChannelsAsOthersComeAndGo)
{
    ensureApp();
    RowPtr r(CreateChartRow(L"W", nullptr, 0, L"V", 0, 0));
    IWaveRow* w = wave(r);
    // Channel k holds k + 1 samples, so a sample count tells which channel an id reached.
    const auto add = [&](int k) {
        const int id = w->AddChannel(std::to_wstring(k).c_str(), 0, 0, 10);
        for (int n = 0; n <= k; ++n)
            w->AddSample(id, n, n, true, false);
        return id;
    };
    std::map<int, int> live; // id -> k
    const auto check = [&] {
        for (auto [id, k] : live) {
            ASSERT_EQ(w->GetSampleCount(id), k + 1) << id;
            wchar_t name[8];
            ASSERT_STREQ(w->GetChannelName(id, name, 8), std::to_wstring(k).c_str()) << id;
        }
        EXPECT_EQ(w->GetChannelCount(), int(live.size()));
    };
    // A few, one from the middle gone; then many.
    for (int k = 0; k < 5; ++k)
        live[add(k)] = k;
    EXPECT_EQ(w->RemoveChannel(2), 1);
    live.erase(2);
    check();
    for (int k = 5; k < 80; ++k)
        live[add(k)] = k;
    check();
    // Every third one goes (79 down to 53, through 64), then new ones come on top.
    for (int id = 0; id < 80; id += 3) {
        EXPECT_EQ(w->RemoveChannel(id), 1);
        live.erase(id);
        EXPECT_EQ(w->GetSampleCount(id), 0);
    }
    check();
    for (int k = 80; k < 90; ++k)
        live[add(k)] = k;
    check();
    EXPECT_EQ(w->RemoveChannel(3), 0);
    w->RemoveAllChannels();
    EXPECT_EQ(w->GetChannelCount(), 0);
    EXPECT_EQ(w->GetSampleCount(1), 0);
}

TEST(WaveRow, TextsCursorsAndFreeze)
{
    ensureApp();
    RowPtr r(CreateChartRow(L"W", nullptr, 0, L"V", 0, 1));
    IWaveRow* w = wave(r);
    std::wstring t99(99, L'x'), t100(100, L'x');
    EXPECT_EQ(w->SetRangeText(t100.c_str(), 100), 0);
    EXPECT_EQ(w->SetRangeText(t99.c_str(), 99), 1);
    EXPECT_EQ(std::wcslen(w->GetRangeText()), 98u);
    EXPECT_EQ(w->SetHotPointFormat(L"%s %s", 5), 0); // only the two doubles may be formatted
    EXPECT_EQ(w->SetHotPointFormat(L"t=%.3f v=%g%%", 13), 1);
    // A long double conversion would read arguments that are not there, and a width or precision in
    // the billions stalls every paint while the text is padded.
    EXPECT_EQ(w->SetHotPointFormat(L"x=%Lg", 5), 0);
    EXPECT_EQ(w->SetHotPointFormat(L"x=%2147483646g", 14), 0);
    EXPECT_EQ(w->SetHotPointFormat(L"x=%.2147483646g", 15), 0);
    EXPECT_EQ(w->SetHotPointFormat(L"x=%12.6lf", 9), 1);
    wchar_t unit[3];
    EXPECT_EQ(w->GetUnit(unit, 2), nullptr);
    EXPECT_STREQ(w->GetUnit(unit, 3), L"V");
    w->SetCursors(5, 2);
    EXPECT_EQ(w->GetLeftCursor().x, 2);
    EXPECT_EQ(w->GetRightCursor().x, 5);
    const int id = w->AddChannel(L"a", 0, 0, 10);
    w->AddSample(id, 1, 1, true, false);
    w->SetFrozen(1);
    EXPECT_EQ(w->AddChannel(L"b", 0, 0, 10), -1);
    EXPECT_EQ(w->RemoveChannel(id), 0);
    w->ClearAllData();
    w->RemoveAllChannels();
    EXPECT_EQ(w->GetSampleCount(id), 1);
    EXPECT_EQ(w->AddSample(id, 2, 2, true, false), 1);
    w->SetFrozen(0);
    w->ClearAllData();
    EXPECT_EQ(w->GetSampleCount(id), 0);
}

TEST(WaveRow, ScalingByTheTracker)
{
    ensureApp();
    RowPtr r(CreateChartRow(L"W", nullptr, 0, L"", 0, 0));
    IWaveRow* w = wave(r);
    const int a = w->AddChannel(L"a", 0, 0, 1), b = w->AddChannel(L"b", 0, 0, 1);
    for (int i = 0; i < 5; ++i)
        w->AddSample(a, 5, i, true, false);
    r->UpdateScale();
    EXPECT_EQ(range(w, a), std::make_pair(-5.0, 15.0));
    EXPECT_EQ(range(w, b), std::make_pair(-5.0, 15.0));
    r->UpdateScale();
    EXPECT_EQ(range(w, a), std::make_pair(-5.0, 15.0));

    RowPtr r2(CreateChartRow(L"W", nullptr, 0, L"", 0, 0));
    IWaveRow* w2 = wave(r2);
    const int c = w2->AddChannel(L"c", 0, -10, 110);
    w2->AddSample(c, 0, 0, true, false);
    w2->AddSample(c, 100, 1, true, false);
    r2->UpdateScale();
    EXPECT_EQ(range(w2, c), std::make_pair(-10.0, 110.0));
    w2->SetChannelRange(c, 0, 100);
    r2->UpdateScale();
    EXPECT_EQ(range(w2, c), std::make_pair(-10.0, 110.0));

    const int empty = w2->AddChannel(L"e", 0, 0, 100);
    EXPECT_EQ(w2->FitChannel(empty), 1);
    EXPECT_EQ(range(w2, empty), std::make_pair(-11.0, 9.0));
    EXPECT_EQ(range(w2, c), std::make_pair(-11.0, 9.0));
}

TEST(WaveRow, ZoomRefusalsAndXStep)
{
    ensureApp();
    RowPtr r(CreateChartRow(L"W", nullptr, 0, L"", 0.001, 0));
    IWaveRow* w = wave(r);
    const int a = w->AddChannel(L"a", 0, 1e6, 1e6 + 1e-4);
    const int b = w->AddChannel(L"b", 0, 0, 9e6);
    r->Zoom(0.5, 0.8);
    EXPECT_EQ(range(w, a), std::make_pair(1e6, 1e6 + 1e-4));
    EXPECT_NEAR(range(w, b).second - range(w, b).first, 7.2e6, 1e-3);
    w->SetChannelRange(b, 0, 9e6);
    r->Zoom(0.5, 1.2);
    EXPECT_EQ(range(w, b), std::make_pair(0.0, 9e6));
    // The value at the pointer stays put: zooming in at the top of 0..100 keeps 100 there.
    w->SetChannelRange(b, 0, 100);
    r->Zoom(1.0, 0.5);
    EXPECT_EQ(range(w, b), std::make_pair(50.0, 100.0));

    const int s = w->AddChannel(L"s", 0, 0, 1);
    for (double x : {7.0, 0.0, 0.0})
        w->AddSample(s, 1, x, true, false);
    double x = 0, y = 0;
    w->GetSample(s, 1, &x, &y);
    EXPECT_DOUBLE_EQ(x, 7.001);
    w->GetSample(s, 2, &x, &y);
    EXPECT_DOUBLE_EQ(x, 7.002);
    double step = 0;
    EXPECT_EQ(w->GetXStep(&step), 1);
    w->SetXStep(1e-9);
    EXPECT_EQ(w->GetXStep(&step), 0);
}

TEST(WaveRow, NearestSample)
{
    ensureApp();
    RowPtr r(CreateChartRow(L"W", nullptr, 0, L"", 0, 0));
    IWaveRow* w = wave(r);
    const int id = w->AddChannel(L"a", 0, 0, 10);
    for (double x : {1.0, 2.0, 4.0})
        w->AddSample(id, x * 10, x, true, false);
    const std::pair<double, double> cases[] = {{0.5, 0}, {1.4, 1}, {1.5, 2}, {4.5, 0}, {1.0, 1}, {3.9, 4}};
    for (auto [x, expected] : cases) {
        double sx = 0, sy = 0;
        const int found = w->GetNearestSample(id, x, &sx, &sy);
        EXPECT_EQ(found ? sx : 0.0, expected) << x;
    }
}

// A view's own store whose searches answer outside its samples; it notes any read past its end.
struct StrayStore : IWaveData {
    std::vector<WaveSample> samples;
    int answer = 0;
    bool strayRead = false;
    int GetCount() override { return int(samples.size()); }
    int IsEmpty() override { return samples.empty(); }
    void Clear() override { samples.clear(); }
    void Append(WaveSample s) override { samples.push_back(s); }
    int LowerBound(unsigned, unsigned, double) override { return answer; }
    int UpperBound(unsigned, unsigned, double) override { return answer; }
    double GetMinY() override { return 0; }
    double GetMaxY() override { return 10; }
    WaveSample GetAt(unsigned index) override
    {
        if (index >= samples.size()) {
            strayRead = true;
            return WaveSample{};
        }
        return samples[index];
    }
};

TEST(WaveRow, TheLongestDurationCountsOnlyChannelsWithSamples)
{
    ensureApp();
    RowPtr r(CreateChartRow(L"W", nullptr, 0, L"V", 0, 0));
    IWaveRow* w = wave(r);
    ASSERT_NE(w, nullptr);
    const int empty = w->AddChannel(L"e", 0, 0, 10);
    const int single = w->AddChannel(L"s", 0, 0, 10);
    const int run = w->AddChannel(L"r", 0, 0, 10);
    const int backwards = w->AddChannel(L"b", 0, 0, 10);
    const int given = w->AddChannel(L"g", 0, 0, 10);
    w->AddSample(single, 1, 7, true, false);
    for (double x : {2.0, 3.0, 4.5})
        w->AddSample(run, 1, x, true, false);
    w->AddSample(backwards, 1, 9, true, false);
    w->AddSample(backwards, 1, 4, true, false);
    auto store = std::make_shared<StrayStore>();
    store->samples = {WaveSample{1, 10, 1}, WaveSample{1, 16, 1}};
    ASSERT_EQ(w->SetChannelData(given, store), 1);
    const double none = -1e300;
    struct Case {
        std::vector<int> ids;
        double longest;
    };
    const Case cases[] = {
        {{}, none},
        {{empty, 99}, none},         // no samples, and an id the row does not have
        {{single}, 0.0},             // one sample lasts 0
        {{empty, single, run}, 2.5}, // 4.5 - 2
        {{backwards}, -5.0},         // last x less first, whatever their order
        {{backwards, single}, 0.0},
        {{run, given}, 6.0}, // a store given to the row counts too
    };
    for (const Case& c : cases)
        EXPECT_EQ(w->GetLongestDuration(c.ids.data(), int(c.ids.size()), none), c.longest) << c.ids.size();
}

TEST(WaveRow, ASearchAnsweredOutsideAViewsStoreReadsNothingPastIt)
{
    ensureApp();
    for (int answer : {-1, -1000, 21, 1000}) {
        WaveFixture f;
        const int id = f.row->AddChannel(L"c", RGB(255, 0, 0), 0, 10);
        auto store = std::make_shared<StrayStore>();
        for (int i = 0; i <= 20; ++i)
            store->samples.push_back(WaveSample{i / 2.0, i / 2.0, 1});
        store->answer = answer;
        ASSERT_EQ(f.row->SetChannelData(id, store), 1);
        double sx = 0, sy = 0;
        f.row->GetNearestSample(id, 5, &sx, &sy);
        const double x = 5;
        f.row->AddLabel(LABEL_CHANNEL, &x);
        const DotValues dot{id, RGB(255, 0, 0), 5, 5};
        f.row->AddLabel(LABEL_DOT, &dot);
        f.row->AddSample(id, 10.5, 10.5, true, false); // the dot label checks its point again
        f.row->SetSelectMode(1);
        click(f.window, WaveFixture::at(5, 5));
        f.render();
        EXPECT_FALSE(store->strayRead) << answer;
    }
}

TEST(WaveRow, LabelsLeftBehindByADeepZoomStayOffThePlot)
{
    ensureApp();
    for (double far : {1e4, -1e4}) {
        WaveFixture f;
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i <= 10; ++i)
            points.push_back({i, i});
        const int id = f.line(points);
        const DotValues dot{id, RGB(255, 0, 0), 5, 5};
        f.row->AddLabel(LABEL_DOT, &dot);
        const double x = 5;
        f.row->AddLabel(LABEL_CHANNEL, &x);
        const RangeValues range{4, 6};
        f.row->AddLabel(LABEL_RANGE, &range);
        EXPECT_TRUE(f.redNear(f.render(), WaveFixture::at(5, 5), 3));
        // Ten billion pixels away from the labels: the plot shows none of them.
        f.chart->SetXRange(far, far + 1e-6);
        const QImage img = f.render();
        int lit = 0;
        for (int py = 3; py < 201; ++py)
            for (int px = 1; px < 199; ++px)
                lit += img.pixel(px, py) != kBlack;
        EXPECT_EQ(lit, 0) << far;
    }
}

TEST(WaveRow, LinesFollowThePixelConventionAndBreakOnInvalidSamples)
{
    ensureApp();
    WaveFixture f;
    const int id = f.line({{0, 1}, {1, 1}});
    f.row->AddSample(id, 5, 2, false, false); // the trace breaks after this sample
    f.row->AddSample(id, 5, 4, true, false);
    f.row->AddSample(id, 8, 5, true, false);
    const QImage img = f.render();
    EXPECT_EQ(img.pixel(10, 182), kRed);                    // the segment 0..1 at y = 1
    EXPECT_TRUE(f.redNear(img, WaveFixture::at(1.5, 3)));   // 1 -> 2 rises to 5
    EXPECT_FALSE(f.redNear(img, WaveFixture::at(3, 5), 0)); // no line between x 2 and x 4
    EXPECT_TRUE(f.redNear(img, WaveFixture::at(4.5, 6.5)));
}

TEST(WaveRow, InfiniteValuesReachThePlotEdgeAndValuesThatAreNotNumbersBreakTheTrace)
{
    ensureApp();
    {
        WaveFixture f;
        f.line({{2, 1}, {5, INFINITY}, {8, 1}});
        const QImage img = f.render();
        // Both segments run up to the top edge, nearly vertical above x 2 and x 8.
        EXPECT_TRUE(f.redNear(img, QPoint(40, 10)));
        EXPECT_TRUE(f.redNear(img, QPoint(160, 10)));
    }
    {
        WaveFixture f;
        f.line({{1, 1}, {2, 1}, {5, NAN}, {8, 1}, {9, 1}});
        QImage img = f.render();
        EXPECT_TRUE(f.redNear(img, WaveFixture::at(1.5, 1)));
        EXPECT_TRUE(f.redNear(img, WaveFixture::at(8.5, 1)));
        int lit = 0;
        for (int py = 3; py < 201; ++py)
            for (int px = 44; px < 156; ++px)
                lit += img.pixel(px, py) == kRed;
        EXPECT_EQ(lit, 0);
        f.row->SetDrawMode(1); // no stem for it either
        img = f.render();
        EXPECT_TRUE(f.redNear(img, QPoint(40, 190)));
        for (int py = 3; py < 201; ++py)
            EXPECT_NE(img.pixel(100, py), kRed) << py;
    }
}

TEST(WaveRow, FrozenRowsDrawUpToTheFreeze)
{
    ensureApp();
    WaveFixture f;
    f.line({{0, 5}, {1, 5}, {1.5, 5}});
    f.row->SetFrozen(1);
    const int id = f.row->GetChannelId(0);
    f.row->AddSample(id, 5, 2, true, false);
    f.row->AddSample(id, 5, 3, true, false);
    const QImage img = f.render();
    EXPECT_EQ(img.pixel(WaveFixture::at(1.2, 5)), kRed);
    EXPECT_NE(img.pixel(WaveFixture::at(2.5, 5)), kRed);
    f.row->SetFrozen(0);
    EXPECT_EQ(f.render().pixel(WaveFixture::at(2.5, 5)), kRed);
}

TEST(WaveRow, StrideThinsDenseChannels)
{
    ensureApp();
    WaveFixture f;
    const int id = f.row->AddChannel(L"c", RGB(255, 0, 0), 0, 10);
    // 30000 samples over 0..29999: every third sample lies on 1, the others on 5.
    for (int i = 0; i < 30000; ++i)
        f.row->AddSample(id, i % 3 == 0 ? 1 : 5, i, true, false);
    f.chart->SetXRange(0, 40000); // longer than the data: stride 30000 / 10000 = 3
    const QImage img = f.render();
    int atFive = 0;
    for (int x = 0; x < 150; ++x)
        atFive += img.pixel(x, WaveFixture::at(0, 5).y()) == kRed;
    EXPECT_EQ(atFive, 0);
    EXPECT_EQ(img.pixel(50, 182), kRed);
    f.chart->SetXRange(0, 15); // a few samples across: stride 1 draws the zigzag
    EXPECT_TRUE(f.redNear(f.render(), WaveFixture::at(1.0 * 10 / 15, 5 * 1.0), 2));
}

TEST(WaveRow, StemsStartAtZeroAndDotsSitOnTheSamples)
{
    ensureApp();
    WaveFixture f;
    f.line({{2, 6}, {6, 20}}, 2, 10);
    f.row->SetDrawMode(1);
    QImage img = f.render();
    // Range 2..10 over 200 pixels: 25 pixels per unit; value 6 at 202 - 100 = 102, zero below the plot.
    EXPECT_EQ(img.pixel(40, 103), kRed);
    EXPECT_EQ(img.pixel(40, 199), kRed);
    EXPECT_NE(img.pixel(40, 95), kRed);
    EXPECT_EQ(img.pixel(120, 5), kRed); // 20 is clamped to the plot's top
    f.row->SetDrawMode(0);
    f.row->SetDrawStyle(0);
    img = f.render();
    EXPECT_TRUE(f.redNear(img, QPoint(40, 102)));
    EXPECT_NE(img.pixel(80, 150), kRed); // no line between the dots
}

TEST(WaveRow, ValueAxisTicksAndCentreCross)
{
    ensureApp();
    ChartFixture f(300, 234); // one row 2..204 high in the plot above the 25-pixel x band
    IWaveRow* row = ToWaveRow(CreateChartRow(L"W", f.window, 0, L"", 0, 0));
    f.chart->AddRow(row);
    row->ShowLegend(0);
    row->AddChannel(L"c", RGB(255, 0, 0), -5, 5);
    f.chart->SetAxisFlags(0, 1); // keep the left band only
    QImage img = f.render();
    // Row 2..232 (230 high); ticks every 4 from -8: 0 at the middle, 4 at 230 * 0.9 above the bottom.
    const int bandRight = 50;
    const int y0 = 232 - 115, y4 = 232 - 207;
    EXPECT_EQ(img.pixel(bandRight - 5, y0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(bandRight - 5, y4), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(bandRight - 5, y0 - 10), kBlack);
    EXPECT_EQ(img.pixel(bandRight - 2, y0 - 19), qRgb(255, 255, 255)); // a minor tick, a fifth of a step up
    row->SetMode(1);
    img = f.render();
    const QRgb grid = qRgb(0x43, 0x46, 0x4E);
    EXPECT_EQ(img.pixel((50 + 300) / 2, 60), grid);
    EXPECT_EQ(img.pixel(100, (2 + 232) / 2), grid);
    EXPECT_GE(row->GetAxisWidth(100), 50);
}

TEST(WaveRow, ClickPlacesCursorAOnlyWithoutMovementAndSelectsTraces)
{
    ensureApp();
    WaveFixture f;
    RecordingSink sink;
    f.row->SetEventSink(&sink);
    const int id = f.line({{0, 0}, {10, 10}});
    sendMouse(f.window, QEvent::MouseButtonPress, {100, 50}, Qt::LeftButton);
    sendMouse(f.window, QEvent::MouseButtonRelease, {101, 50}, Qt::LeftButton);
    EXPECT_EQ(f.row->GetRightCursor().shown, 0);
    f.row->SetSelectMode(2);
    // Three pixels above the line at x 2.5 hits it; six pixels above does not.
    const QPoint onLine = WaveFixture::at(2.5, 2.5);
    click(f.window, onLine - QPoint(0, 6));
    EXPECT_EQ(f.row->IsChannelSelected(id), 0);
    click(f.window, onLine - QPoint(0, 3));
    EXPECT_EQ(f.row->IsChannelSelected(id), 1);
    EXPECT_NEAR(f.row->GetRightCursor().x, 2.5, 1e-9);
    click(f.window, onLine - QPoint(0, 3));
    EXPECT_EQ(f.row->IsChannelSelected(id), 0);
    int selected[4];
    EXPECT_EQ(f.row->GetSelectedChannels(selected, 4), 0);
    EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), "Other"), 2);
}

TEST(WaveRow, HotPointPicksTheNearestSampleWithinTenPixels)
{
    ensureApp();
    WaveFixture f;
    f.row->ShowHotPoint(1);
    f.line({{5, 5}});
    double x = 0, y = 0;
    click(f.window, WaveFixture::at(5, 5) - QPoint(0, 5));
    ASSERT_EQ(f.row->GetHotPoint(&x, &y), 1);
    EXPECT_EQ(x, 5);
    // A single sample draws no trace: the red there is the hot point's dot, with its framed text right of it.
    const QImage img = f.render();
    EXPECT_EQ(img.pixel(WaveFixture::at(5, 5)), kRed);
    EXPECT_EQ(img.pixel(WaveFixture::at(5, 5) + QPoint(2, 2)), kRed);
    int frame = 0;
    for (int dx = 8; dx < 40; ++dx)
        for (int dy = -10; dy <= -4; ++dy)
            frame += img.pixel(WaveFixture::at(5, 5) + QPoint(dx, dy)) == kRed;
    EXPECT_GT(frame, 20);
    click(f.window, WaveFixture::at(5, 5) - QPoint(0, 11));
    EXPECT_EQ(f.row->GetHotPoint(&x, &y), 0);
    click(f.window, WaveFixture::at(5, 5) - QPoint(10, 10));
    EXPECT_EQ(f.row->GetHotPoint(&x, &y), 0);
    f.render();
}

TEST(WaveRow, WheelOverTheValueAxisZoomsTheRowAndTellsTheChartSink)
{
    ensureApp();
    ChartFixture f(300, 230);
    IWaveRow* row = ToWaveRow(CreateChartRow(L"W", f.window, 0, L"", 0, 0));
    f.chart->AddRow(row);
    const int id = row->AddChannel(L"c", 0, 0, 100);
    RecordingSink sink;
    f.chart->SetEventSink(&sink);
    f.render(); // lays out the left band
    sendWheel(f.window, {20, 100}, 120);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"ZoomBegin2", "ZoomEnd2"}));
    EXPECT_EQ(sink.minAtBegin, 0);
    EXPECT_EQ(sink.maxAtBegin, 0);
    EXPECT_NEAR(range(row, id).second - range(row, id).first, 80, 1e-9);
    EXPECT_EQ(f.chart->GetSelectedRow(), 0);
}

TEST(WaveRow, AutoScaleOfTheChartFollowsTheWaveRows)
{
    ensureApp();
    ChartFixture f(300, 230);
    IWaveRow* row = ToWaveRow(CreateChartRow(L"W", f.window, 0, L"", 0, 1));
    f.chart->AddRow(row);
    f.chart->AddRow(CreateChartRow(L"H", f.window, 1, L"", 0, 0));
    const int id = row->AddChannel(L"c", 0, 0, 100);
    row->AddSample(id, 0, 10, true, false);
    row->AddSample(id, 0, 60, true, false);
    f.chart->AutoScale();
    double lo = 0, hi = 0;
    f.chart->GetXRange(&lo, &hi);
    EXPECT_EQ(lo, 9);
    EXPECT_EQ(hi, 61);
    // FitToRow zooms to the row's two cursors.
    row->SetCursors(30, 20);
    EXPECT_EQ(f.chart->FitToRow(0), 1);
    f.chart->GetXRange(&lo, &hi);
    EXPECT_EQ(lo, 20);
    EXPECT_EQ(hi, 30);
    EXPECT_EQ(f.chart->FitToRow(5), 0);
    EXPECT_EQ(f.chart->FitToRow(1), 0);
}

TEST(WaveRow, ALabelHoldingTheMouseKeepsTheChartFromPanning)
{
    ensureApp();
    WaveFixture f;
    RecordingSink rowSink, chartSink;
    f.row->SetEventSink(&rowSink);
    f.chart->SetEventSink(&chartSink);
    f.line({{0, 0}, {10, 10}});
    const double y = 5;
    ASSERT_EQ(f.row->AddLabel(LABEL_THRESHOLD, &y), 0);
    // Press on the threshold line, drag it up by 20 pixels (one unit) and let go.
    sendMouse(f.window, QEvent::MouseButtonPress, WaveFixture::at(3, 5), Qt::LeftButton);
    EXPECT_EQ(f.row->IsCaptured(), 1);
    sendMouse(f.window, QEvent::MouseMove, WaveFixture::at(6, 6), Qt::LeftButton);
    sendMouse(f.window, QEvent::MouseButtonRelease, WaveFixture::at(6, 6), Qt::LeftButton);
    double lo = 0, hi = 0;
    f.chart->GetXRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 10);
    LabelValues v;
    f.row->GetLabelManager()->GetLabel(LABEL_THRESHOLD, 0)->GetValues(&v);
    EXPECT_NEAR(v.thresholdY, 6, 0.06);
    // The label took the press, so the row's sink heard only the release; the chart's sink heard nothing.
    EXPECT_EQ(rowSink.events, (std::vector<std::string>{"LeftUp"}));
    EXPECT_TRUE(chartSink.events.empty());
    // Without a label under the pointer the same drag pans, and the row's sink hears the press.
    sendMouse(f.window, QEvent::MouseButtonPress, WaveFixture::at(3, 2), Qt::LeftButton);
    sendMouse(f.window, QEvent::MouseMove, WaveFixture::at(4, 2), Qt::LeftButton);
    sendMouse(f.window, QEvent::MouseButtonRelease, WaveFixture::at(4, 2), Qt::LeftButton);
    f.chart->GetXRange(&lo, &hi);
    EXPECT_NEAR(lo, -1, 1e-9);
    EXPECT_EQ(chartSink.events, (std::vector<std::string>{"Drag"}));
    EXPECT_EQ(rowSink.events.size(), 3u);
}

TEST(WaveRow, LockingTheChartFreezesItsRows)
{
    ensureApp();
    WaveFixture f;
    EXPECT_EQ(f.chart->AreRowsLocked(), 0);
    f.chart->SetRowsLocked(1);
    EXPECT_EQ(f.row->IsFrozen(), 1);
    EXPECT_EQ(f.chart->AreRowsLocked(), 1);
    EXPECT_EQ(f.chart->RemoveRow(f.row), 0);
    EXPECT_EQ(f.row->AddChannel(L"x", 0, 0, 1), -1);
    f.chart->SetRowsLocked(0);
    EXPECT_EQ(f.chart->AreRowsLocked(), 0);
}

// A channel on the dense store draws and answers the mouse as on the growable store it replaces: two
// frames of sample pairs at one time each, the first breaking the trace at its end, as lines, as dots and
// as stems, zoomed in on the break.
TEST(WaveRow, ADenseStoreDrawsAsTheGrowableStore)
{
    ensureApp();
    std::vector<float> ys;
    for (int k = 0; k < 400; ++k)
        ys.push_back(float(5 + 4 * std::sin(k * 0.07)));
    auto times = [](double from) {
        std::vector<double> t;
        double x = from;
        for (int p = 0; p < 100; ++p)
            t.push_back(x += 0.05);
        return std::make_shared<const std::vector<double>>(std::move(t));
    };
    const RunWaveData::Times first = times(0), second = times(5);
    auto dense = std::make_shared<RunWaveData>();
    dense->AppendRun(first, 0, 2, ys.data(), 200, 2);
    dense->AppendRun(second, 0, 2, ys.data() + 200, 200, 0);
    struct View {
        int style, mode;
        double from, to;
    };
    for (const View v : {View{1, 0, 0, 10}, View{0, 0, 0, 10}, View{1, 1, 0, 10}, View{1, 0, 4.9, 5.2}}) {
        QImage images[2];
        double nearest[2][2] = {};
        int n = 0;
        for (const bool onDense : {true, false}) {
            WaveFixture f;
            const int id = f.row->AddChannel(L"c", RGB(255, 0, 0), 0, 10);
            if (onDense)
                ASSERT_EQ(f.row->SetChannelData(id, dense), 1);
            else // the row's own growable store
                for (int k = 0; k < 400; ++k)
                    f.row->AddSample(id, ys[std::size_t(k)],
                                     (*(k < 200 ? first : second))[std::size_t(k % 200 / 2)],
                                     k != 198 && k != 199, false);
            f.row->SetDrawStyle(v.style);
            f.row->SetDrawMode(v.mode);
            f.chart->SetXRange(v.from, v.to);
            images[n] = f.render();
            f.row->GetNearestSample(id, 5.02, &nearest[n][0], &nearest[n][1]);
            ++n;
        }
        EXPECT_TRUE(images[0] == images[1]) << v.style << v.mode << v.from;
        EXPECT_EQ(nearest[0][0], nearest[1][0]);
        EXPECT_EQ(nearest[0][1], nearest[1][1]);
    }
}

} // namespace
} // namespace chart::test

#include "chart/IWaveRow.h"
#include <QApplication>
#include <QMouseEvent>
#include "chart/tests/ChartHarness.h"
#include "chart/tests/QtApp.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace chart::test {
namespace {

struct RowDeleter {
    void operator()(IChartRow* r) const { DeleteChartRow(r); }
};
using RowPtr = std::unique_ptr<IChartRow, RowDeleter>;

IHistogramRow* bars(IChartRow* row)
{
    return ToHistogramRow(row);
}

TEST(HistogramRow, KindsAndCursorFlagFromCreation)
{
    ensureApp();
    EXPECT_EQ(CreateChartRow(L"x", nullptr, 2, L"", 0, 0), nullptr);
    EXPECT_EQ(CreateChartRow(L"x", nullptr, -1, L"", 0, 0), nullptr);
    RowPtr a(CreateChartRow(L"x", nullptr, 1, L"", 3.5, 1));
    RowPtr b(CreateChartRow(L"x", nullptr, 1, L"", 3.5, 0));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->IsBarRow(), 1);
    EXPECT_EQ(a->AreCursorsEnabled(), 1);
    EXPECT_EQ(b->AreCursorsEnabled(), 0);
    EXPECT_EQ(ToWaveRow(a.get()), nullptr);
}

TEST(HistogramRow, ValuesIndexesAndFreeze)
{
    ensureApp();
    RowPtr row(CreateChartRow(L"H", nullptr, 1, L"%", 0, 0));
    IHistogramRow* h = bars(row.get());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(h->AddBar(10, 12, RGB(255, 0, 0), L"1", 2), i);
    EXPECT_EQ(h->SetBarValues(0, 10, -3, 0), 1);
    double top = 0, bottom = 0;
    EXPECT_EQ(h->GetBarValues(0, &top, &bottom), 1);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(bottom, -3);
    // Indexes outside the bars give the failure result and change nothing.
    EXPECT_EQ(h->SetBarValues(5, 1, 2, 0), 0);
    EXPECT_EQ(h->GetBarValues(99, &top, &bottom), 0);
    EXPECT_EQ(h->RemoveBar(5), 0);
    EXPECT_EQ(h->SetBarLabelPosition(7, 0), 0);
    EXPECT_EQ(row->SetChannelColor(-1, 0), 0);
    EXPECT_EQ(row->GetChannelColor(7), 0xFFFFFFu);
    wchar_t name[8];
    EXPECT_EQ(row->GetChannelName(-3, name, 8), nullptr);
    EXPECT_EQ(row->SetChannelName(5, L"x"), 0);
    EXPECT_EQ(row->GetChannelCount(), 5);

    row->SetFrozen(1);
    EXPECT_EQ(h->SetBarValues(4, 1, 2, 0), 0);
    EXPECT_EQ(h->AddBar(10, 12, 0, L"6", 2), 5);
    EXPECT_EQ(h->SetBarValues(5, 1, 2, 0), 1);
    EXPECT_EQ(h->RemoveBar(0), 0);
    row->ClearAllData();
    EXPECT_EQ(h->GetBarValues(0, &top, &bottom), 1);
    EXPECT_EQ(top, 10);
    row->SetFrozen(0);
    EXPECT_EQ(h->SetBarValues(4, 1, 2, 0), 1);
}

TEST(HistogramRow, UpdateScaleTracksTheBars)
{
    ensureApp();
    RowPtr row(CreateChartRow(L"H", nullptr, 1, L"", 0, 0));
    row->UpdateScale();
    double lo = 0, hi = 0;
    row->GetXRange(&lo, &hi);
    EXPECT_EQ(lo, -100);
    EXPECT_EQ(hi, 100);
    bars(row.get())->AddBar(10, 2, 0, L"", 0);
    bars(row.get())->SetBarValues(0, 0, 80, 0);
    row->UpdateScale();
    row->GetXRange(&lo, &hi);
    EXPECT_EQ(lo, -10);
    EXPECT_EQ(hi, 90);
}

TEST(HistogramRow, ClickSetsCursorAButAMovedPressDoesNot)
{
    ensureApp();
    RowPtr row(CreateChartRow(L"H", nullptr, 1, L"", 0, 1));
    RecordingSink sink;
    row->SetEventSink(&sink);
    MouseInfo press;
    press.x = 12.5;
    press.point = {100, 50};
    row->OnLButtonDown(&press);
    MouseInfo moved = press;
    moved.point = {101, 50};
    moved.x = 13;
    row->OnLButtonUp(&moved);
    EXPECT_EQ(row->GetRightCursor().shown, 0);
    row->OnLButtonDown(&press);
    row->OnLButtonUp(&press);
    // Cursor B is still hidden at x 0, so the right cursor is A.
    EXPECT_EQ(row->GetRightCursor().shown, 1);
    EXPECT_EQ(row->GetRightCursor().x, 12.5);
    MouseInfo right = press;
    right.x = 3;
    row->OnRButtonDown(&right);
    EXPECT_EQ(row->GetLeftCursor().x, 3);
    EXPECT_EQ(row->GetRightCursor().x, 12.5);
    EXPECT_EQ(sink.events,
              (std::vector<std::string>{"LeftDown", "LeftUp", "LeftDown", "LeftUp", "RightDown"}));
}

TEST(HistogramRow, BarsStartAtTheZeroOfTheXAxis)
{
    ensureApp();
    ChartFixture f(450, 230);
    f.chart->SetAxisFlags(0, 3); // no bands: the row fills the chart less 2 pixels at top and bottom
    IChartRow* row = CreateChartRow(L"H", f.window, 1, L"", 0, 0);
    ASSERT_EQ(f.chart->AddRow(row), 1);
    EXPECT_EQ(f.chart->AddRow(row), 0);
    row->SetMode(2);
    row->SetAllChannelsRange(0, 100);
    IHistogramRow* h = bars(row);
    h->AddBar(10, 12, RGB(255, 0, 0), L"", 1);
    h->AddBar(10, 12, RGB(0, 255, 0), L"", 1);
    h->SetBarValues(0, 0, 50, 0);
    h->SetBarValues(1, 0, 100, 0);
    f.chart->SetXRange(-45, 405); // one x unit per pixel: zero at pixel 45
    const QImage img = f.render();
    // Row 2..228, 226 pixels high; value 50 at 228 - 113 = 115.
    EXPECT_EQ(img.pixel(45, 200), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(54, 120), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(54, 110), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(44, 200), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(55, 200), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(67, 10), qRgb(0, 255, 0));
    // Frozen with one bar: a bar added later is not drawn until the freeze ends.
    row->SetFrozen(1);
    h->SetBarValues(1, 0, 100, 0);
    row->SetFrozen(0);
    row->SetFrozen(1);
    h->AddBar(10, 12, RGB(0, 0, 255), L"", 1);
    h->SetBarValues(2, 0, 100, 0);
    EXPECT_EQ(f.render().pixel(89, 100), qRgb(0, 0, 0));
    row->SetFrozen(0);
    EXPECT_EQ(f.render().pixel(89, 100), qRgb(0, 0, 255));
}

TEST(HistogramRow, BarsTooWideForTheRowNarrowToFitIt)
{
    ensureApp();
    ChartFixture f(450, 230);
    f.chart->SetAxisFlags(0, 3);
    IChartRow* row = CreateChartRow(L"H", f.window, 1, L"", 0, 0);
    ASSERT_EQ(f.chart->AddRow(row), 1);
    row->SetMode(2);
    row->SetAllChannelsRange(0, 100);
    IHistogramRow* h = bars(row);
    // Fifty orders at 10 + 8 pixels need 892 pixels; from the zero at pixel 45 the row has about 400.
    for (int n = 1; n <= 50; ++n) {
        h->AddBar(10, 8, n % 2 ? RGB(255, 0, 0) : RGB(0, 255, 0), std::to_wstring(n).c_str(), 2);
        h->SetBarValues(unsigned(n - 1), 20, 100, 0);
    }
    f.chart->SetXRange(-45, 405);
    const QImage img = f.render();
    // Every bar is drawn, in order, each apart from the next by a black gap, the last within the row.
    std::vector<std::pair<int, int>> runs; // first and last pixel of each bar along one line
    for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, 100);
        if (c == qRgb(0, 0, 0) || c == qRgb(255, 0, 255))
            continue;
        if (runs.empty() || runs.back().second != x - 1 || img.pixel(x - 1, 100) != c)
            runs.push_back({x, x});
        else
            runs.back().second = x;
    }
    ASSERT_EQ(runs.size(), 50u);
    EXPECT_EQ(runs.front().first, 45);
    EXPECT_LE(runs.back().second, 449);
    EXPECT_GE(runs.back().second, 440); // the bars share the row's width, not crowd its left side
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(img.pixel(runs[i].first, 100), i % 2 ? qRgb(0, 255, 0) : qRgb(255, 0, 0)) << i;
        if (i > 0) {
            EXPECT_GT(runs[i].first, runs[i - 1].second + 1) << i;
        }
    }
    // Their labels sit below the bars: the last order's label is among them.
    const QRect below(runs.back().first - 6, 184, 16, 32); // value 20 ends at pixel 182
    int green = 0;
    for (int y = below.top(); y <= below.bottom(); ++y)
        for (int x = below.left(); x <= below.right(); ++x)
            green += qGreen(img.pixel(x, y)) > 120 && qRed(img.pixel(x, y)) < 60 ? 1 : 0;
    EXPECT_GT(green, 0) << "no label under order 50";
}

TEST(HistogramRow, ABarZoomedFarBeyondTheRowFillsItsHeight)
{
    ensureApp();
    ChartFixture f(450, 230);
    f.chart->SetAxisFlags(0, 3);
    IChartRow* row = CreateChartRow(L"H", f.window, 1, L"", 0, 0);
    ASSERT_EQ(f.chart->AddRow(row), 1);
    row->SetMode(2);
    IHistogramRow* h = bars(row);
    h->AddBar(10, 12, RGB(255, 0, 0), L"1", 2);
    h->SetBarValues(0, -10, 10, 0);
    f.chart->SetXRange(-45, 405);
    // The value range of a deep wheel zoom: the bar's ends lie billions of pixels above and below.
    row->SetAllChannelsRange(0, 1e-7);
    const QImage img = f.render();
    for (int y : {5, 115, 225})
        EXPECT_EQ(img.pixel(50, y), qRgb(255, 0, 0)) << y;
}

TEST(HistogramRow, ReleasingTheChartReleasesItsRowsOnce)
{
    ensureApp();
    // Rows count their releases through a sink trick: a released row must not be touched again, so
    // the sanitizer build catches a double release; a removed row survives the chart.
    ChartPtr chart(CreateChartform());
    IChartRow* kept = CreateChartRow(L"k", nullptr, 1, L"", 0, 0);
    for (int i = 0; i < 3; ++i)
        chart->AddRow(CreateChartRow(L"r", nullptr, 1, L"", 0, 0));
    chart->AddRow(kept);
    EXPECT_EQ(chart->RemoveRow(kept), 1);
    EXPECT_EQ(chart->RemoveRow(kept), 0);
    chart.reset();
    EXPECT_EQ(kept->GetChannelCount(), 0);
    DeleteChartRow(kept);
}

TEST(HistogramRow, RemovingTheSelectedRowResetsTheSelection)
{
    ensureApp();
    ChartFixture f(400, 300);
    IChartRow* row = CreateChartRow(L"H", f.window, 1, L"", 0, 0);
    f.chart->AddRow(row);
    click(f.window, {200, 100});
    EXPECT_EQ(f.chart->GetSelectedRow(), 0);
    f.chart->RemoveRow(row);
    EXPECT_EQ(f.chart->GetSelectedRow(), -1);
    DeleteChartRow(row);
}

} // namespace
} // namespace chart::test

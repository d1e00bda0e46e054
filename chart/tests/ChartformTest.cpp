/*
 * Checks the chart through its public interface: first range, sink and mode rules that need no
 * window, then painting and mouse input through ChartFixture. Drawing is judged by single pixels
 * of render(), which rest on a plot starting 50 pixels from the left and an x band 25 pixels high
 * at the bottom. Each test builds its own chart, starting at 0..100, and calls ensureApp before
 * touching any widget.
 */
#include "chart/IWaveRow.h"
#include "chart/tests/ChartHarness.h"
#include "chart/tests/QtApp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace chart::test {
namespace {

std::pair<double, double> xRange(IViewport* v)
{
    double a = 0, b = 0;
    v->GetXRange(&a, &b);
    return {a, b};
}

TEST(Chartform, RangesRefusedOrLimited)
{
    ensureApp();
    ChartPtr chart(CreateChartform());
    // Equal or reversed ends are refused outright, so the initial range must survive both calls.
    chart->SetXRange(5, 5);
    chart->SetXRange(6, 5);
    EXPECT_EQ(xRange(chart.get()), std::make_pair(0.0, 100.0));
    chart->SetXSpanLimits(10, 1); // refused: min not below max
    // A span of 20 accepted in full shows that the refused limits left no maximum of 10 or 1
    // behind.
    chart->SetXRange(0, 20);
    EXPECT_EQ(xRange(chart.get()), std::make_pair(0.0, 20.0));
    chart->SetXSpanLimits(1, 10);
    // Limits clip the span from the low end: 0..20 becomes 0..10 under the maximum of 10, and
    // 0..0.5 grows to 0..1 under the minimum of 1.
    chart->SetXRange(0, 20);
    EXPECT_EQ(xRange(chart.get()), std::make_pair(0.0, 10.0));
    chart->SetXRange(0, 0.5);
    EXPECT_EQ(xRange(chart.get()), std::make_pair(0.0, 1.0));
    EXPECT_EQ(chart->GetMode(), 2);
    chart->SetMode(0);
    EXPECT_EQ(chart->GetMode(), 2);
    EXPECT_EQ(chart->GetHwnd(), nullptr);
    chart->Redraw(); // no window yet: no effect
}

TEST(Chartform, RangesWithoutAFiniteSpanAreRefusedAndTheChartStillPaints)
{
    ensureApp();
    ChartFixture f(300, 200);
    f.chart->SetXRange(0, INFINITY);
    f.chart->SetXRange(-DBL_MAX, DBL_MAX); // the span overflows
    ASSERT_EQ(xRange(f.chart.get()), std::make_pair(0.0, 100.0));
    // A sample at infinity must not carry the auto scale to an unpaintable range either.
    IWaveRow* row = ToWaveRow(CreateChartRow(L"W", f.window, 0, L"V", 0, 0));
    // The chart releases its added rows with itself, so the test must not delete this one.
    f.chart->AddRow(row);
    const int id = row->AddChannel(L"c", RGB(255, 0, 0), 0, 10);
    row->AddSample(id, 1, 0, true, false);
    row->AddSample(id, 2, INFINITY, true, false);
    f.chart->AutoScale();
    ASSERT_EQ(xRange(f.chart.get()), std::make_pair(0.0, 100.0));
    const QImage img = f.render();
    EXPECT_FALSE(img.isNull());
}

TEST(Chartform, CursorsFarOutsideTheRangeStillPaint)
{
    ensureApp();
    for (int format : {0, 1, 2}) {
        // 1e300 is finite but maps to a pixel far beyond any int, while infinity and NaN map to no
        // pixel at all. Cursor A must still be drawn beside each of them.
        for (double far : {1e300, double(INFINITY), double(NAN)}) {
            ChartFixture f(300, 200);
            f.chart->SetXLabelFormat(format);
            f.chart->ShowCursors(1);
            f.chart->SetCursorPositions(50, far);
            const QImage img = f.render();
            // Cursor A at 50 of 0..100 over the plot from 50 to 300.
            EXPECT_EQ(img.pixel(175, 100), qRgb(0xFF, 0xC8, 0xFF)) << format << " " << far;
        }
    }
}

TEST(Chartform, ZoomKeepsThePointUnderTheMouse)
{
    ensureApp();
    ChartPtr chart(CreateChartform());
    // A factor of 0.8 shrinks the span from 100 to 80 around the middle at 50, giving 10..90.
    chart->Zoom(0.5, 0.8);
    EXPECT_NEAR(xRange(chart.get()).first, 10, 1e-12);
    EXPECT_NEAR(xRange(chart.get()).second, 90, 1e-12);
    // Without a lower limit these steps would shrink the span to about 3e-18. The chart must stop
    // instead, and one more zoom must then leave the range exactly as it was.
    for (int i = 0; i < 200; ++i)
        chart->Zoom(0.5, 0.8);
    const auto r = xRange(chart.get());
    EXPECT_GE(r.second - r.first, 1e-7 * 0.8);
    chart->Zoom(0.5, 0.8);
    EXPECT_EQ(xRange(chart.get()), r);
    ChartPtr wide(CreateChartform());
    wide->SetXRange(0, 9e6);
    // The new span would be 1.08e7; the zoom is refused as a whole, not cut to a limit, so both
    // ends stay exact.
    wide->Zoom(0.5, 1.2);
    EXPECT_EQ(xRange(wide.get()), std::make_pair(0.0, 9e6));
}

TEST(Chartform, SinkSetOnceUntilCleared)
{
    ensureApp();
    ChartPtr chart(CreateChartform());
    RecordingSink a, b;
    EXPECT_EQ(chart->SetEventSink(&a), 1);
    // The second sink gets 0 and does not replace the first.
    EXPECT_EQ(chart->SetEventSink(&b), 0);
    chart->ClearEventSink();
    EXPECT_EQ(chart->SetEventSink(&b), 1);
}

TEST(Chartform, CreateTwiceReturnsTheSameWindowAndFitsTheParent)
{
    ensureApp();
    ChartFixture f(400, 300);
    // The different id is ignored once the window exists.
    EXPECT_EQ(f.chart->Create(f.parent.get(), 2, L"", 1), f.window);
    EXPECT_EQ(f.window->width(), 400);
    f.parent->resize(500, 320);
    QApplication::processEvents();
    EXPECT_EQ(f.window->size(), QSize(500, 320));
    wchar_t unit[4];
    f.chart->SetUnit(L"abc");
    // The text needs four characters with its terminator; a buffer of three gives null, not a
    // shortened unit.
    EXPECT_EQ(f.chart->GetUnit(unit, 3), nullptr);
    EXPECT_STREQ(f.chart->GetUnit(unit, 4), L"abc");
}

TEST(Chartform, TicksFollowThePixelConvention)
{
    ensureApp();
    ChartFixture f(600, 300);
    const QImage img = f.render();
    // Plot 50..600 wide (550 pixels) for 0..100: a step of 10 every 55 pixels, from x = 50.
    const int axisY = 300 - 25;
    EXPECT_EQ(img.pixel(50 + 55, axisY + 6), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(50 + 110, axisY + 11), qRgb(255, 255, 255));
    // Minor ticks are 6 pixels long, at fifths of the step.
    EXPECT_EQ(img.pixel(50 + 11, axisY + 4), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(50 + 11, axisY + 9), qRgb(0, 0, 0));
    // Pixel 30 lies between the minor ticks at 22 and 33, so it must stay black.
    EXPECT_EQ(img.pixel(50 + 30, axisY + 4), qRgb(0, 0, 0));
    // The axis line runs along the top of the x band.
    EXPECT_EQ(img.pixel(300, axisY), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(300, axisY - 1), qRgb(0, 0, 0));
}

TEST(Chartform, NarrowPlotDrawsNoTicksAndMapsNoPixels)
{
    ensureApp();
    // Only 8 pixels remain for the plot. A plain mapping of pixel 55 would give 62.5, but PixelToX
    // must answer 0 for a plot this narrow.
    ChartFixture f(58, 100);
    const QImage img = f.render();
    for (int x = 50; x < 58; ++x)
        EXPECT_EQ(img.pixel(x, 100 - 25 + 8), qRgb(0, 0, 0));
    const POINT p{55, 10};
    EXPECT_EQ(f.chart->PixelToX(&p), 0);
}

TEST(Chartform, PressAndReleaseWithoutRowsReachTheSink)
{
    ensureApp();
    ChartFixture f(400, 300);
    RecordingSink sink;
    f.chart->SetEventSink(&sink);
    sendMouse(f.window, QEvent::MouseButtonPress, {200, 100}, Qt::LeftButton);
    sendMouse(f.window, QEvent::MouseButtonRelease, {200, 100}, Qt::LeftButton);
    sendMouse(f.window, QEvent::MouseButtonPress, {210, 100}, Qt::RightButton);
    sendMouse(f.window, QEvent::MouseButtonRelease, {210, 100}, Qt::RightButton);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"LeftDown", "LeftUp", "RightDown", "RightUp"}));
    EXPECT_EQ(sink.points.front(), (POINT{200, 100}));
}

TEST(Chartform, WheelZoomTellsTheSinkBeforeAndAfter)
{
    ensureApp();
    ChartFixture f(450, 300);
    RecordingSink sink;
    sink.watched = f.chart.get();
    f.chart->SetEventSink(&sink);
    // The plot runs from 50 to 450; the pointer at 250 is the middle.
    sendWheel(f.window, {250, 100}, 120);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"ZoomBegin1", "ZoomEnd1"}));
    EXPECT_EQ(sink.minAtBegin, 0);
    EXPECT_EQ(sink.maxAtBegin, 100);
    // Still the old range, which proves that the callback runs before the zoom is applied.
    EXPECT_EQ(sink.rangeAtBegin, std::make_pair(0.0, 100.0));
    EXPECT_NEAR(xRange(f.chart.get()).first, 10, 1e-9);
    EXPECT_NEAR(xRange(f.chart.get()).second, 90, 1e-9);
    f.chart->SetZoomFlags(0, 1);
    // With these flags the wheel must leave the x range alone.
    sendWheel(f.window, {250, 100}, -120);
    EXPECT_NEAR(xRange(f.chart.get()).first, 10, 1e-9);
}

TEST(Chartform, DragPansTheXRangeAndTellsTheSinkAfterwards)
{
    ensureApp();
    ChartFixture f(450, 300);
    RecordingSink sink;
    sink.watched = f.chart.get();
    f.chart->SetEventSink(&sink);
    sendMouse(f.window, QEvent::MouseButtonPress, {250, 100}, Qt::LeftButton);
    // The 40 pixels are 0.1 of 400, so the range moves by 10 against the drag, to -10..90.
    sendMouse(f.window, QEvent::MouseMove, {290, 100}, Qt::LeftButton); // a tenth of the plot
    EXPECT_NEAR(xRange(f.chart.get()).first, -10, 1e-9);
    EXPECT_NEAR(xRange(f.chart.get()).second, 90, 1e-9);
    sendMouse(f.window, QEvent::MouseButtonRelease, {290, 100}, Qt::LeftButton);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"LeftDown", "Drag", "LeftUp"}));
}

TEST(Chartform, CursorDragMovesTheCursor)
{
    ensureApp();
    ChartFixture f(450, 300);
    f.chart->ShowCursors(1);
    // Cursor A at 40 lies at pixel 50 + 160 = 210.
    sendMouse(f.window, QEvent::MouseButtonPress, {211, 100}, Qt::LeftButton);
    sendMouse(f.window, QEvent::MouseMove, {250, 100}, Qt::LeftButton);
    sendMouse(f.window, QEvent::MouseButtonRelease, {250, 100}, Qt::LeftButton);
    double a = 0, b = 0;
    f.chart->GetCursorPositions(&a, &b);
    EXPECT_NEAR(a, 50, 1e-9);
    EXPECT_EQ(b, 60);
    // A drag that holds a cursor must not pan the chart as well.
    EXPECT_EQ(xRange(f.chart.get()), std::make_pair(0.0, 100.0));
}

TEST(Chartform, TimeAxisInMinutesChoosesItsStepOnMinutes)
{
    ensureApp();
    ChartFixture f(600, 300);
    f.chart->SetXLabelFormat(1);
    f.chart->SetXRange(0, 600); // ten minutes over 550 pixels: a step of one minute, 55 pixels apart
    const QImage img = f.render();
    const int axisY = 300 - 25;
    // Ten pixels down is past the 6 pixel minor ticks, so white here means a major tick.
    EXPECT_EQ(img.pixel(50 + 55, axisY + 10), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(50 + 110, axisY + 10), qRgb(255, 255, 255));
    // In seconds the step would be 100 s, 91 pixels apart: no major tick there.
    EXPECT_EQ(img.pixel(50 + 91, axisY + 10), qRgb(0, 0, 0));
}

TEST(Chartform, CursorsCloseTogetherDrawOnlyTheirLines)
{
    ensureApp();
    ChartFixture f(600, 300);
    f.chart->ShowCursors(1);
    f.chart->SetCursorColors(RGB(255, 0, 0), RGB(0, 255, 0));
    // Counts painted pixels around the height of the value texts, a tenth down the plot. It starts
    // 8 pixels right of px so that the cursor line itself is not counted.
    auto nonBlackRightOf = [&](int px) {
        const QImage img = f.render();
        int count = 0;
        const int y = int(275 * 0.1);
        for (int x = px + 8; x < px + 100; ++x)
            for (int dy = -8; dy <= 8; ++dy)
                count += img.pixel(x, y + dy) != qRgb(0, 0, 0);
        return count;
    };
    // 5.5 pixels per unit: A at 40 is pixel 270; B 4 pixels further.
    f.chart->SetCursorPositions(40, 40 + 4 / 5.5);
    EXPECT_EQ(nonBlackRightOf(274), 0);
    f.chart->SetCursorPositions(40, 60);
    EXPECT_GT(nonBlackRightOf(380), 0); // the value text of B beside its line
    const QImage img = f.render();
    EXPECT_EQ(img.pixel(270, 200), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(380, 200), qRgb(0, 255, 0));
}

} // namespace
} // namespace chart::test

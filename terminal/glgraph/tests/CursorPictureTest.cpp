// A trend's cursor marks and their read-out as a person sees them, on an X server of the test's own (the test
// program runs again on it as a child): over a rising line, one sample a pixel column, the "+" of cursor A
// and the "x" of cursor B stand on the drawn line over the sample each cursor reads, the read-out shows
// values near those samples, and the read-out window lets the graph show through wherever it has no text.
// Writes screenshots/cursor-readout.png and, on a time axis with dates, cursor-readout-time.png into the
// build folder.
//
// Over the bars of a spectrum or bar graph the "+" of cursor A and the "x" of cursor B stand on the tops of
// the bars of their orders and their read-out beside them shows those bars' values; over a logarithmic
// line the read-out shows the values of the lines, not their heights on the screen. Writes
// screenshots/wave-cursor-readout.png.
#include "terminal/CursorWnd.h"
#include "terminal/Fonts.h"
#include "terminal/LogCursorWnd.h"
#include "terminal/glgraph/TrendGraphGL.h"
#include "terminal/glgraph/WaveGraphGL.h"
#include "tests/support/ScreenshotApp.h"
#include "tests/support/TextInk.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QOpenGLWidget>
#include <QScreen>
#include <QTest>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace glgraph {
namespace {

constexpr const char* kChildVariable = "ORVIX_CURSOR_PICTURE_CHILD";
constexpr COLORREF kTrace = 0x00FFFF; // yellow
constexpr int kSamples = 600;
// Over the middle of the line, clear of both marks.
const QRect kReadout(165, 10, 270, 270);

// The rising line: sample k is -90 + 0.3 k on a fixed scale of -100 to 100.
double Sample(int k)
{
    return -90 + 0.3 * k;
}

struct Mark {
    double x = 0; // pixel column
    double y = 0; // pixel row from the bottom
    int pixels = 0;
};

// The centre of the white pixels (only the cursor marks are white) in columns [from, to) and rows from
// firstRow down (below a graph's label lines, which are white too).
Mark WhiteCentre(const QImage& image, int from, int to, int firstRow = 0)
{
    Mark m;
    for (int row = firstRow; row < image.height(); ++row)
        for (int x = from; x < to; ++x)
            if ((image.pixel(x, row) & 0xFFFFFF) == 0xFFFFFF) {
                m.x += x;
                m.y += image.height() - 1 - row;
                ++m.pixels;
            }
    if (m.pixels) {
        m.x /= m.pixels;
        m.y /= m.pixels;
    }
    return m;
}

// The pixels of one colour (0xRRGGBB) inside a rectangle.
int Pixels(const QImage& image, const QRect& rect, QRgb colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == colour;
    return n;
}

// The mean row (from the bottom) of the trace's colour in pixel column x, between the legends (the top and
// the bottom 35 rows); -1 when it is not there.
double TraceRow(const QImage& image, int x)
{
    double sum = 0;
    int n = 0;
    for (int row = 35; row < image.height() - 35; ++row)
        if ((image.pixel(x, row) & 0xFFFFFF) == 0xFFFF00) {
            sum += image.height() - 1 - row;
            ++n;
        }
    return n ? sum / n : -1;
}

void CheckCursors()
{
    support::ScreenshotApp app("GlCursorPictureTests");
    QWidget window;
    window.setWindowTitle(QStringLiteral("trend cursors"));
    window.setFixedSize(602, 302);
    auto* frame = new CTrendGraphGL(&window);
    frame->setGeometry(0, 0, 602, 302);
    frame->SetXMin(0);
    frame->SetXMax(kSamples);
    CTrendSingleGraphGL* trend = frame->AddTrend();
    trend->SetName("T1_U1[V]");
    trend->SetUnit("V");
    trend->SetColour(kTrace);
    trend->SetFixedScale(1);
    trend->SetRange(100, -100);
    CCursorWnd readout;
    readout.Create(kReadout, &window);
    readout.SetXUnitA("");
    readout.SetXUnitB("");
    readout.SetSourceA(trend);
    readout.SetSourceB(trend);
    // Halfway into sample 150's and sample 450's pixel columns.
    readout.SetPositionA(150.5);
    readout.SetPositionB(450.5);
    int frames = 0;
    QObject::connect(frame, &QOpenGLWidget::frameSwapped, frame, [&frames] { ++frames; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Placing the frame emptied its curve; the samples come once it has its size.
    std::vector<double> samples(kSamples);
    for (int k = 0; k < kSamples; ++k)
        samples[static_cast<std::size_t>(k)] = Sample(k);
    ASSERT_EQ(trend->Append(samples.data(), kSamples), 1);
    const int before = frames;
    frame->Redraw();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return frames > before && readout.ValidA() && readout.ValidB(); }, 20000));

    // The samples under the cursors, and the read-out's values of them: the marks' heights on the scale.
    double a = 0, b = 0;
    ASSERT_TRUE(trend->GetCursorValueA(&a));
    ASSERT_TRUE(trend->GetCursorValueB(&b));
    EXPECT_EQ(a, Sample(150));
    EXPECT_EQ(b, Sample(450));
    EXPECT_NEAR(readout.ValueA(), Sample(150), 0.02 * 200) << "within 2 % of the scale";
    EXPECT_NEAR(readout.ValueB(), Sample(450), 0.02 * 200);

    const QImage image = frame->grabFramebuffer();
    ASSERT_EQ(image.width(), 602);
    const Mark plus = WhiteCentre(image, 0, 301), cross = WhiteCentre(image, 301, 602);
    // A "+" and an "x" of two 20-pixel strokes 2 pixels wide each.
    EXPECT_GT(plus.pixels, 60);
    EXPECT_LT(plus.pixels, 100);
    EXPECT_GT(cross.pixels, 60);
    EXPECT_LT(cross.pixels, 140);
    // The newest sample stands in the rightmost columns, one sample a column: sample s in columns s, s + 1.
    EXPECT_NEAR(plus.x, 150.5, 2.0);
    EXPECT_NEAR(cross.x, 450.5, 2.0);
    // Each mark stands on the drawn line: halfway between the line's rows 15 columns either side.
    for (const Mark& m : {plus, cross}) {
        const int x = static_cast<int>(std::lround(m.x));
        const double left = TraceRow(image, x - 15), right = TraceRow(image, x + 15);
        ASSERT_GE(left, 0) << m.x;
        ASSERT_GE(right, 0) << m.x;
        EXPECT_NEAR(m.y, (left + right) / 2, 2.0) << "mark at column " << m.x;
    }
    // The "+" is upright: its rows hold a 20-pixel bar; the "x" has none.
    int widestPlusRow = 0, widestCrossRow = 0;
    for (int row = 0; row < image.height(); ++row) {
        int p = 0, c = 0;
        for (int x = 0; x < 602; ++x)
            if ((image.pixel(x, row) & 0xFFFFFF) == 0xFFFFFF)
                (x < 301 ? p : c) += 1;
        widestPlusRow = std::max(widestPlusRow, p);
        widestCrossRow = std::max(widestCrossRow, c);
    }
    EXPECT_GE(widestPlusRow, 19);
    EXPECT_LE(widestCrossRow, 6);

    // As the screen shows it: the read-out's grey text, and the line seen through the read-out around it.
    // The read-out renders anew for each value the marks report; that repaints the read-out, never the
    // graph under it (which would report again, without end).
    const int settled = frames;
    QTest::qWait(200);
    EXPECT_LE(frames, settled + 1) << "the graph keeps repainting";
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    ASSERT_FALSE(shot.isNull());
    const QImage screen = shot.toImage();
    EXPECT_GT(Pixels(screen, kReadout, 0xC8C8C8), 200) << "the read-out's text";
    EXPECT_GT(Pixels(screen, kReadout, 0xFFFF00), 50) << "the line under the read-out shows through";
    std::filesystem::create_directories(std::filesystem::path(ORVIX_CURSOR_SCREENSHOT).parent_path());
    EXPECT_TRUE(shot.save(QStringLiteral(ORVIX_CURSOR_SCREENSHOT)));

    // On a time axis the read-out adds the two date lines below its seven: its text reaches about a line
    // further down.
    const auto textRows = [](const QImage& image) {
        return support::InkBox(image, kReadout, [](QRgb p) { return (p & 0xFFFFFF) == 0xC8C8C8; });
    };
    const QRect decimal = textRows(screen);
    frame->SetXUnit("ms");
    frame->ShowTimeLabels(true);
    readout.SetXMode(CCursorWnd::kTime);
    readout.SetTimeReference(kSamples, 0);
    frame->Redraw();
    QImage timed;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            timed = window.screen()->grabWindow(window.winId()).toImage();
            return textRows(timed).height() > decimal.height();
        },
        20000));
    const int line = QFontMetrics(terminal::TerminalFont(20, 400, QStringLiteral("Arial"))).height();
    EXPECT_NEAR(textRows(timed).height() - decimal.height(), line + 1, 4);
    EXPECT_TRUE(timed.save(QStringLiteral(ORVIX_CURSOR_TIME_SCREENSHOT)));
}

constexpr const char* kWaveChildVariable = "ORVIX_WAVE_CURSOR_PICTURE_CHILD";
constexpr int kWidth = 800, kHeight = 300;
// Where the histogram puts a band's read-out: 250 pixels in from the graph's right edge, 5 below its top.
const QRect kWaveReadout(kWidth - 250, 5, 235, kHeight - 10);

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "|";
    return all;
}

void CheckWaveCursors()
{
    support::ScreenshotApp app("GlWaveCursorPictureTests");
    QWidget window;
    window.setWindowTitle(QStringLiteral("bar cursors"));
    window.setFixedSize(kWidth, kHeight);
    auto* graph = new CWaveGraphGL(&window);
    graph->setGeometry(0, 0, kWidth, kHeight);
    graph->SetVisibleRange(20, 0);
    CWaveSingleGraphGL* trace = graph->Trace();
    trace->SetName("U1");
    trace->SetUnit("V");
    trace->SetColour(0x00FFFF); // yellow
    trace->SetPrefixMode(1);
    trace->SetDrawMode(CWaveSingleGraphGL::kBars);
    trace->SetYRange(200, 0);
    // Order k's bar is 10 k volts.
    std::vector<double> bars(21);
    for (int k = 0; k <= 20; ++k)
        bars[static_cast<std::size_t>(k)] = 10.0 * k;
    trace->SetSamples(bars.size(), bars.data(), 0);
    CLogCursorWnd readout;
    readout.ShowDeltaLines(false);
    readout.SetXMode(CCursorWnd::kWhole);
    readout.Create(kWaveReadout, &window);
    readout.SetSourceA(trace);
    readout.SetSourceB(trace);
    readout.SetPositionA(5);
    readout.SetPositionB(15);
    readout.SetXUnitA("order");
    readout.SetXUnitB("order");
    int frames = 0;
    QObject::connect(graph, &QOpenGLWidget::frameSwapped, graph, [&frames] { ++frames; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames > 0 && readout.ValidA() && readout.ValidB(); }, 20000));
    EXPECT_EQ(Joined(readout.ReadoutLines(0)),
              "Y+:   50.000 V|Yx:   150.000 V|ΔY:   100.000 V|X+:   5 order|Xx:   15 order|");

    // The plot runs from column 8 to 792 and row 6 to 272 (from the bottom): 21 places of 784 / 21 pixels,
    // order k's centre at 8 + (k + 0.5) x 784 / 21; a bar of v volts reaches 6 + v / 200 x 266.
    const QImage image = graph->grabFramebuffer();
    ASSERT_EQ(image.width(), kWidth);
    const Mark plus = WhiteCentre(image, 0, kWidth / 2, 40),
               cross = WhiteCentre(image, kWidth / 2, kWidth, 40);
    EXPECT_GT(plus.pixels, 60);
    EXPECT_LT(plus.pixels, 100);
    EXPECT_GT(cross.pixels, 60);
    EXPECT_LT(cross.pixels, 140);
    EXPECT_NEAR(plus.x, 8 + 5.5 * 784 / 21, 2.0);
    EXPECT_NEAR(cross.x, 8 + 15.5 * 784 / 21, 2.0);
    EXPECT_NEAR(plus.y, 6 + 50.0 / 200 * 266, 2.0);
    EXPECT_NEAR(cross.y, 6 + 150.0 / 200 * 266, 2.0);

    // As the screen shows it: the read-out's grey text, and the bars seen through it around the text.
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    ASSERT_FALSE(shot.isNull());
    const QImage screen = shot.toImage();
    EXPECT_GT(Pixels(screen, kWaveReadout, 0xC8C8C8), 200) << "the read-out's text";
    EXPECT_GT(Pixels(screen, kWaveReadout, 0xFFFF00), 500) << "the bars under the read-out show through";
    std::filesystem::create_directories(std::filesystem::path(ORVIX_WAVE_CURSOR_SCREENSHOT).parent_path());
    EXPECT_TRUE(shot.save(QStringLiteral(ORVIX_WAVE_CURSOR_SCREENSHOT)));

    // A logarithmic line over four decades below 100 V, line k at 10^(k / 4 - 3) V: the marks stand at the
    // lines' heights on that scale (1 V halfway up, 10 V three quarters), the read-out shows the values.
    for (int k = 0; k <= 20; ++k)
        bars[static_cast<std::size_t>(k)] = std::pow(10.0, k / 4.0 - 3);
    trace->SetDrawMode(CWaveSingleGraphGL::kLine);
    trace->SetLogarithmic(true);
    trace->SetYRange(100, 0);
    trace->SetSamples(bars.size(), bars.data(), 0);
    readout.SetPositionA(12);
    readout.SetPositionB(16);
    const int before = frames;
    graph->update();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return frames > before && readout.ValidA() && std::abs(readout.ValueB() - 10) < 1e-6; },
        20000));
    EXPECT_NEAR(readout.ValueA(), 1, 1e-9);
    EXPECT_EQ(Joined(readout.ReadoutLines(0)),
              "Y+:   1.000 V|Yx:   10.000 V|ΔY:   9.000 V|X+:   12 order|Xx:   16 order|");
    double x = 0, y = 0;
    ASSERT_TRUE(trace->CursorMark(false, x, y));
    EXPECT_NEAR(y, 6 + 0.5 * 266, 0.5);
    ASSERT_TRUE(trace->CursorMark(true, x, y));
    EXPECT_NEAR(y, 6 + 0.75 * 266, 0.5);
    // A cursor beyond the samples reads nothing.
    readout.SetPositionB(21);
    graph->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !readout.ValidB(); }, 20000));
    EXPECT_EQ(readout.ReadoutLines(0)[1], "Yx:   ***.***");

    // A line of more samples than pixels (2000 over 784 columns) draws its strokes in the 783 columns
    // between the frame's edges: sample 1000 in column 1000 x 783 / 2000 = 391 (its middle at 8 + 391.5),
    // and its mark stands there, on the line at 100 V of 0 .. 200 V.
    std::vector<double> flat(2000, 100.0);
    trace->SetLogarithmic(false);
    trace->SetYRange(200, 0);
    trace->SetSamples(flat.size(), flat.data(), 0);
    graph->SetVisibleRange(1999, 0);
    readout.SetPositionA(1000);
    readout.SetPositionB(1900); // in the right half, out of the way
    const int dense = frames;
    graph->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames > dense && readout.ValidA() && readout.ValueA() == 100; },
                                20000));
    // (Looked for in the 80 columns around it: its right arm reaches across the middle of the graph.)
    const Mark onLine = WhiteCentre(graph->grabFramebuffer(), 360, 440, 40);
    double markX = 0, markY = 0;
    ASSERT_TRUE(trace->CursorMark(false, markX, markY));
    EXPECT_NEAR(markX, 8 + 391.5, 1e-9);
    EXPECT_GT(onLine.pixels, 60);
    EXPECT_NEAR(onLine.x, 8 + 391.5, 1.5);
    EXPECT_NEAR(onLine.y, 6 + 0.5 * 266, 1.5);
}

// Mesa's software renderer stays loaded to the end, so that the leak checker can still read the frames of
// what it keeps.
void KeepGlDriver()
{
    dlopen(ORVIX_GL_DRIVER, RTLD_NOW | RTLD_NODELETE);
}

TEST(CursorPicture, MarksStandOnTheLineOverTheSamplesTheyRead)
{
    if (std::getenv(kChildVariable)) {
        KeepGlDriver();
        CheckCursors();
        return;
    }
    std::filesystem::remove(ORVIX_CURSOR_SCREENSHOT);
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    EXPECT_EQ(
        support::RunSelfOnDisplay(x.display(), "CursorPicture.MarksStandOnTheLine*", kChildVariable, 150s),
        0);
    EXPECT_TRUE(std::filesystem::exists(ORVIX_CURSOR_SCREENSHOT));
}

TEST(CursorPicture, MarksStandOnTheBarsTheirReadoutShows)
{
    if (std::getenv(kWaveChildVariable)) {
        KeepGlDriver();
        CheckWaveCursors();
        return;
    }
    std::filesystem::remove(ORVIX_WAVE_CURSOR_SCREENSHOT);
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    EXPECT_EQ(support::RunSelfOnDisplay(x.display(), "CursorPicture.MarksStandOnTheBars*", kWaveChildVariable,
                                        150s),
              0);
    EXPECT_TRUE(std::filesystem::exists(ORVIX_WAVE_CURSOR_SCREENSHOT));
}

} // namespace
} // namespace glgraph

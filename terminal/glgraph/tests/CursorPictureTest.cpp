// A trend's cursor marks and their read-out as a person sees them, on an X server of the test's own (the test
// program runs again on it as a child): over a rising line, one sample a pixel column, the "+" of cursor A
// and the "x" of cursor B stand on the drawn line over the sample each cursor reads, the read-out shows
// values near those samples, and the read-out window lets the graph show through wherever it has no text.
// Writes screenshots/cursor-readout.png and, on a time axis with dates, cursor-readout-time.png into the
// build folder.
#include "terminal/CursorWnd.h"
#include "terminal/Fonts.h"
#include "terminal/glgraph/TrendGraphGL.h"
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

// The centre of the white pixels (only the cursor marks are white) in columns [from, to).
Mark WhiteCentre(const QImage& image, int from, int to)
{
    Mark m;
    for (int row = 0; row < image.height(); ++row)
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
    int grey = 0, traceInside = 0;
    for (int y = kReadout.top(); y <= kReadout.bottom(); ++y)
        for (int x = kReadout.left(); x <= kReadout.right(); ++x) {
            const QRgb p = screen.pixel(x, y) & 0xFFFFFF;
            grey += p == 0xC8C8C8;
            traceInside += p == 0xFFFF00;
        }
    EXPECT_GT(grey, 200) << "the read-out's text";
    EXPECT_GT(traceInside, 50) << "the line under the read-out shows through";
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
    EXPECT_EQ(support::RunSelfOnDisplay(x.display(), "CursorPicture.*", kChildVariable, 150s), 0);
    EXPECT_TRUE(std::filesystem::exists(ORVIX_CURSOR_SCREENSHOT));
}

} // namespace
} // namespace glgraph

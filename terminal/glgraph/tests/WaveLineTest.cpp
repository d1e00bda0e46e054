// The wave graph's line as a person sees it, read back from the window's frame buffer on an X server of
// the test's own (the test program runs again on it as a child): over more samples than pixel columns each
// column lights exactly the rows its samples cover, worked out here from the raw samples; over no more
// samples than columns the line is the strip through the samples, pixel for pixel as a plain line strip
// through the same points draws it. A column of no numbers is a break in the dense line. Writes
// screenshots/wave-line-pictures.png into the build folder (a dense sine, noise, a square wave, a step and a
// sparse sine). The rectangles the dense strokes are drawn with are checked without a window.
#include "terminal/glgraph/WaveGraphGL.h"
#include "tests/support/ScreenshotApp.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QOpenGLWidget>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <GL/gl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace glgraph {
namespace {

constexpr const char* kChildVariable = "ORVIX_WAVE_LINE_CHILD";

TEST(WaveLineStrokes, RectanglesCoverEveryRowOfEveryColumnOnce)
{
    std::mt19937 random(51);
    const auto spans = [&](int columns, int rows, int holes) {
        std::vector<RowSpan> s(static_cast<std::size_t>(columns));
        for (RowSpan& span : s) {
            const int a = static_cast<int>(random() % static_cast<unsigned>(rows));
            const int b = static_cast<int>(random() % static_cast<unsigned>(rows));
            span = {std::min(a, b), std::max(a, b),
                    holes == 0 || random() % static_cast<unsigned>(holes) != 0};
        }
        return s;
    };
    struct Case {
        const char* name;
        std::vector<RowSpan> spans;
        std::size_t mostRectangles; // 0: two a filled column
    };
    std::vector<Case> cases = {
        {"alike", std::vector<RowSpan>(500, RowSpan{3, 290, true}), 1},
        {"one column", {{-1, 7, true}}, 1},
        {"none filled", std::vector<RowSpan>(20), 0},
        {"random", spans(400, 300, 0), 0},
        {"random with empty columns", spans(400, 300, 5), 0},
        {"short strokes", spans(600, 6, 0), 0},
    };
    // A noisy band: every column from about 40 to about 260, the ends a few rows apart.
    std::vector<RowSpan> band(1000);
    for (RowSpan& s : band)
        s = {40 + static_cast<int>(random() % 5), 256 + static_cast<int>(random() % 5), true};
    cases.push_back({"noisy band", band, 0});
    for (const Case& t : cases) {
        std::vector<PixelRect> rects;
        CoverSpans(t.spans, rects);
        // Every pixel's count of rectangles over it, rows -10 to 310.
        const int columns = static_cast<int>(t.spans.size());
        std::vector<int> cover(static_cast<std::size_t>(columns) * 321, 0);
        bool inside = true;
        for (const PixelRect& r : rects) {
            inside = inside && r.left >= 0 && r.right <= columns && r.left < r.right && r.bottom >= -10 &&
                     r.top <= 311 && r.bottom < r.top;
            for (int x = std::max(r.left, 0); x < std::min(r.right, columns); ++x)
                for (int y = std::max(r.bottom, -10); y < std::min(r.top, 311); ++y)
                    ++cover[static_cast<std::size_t>(x) * 321 + static_cast<std::size_t>(y + 10)];
        }
        EXPECT_TRUE(inside) << t.name;
        int wrong = 0;
        std::size_t filled = 0;
        for (int x = 0; x < columns; ++x) {
            const RowSpan& s = t.spans[static_cast<std::size_t>(x)];
            filled += s.filled ? 1 : 0;
            for (int y = -10; y <= 310; ++y) {
                const int want = s.filled && y >= s.low && y <= s.high ? 1 : 0;
                wrong += cover[static_cast<std::size_t>(x) * 321 + static_cast<std::size_t>(y + 10)] != want;
            }
        }
        EXPECT_EQ(wrong, 0) << t.name;
        EXPECT_LE(rects.size(), t.mostRectangles ? t.mostRectangles : 2 * filled) << t.name;
    }
    // The noisy band's common rows go into a few wide rectangles, not one stroke a column.
    std::vector<PixelRect> rects;
    CoverSpans(band, rects);
    const auto widest =
        std::max_element(rects.begin(), rects.end(), [](const PixelRect& a, const PixelRect& b) {
            return a.right - a.left < b.right - b.left;
        });
    ASSERT_NE(widest, rects.end());
    EXPECT_EQ(widest->right - widest->left, 1000);
    EXPECT_GE(widest->top - widest->bottom, 256 - 44);
}

// ---- pictures ----

constexpr COLORREF kTrace = 0x00FFFF;     // yellow
constexpr int kMargin = 16, kLabels = 34; // the graph's room beside and above its plot

struct Signal {
    const char* name;
    std::vector<double> samples;
    double top;
    double bottom;
    // The visible X range; upper below 0: all samples.
    double lower = 0;
    double upper = -1;
};

std::vector<double> Make(std::size_t n, const std::function<double(std::size_t)>& f)
{
    std::vector<double> v(n);
    for (std::size_t k = 0; k < n; ++k)
        v[k] = f(k);
    return v;
}

// Uniform noise in [-amplitude, amplitude) from a fixed linear congruential sequence.
std::function<double(std::size_t)> Noise(double amplitude)
{
    auto state = std::make_shared<std::uint32_t>(77);
    return [state, amplitude](std::size_t) {
        *state = *state * 1664525u + 1013904223u;
        return (static_cast<double>(*state >> 8) / 16777216.0 * 2 - 1) * amplitude;
    };
}

// A sine of the period (in samples) and amplitude.
std::function<double(std::size_t)> Sine(double period, double amplitude)
{
    return [=](std::size_t k) { return amplitude * std::sin(static_cast<double>(k) * 2 * M_PI / period); };
}

// A graph whose plot is width by height pixels, showing all of the signal as a line.
CWaveGraphGL* AddGraph(QWidget* parent, const Signal& s, int width, int height)
{
    auto* graph = new CWaveGraphGL(parent);
    graph->setFixedSize(width + kMargin, height + kLabels);
    graph->SetVisibleRange(s.upper < 0 ? static_cast<double>(s.samples.size() - 1) : s.upper, s.lower);
    graph->Trace()->SetName(s.name);
    graph->Trace()->SetYRange(s.top, s.bottom);
    graph->Trace()->SetColour(kTrace);
    graph->Trace()->SetSamples(s.samples.size(), s.samples.data(), 0);
    return graph;
}

// The window rows (origin bottom) of the trace's colour in each pixel column, from the bottom, between
// the window's bottom and 5 rows above the plot (the trace's name stands above that, in its colour).
std::vector<std::vector<int>> TraceRows(const QImage& image, const QRect& plot)
{
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(image.width()));
    for (int y = 0; y < plot.top() + plot.height() + 5; ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, image.height() - 1 - y) & 0xFFFFFF) == 0xFFFF00)
                rows[static_cast<std::size_t>(x)].push_back(y);
    return rows;
}

// The row a value falls in: the plot's bottom edge is window Y `bottom`, its top edge bottom + height, and
// a point on a pixel's lower edge counts to the pixel below it (as the frame's own lines light it).
int RowOf(double value, const Signal& s, int bottom, int height)
{
    const double fraction = std::clamp((value - s.bottom) / (s.top - s.bottom), 0.0, 1.0);
    return static_cast<int>(std::ceil(bottom + fraction * height)) - 1;
}

void CheckDenseColumns()
{
    support::ScreenshotApp app("GlWaveLineTests");
    constexpr int kWidth = 600, kHeight = 240;
    const std::vector<Signal> runs = {
        {"a sine of many periods a column", Make(1000000, Sine(628.3, 100)), 110, -110},
        {"a sine that fills the height", Make(1000000, Sine(628.3, 100)), 100, -100},
        {"noise", Make(100000, Noise(80)), 100, -100},
        {"a sine with noise",
         Make(300000, [n = Noise(4), s = Sine(3000, 85)](std::size_t k) { return s(k) + n(k); }), 100, -100},
        {"a slow sine", Make(100000, Sine(150000, 90)), 100, -100},
        {"a square wave", Make(100000, [](std::size_t k) { return (k / 7000) % 2 ? 80.0 : -80.0; }), 100,
         -100},
        // 100 samples a column: the step lies between columns 299 and 300.
        {"a step between two columns", Make(59900, [](std::size_t k) { return k < 30000 ? -50.0 : 60.0; }),
         100, -100},
        // Two samples a column rising 12 rows a column: neighbouring columns do not meet.
        {"a steep saw", Make(1200, [](std::size_t k) { return static_cast<double>(k % 40) * 5 - 100; }), 100,
         -100},
        {"one sample more than columns", Make(kWidth + 1, Sine(300, 90)), 100, -100},
        // A spectrum's lowest lines: the one line above zero stands in the first column.
        {"a lone line in the first column", Make(10000, [](std::size_t k) { return k == 5 ? 90.0 : 0.0; }),
         100, 0},
        // 100 samples a column; whole columns of no number (the first two, one, ten and the last) stand at
        // the bottom of the range, and their neighbours reach down to them.
        {"a sine with columns of no number",
         Make(59900,
              [s = Sine(9000, 90)](std::size_t k) {
                  const std::size_t c = k / 100;
                  return c < 2 || c == 150 || (c >= 300 && c < 310) || c == 598 ? NAN : s(k);
              }),
         100, -100},
        // Only samples 20000 .. 79999 of 100000 are in view.
        {"a noisy sine scrolled to its middle",
         Make(100000, [n = Noise(6), s = Sine(7000, 80)](std::size_t k) { return s(k) + n(k); }), 100, -100,
         20000, 79999},
    };
    for (const Signal& s : runs) {
        QWidget window;
        CWaveGraphGL* graph = AddGraph(&window, s, kWidth, kHeight);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect plot = graph->GlPlot();
        ASSERT_EQ(plot.width(), kWidth);
        ASSERT_EQ(plot.height(), kHeight);
        const std::vector<std::vector<int>> lit = TraceRows(graph->grabFramebuffer(), plot);
        // The frame's edges stand in pixel columns left - 1 and left + width - 1: the trace has the
        // width - 1 columns between them. Each column's samples (visible sample k in column
        // k * columns / count), their rows, and the rows lit: the samples' rows, reaching on to one row
        // short of the column before where the two do not meet. A sample that is no number stands at the
        // bottom of the range.
        constexpr int kColumns = kWidth - 1;
        const std::size_t first = static_cast<std::size_t>(s.lower);
        const std::size_t count =
            (s.upper < 0 ? s.samples.size() : static_cast<std::size_t>(s.upper) + 1) - first;
        std::vector<double> low(kColumns, INFINITY), high(kColumns, -INFINITY);
        std::vector<bool> numbers(kColumns, false);
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t c = k * kColumns / count;
            const double v = std::isnan(s.samples[first + k]) ? s.bottom : s.samples[first + k];
            numbers[c] = true;
            low[c] = std::min(low[c], v);
            high[c] = std::max(high[c], v);
        }
        int wrong = 0;
        for (int c = 0; c < kColumns; ++c) {
            const int lo = RowOf(low[c], s, plot.top(), kHeight), hi = RowOf(high[c], s, plot.top(), kHeight);
            int from = lo, to = hi;
            if (c > 0 && numbers[static_cast<std::size_t>(c - 1)]) {
                from = std::min(lo, RowOf(high[c - 1], s, plot.top(), kHeight) + 1);
                to = std::max(hi, RowOf(low[c - 1], s, plot.top(), kHeight) - 1);
            }
            // Column c stands in pixel column left + c; the frame covers the rows below the plot's bottom
            // and from its top edge on.
            std::vector<int> want;
            for (int y = from; numbers[static_cast<std::size_t>(c)] && y <= to; ++y)
                if (y >= plot.top() && y < plot.top() + kHeight - 1)
                    want.push_back(y);
            const std::vector<int>& got = lit[static_cast<std::size_t>(plot.left() + c)];
            if (got != want && ++wrong <= 3)
                ADD_FAILURE() << s.name << ", column " << c << ": rows " << (got.empty() ? -1 : got.front())
                              << ".." << (got.empty() ? -1 : got.back()) << " (" << got.size() << ") lit, "
                              << (want.empty() ? -1 : want.front()) << ".."
                              << (want.empty() ? -1 : want.back()) << " from the samples";
        }
        EXPECT_EQ(wrong, 0) << s.name;
        // Nothing of the trace outside the plot's free pixels.
        for (int x = 0; x < static_cast<int>(lit.size()); ++x) {
            if (x < plot.left() || x > plot.left() + kWidth - 2) {
                EXPECT_TRUE(lit[static_cast<std::size_t>(x)].empty()) << s.name << ", pixel column " << x;
            }
        }
    }
}

// Bars denser than the pixels: the columns between the frame's edges hold them, the first and the last one
// included. Two lone bars of 90 on a scale of 0 .. 100, in the run's first and last column, stand from the
// plot's bottom up to the row of 90, and nothing else of the trace is lit.
void CheckDenseBars()
{
    support::ScreenshotApp app("GlWaveLineTests");
    constexpr int kWidth = 600, kHeight = 240;
    const Signal s{"two lone bars",
                   Make(10000, [](std::size_t k) { return k == 5 || k == 9999 ? 90.0 : 0.0; }), 100, 0};
    QWidget window;
    CWaveGraphGL* graph = AddGraph(&window, s, kWidth, kHeight);
    graph->Trace()->SetDrawMode(CWaveSingleGraphGL::kBars);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect plot = graph->GlPlot();
    const std::vector<std::vector<int>> lit = TraceRows(graph->grabFramebuffer(), plot);
    // A bar fills the rows whose middles lie between its base and its top.
    const int top = static_cast<int>(std::ceil(plot.top() + 0.9 * kHeight - 0.5)) - 1;
    std::vector<int> bar;
    for (int y = plot.top(); y <= top; ++y)
        bar.push_back(y);
    for (int x = 0; x < static_cast<int>(lit.size()); ++x) {
        const bool at = x == plot.left() || x == plot.left() + kWidth - 2;
        EXPECT_EQ(lit[static_cast<std::size_t>(x)], at ? bar : std::vector<int>{}) << "pixel column " << x;
    }
}

// Strokes three pixels wide over a spectrum of three lone lines (samples 5, 5000 and 9999 of 10000 at 90 on a
// scale of 0 .. 100, the rest 0, on the plot's bottom edge): each line lights three adjacent pixel columns
// from the plot's bottom up to the row of 90, and nothing else of the trace is lit; the first and the
// last stand clear of the frame, with at least three dark columns between the frame's edges (pixel columns
// left - 1 and left + width - 1) and their strokes, and each stands where its sample lies along the plot
// within those few columns.
void CheckWideStrokes()
{
    support::ScreenshotApp app("GlWaveLineTests");
    constexpr int kWidth = 600, kHeight = 240;
    const std::size_t lines[] = {5, 5000, 9999};
    for (const int mode : {CWaveSingleGraphGL::kLine, CWaveSingleGraphGL::kBars}) {
        SCOPED_TRACE(mode == CWaveSingleGraphGL::kLine ? "line" : "bars");
        const Signal s{
            "three lone lines",
            Make(10000,
                 [&](std::size_t k) { return k == lines[0] || k == lines[1] || k == lines[2] ? 90.0 : 0.0; }),
            100, 0};
        QWidget window;
        CWaveGraphGL* graph = AddGraph(&window, s, kWidth, kHeight);
        graph->Trace()->SetDrawMode(mode);
        graph->Trace()->SetStrokeWidth(3);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect plot = graph->GlPlot();
        const std::vector<std::vector<int>> lit = TraceRows(graph->grabFramebuffer(), plot);
        // A line of 90 fills the rows from the plot's bottom up to the one its value falls in, a bar those
        // whose middles lie below its top.
        const int top = mode == CWaveSingleGraphGL::kLine
                            ? RowOf(90, s, plot.top(), kHeight)
                            : static_cast<int>(std::ceil(plot.top() + 0.9 * kHeight - 0.5)) - 1;
        std::vector<int> stroke;
        for (int y = plot.top(); y <= top; ++y)
            stroke.push_back(y);
        // The runs of lit pixel columns.
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < static_cast<int>(lit.size()); ++x) {
            const std::vector<int>& rows = lit[static_cast<std::size_t>(x)];
            if (rows.empty())
                continue;
            std::vector<int> inside;
            for (int y : rows)
                if (y >= plot.top())
                    inside.push_back(y);
            EXPECT_EQ(inside, stroke) << "pixel column " << x;
            if (!runs.empty() && runs.back().second == x - 1)
                runs.back().second = x;
            else
                runs.push_back({x, x});
        }
        ASSERT_EQ(runs.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(runs[i].second - runs[i].first + 1, 3) << "line " << lines[i];
            const double along = plot.left() + static_cast<double>(lines[i]) * (kWidth - 1) / 10000.0;
            EXPECT_NEAR((runs[i].first + runs[i].second) / 2.0, along, 6.0) << "line " << lines[i];
        }
        EXPECT_GE(runs.front().first - plot.left(), 3) << "the first line against the frame's left edge";
        EXPECT_GE(plot.left() + kWidth - 1 - runs.back().second - 1, 3)
            << "the last line against the frame's right edge";
    }
}

// A line strip through the points of a sparse run, as a plain OpenGL window draws it: the sample k of n at
// X = left + k * (width - 1) / (n - 1), its value's place in the plot's height at Y.
class Strip final : public QOpenGLWidget {
public:
    Strip(const Signal& s, const QRect& plot) : m_signal(s), m_plot(plot) {}

protected:
    void paintGL() override
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width(), 0, height(), -2, 2);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, width(), height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3ub(0xFF, 0xFF, 0x00);
        const std::vector<double>& v = m_signal.samples;
        const double step = v.size() > 1 ? (m_plot.width() - 1.0) / static_cast<double>(v.size() - 1) : 0;
        glBegin(GL_LINE_STRIP);
        for (std::size_t k = 0; k < v.size(); ++k) {
            // A sample that is no number stands at the bottom of the range.
            const double value = std::isnan(v[k]) ? m_signal.bottom : v[k];
            const double y =
                m_plot.top() + (value - m_signal.bottom) / (m_signal.top - m_signal.bottom) * m_plot.height();
            glVertex3d(m_plot.left() + static_cast<double>(k) * step, y, 0);
        }
        glEnd();
    }

private:
    const Signal& m_signal;
    QRect m_plot;
};

void CheckSparseRuns()
{
    support::ScreenshotApp app("GlWaveLineTests");
    constexpr int kWidth = 600, kHeight = 240;
    const std::vector<Signal> runs = {
        {"as many samples as columns", Make(kWidth, Sine(90, 90)), 100, -100},
        {"400 samples", Make(400, Sine(57, 95)), 100, -100},
        {"noise of 500 samples", Make(500, Noise(90)), 100, -100},
        {"nine samples", Make(9, Sine(8, 70)), 100, -100},
        {"400 samples, three of no number",
         Make(400, [s = Sine(57, 95)](std::size_t k) { return k == 0 || k == 123 || k == 124 ? NAN : s(k); }),
         100, -100},
    };
    for (const Signal& s : runs) {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        CWaveGraphGL* graph = AddGraph(&window, s, kWidth, kHeight);
        layout->addWidget(graph);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect plot = graph->GlPlot();
        auto* strip = new Strip(s, plot);
        strip->setFixedSize(graph->size());
        layout->addWidget(strip);
        strip->show();
        const std::vector<std::vector<int>> got = TraceRows(graph->grabFramebuffer(), plot);
        const std::vector<std::vector<int>> want = TraceRows(strip->grabFramebuffer(), plot);
        // Inside the frame, which covers the plot's edges.
        int wrong = 0, lit = 0;
        for (int x = plot.left(); x < plot.left() + kWidth - 1; ++x) {
            std::vector<int> a, b;
            for (int y : got[static_cast<std::size_t>(x)])
                if (y >= plot.top() && y < plot.top() + kHeight - 1)
                    a.push_back(y);
            for (int y : want[static_cast<std::size_t>(x)])
                if (y >= plot.top() && y < plot.top() + kHeight - 1)
                    b.push_back(y);
            wrong += a != b;
            lit += static_cast<int>(a.size());
        }
        EXPECT_EQ(wrong, 0) << s.name;
        EXPECT_GT(lit, kWidth / 2) << s.name;
    }
}

void TakePictures()
{
    support::ScreenshotApp app("GlWaveLineTests");
    constexpr int kWidth = 1000, kHeight = 110;
    const std::vector<Signal> runs = {
        {"sine, 10^6 samples", Make(1000000, [](std::size_t k) { return 100 * std::sin(k * 0.01); }), 110,
         -110},
        {"noise, 10^5 samples", Make(100000, Noise(80)), 100, -100},
        {"square wave, 10^5 samples",
         Make(100000, [](std::size_t k) { return (k / 12345) % 2 ? 80.0 : -80.0; }), 100, -100},
        {"step, 10^5 samples", Make(100000, [](std::size_t k) { return k < 50000 ? -50.0 : 60.0; }), 100,
         -100},
        {"sine, 400 samples", Make(400, [](std::size_t k) { return 90 * std::sin(k * 0.05); }), 100, -100},
    };
    QWidget window;
    window.setWindowTitle(QStringLiteral("wave lines"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    std::size_t shown = 0; // graphs whose first frame reached the window
    for (const Signal& s : runs) {
        CWaveGraphGL* graph = AddGraph(&window, s, kWidth, kHeight);
        QObject::connect(graph, &QOpenGLWidget::frameSwapped, graph, [&shown, first = true]() mutable {
            shown += first ? 1 : 0;
            first = false;
        });
        layout->addWidget(graph);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown == runs.size(); }, 20000));
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    ASSERT_FALSE(shot.isNull());
    std::filesystem::create_directories(std::filesystem::path(ORVIX_WAVE_LINE_SCREENSHOT).parent_path());
    ASSERT_TRUE(shot.save(QStringLiteral(ORVIX_WAVE_LINE_SCREENSHOT)));
}

// Mesa's software renderer stays loaded to the end, so that the leak checker can still read the frames of
// what it keeps.
void KeepGlDriver()
{
    dlopen(ORVIX_GL_DRIVER, RTLD_NOW | RTLD_NODELETE);
}

int RunChild(const char* test)
{
    support::XServer x;
    if (x.display().empty())
        return -2;
    return support::RunSelfOnDisplay(x.display(), std::string("WaveLinePicture.") + test, kChildVariable,
                                     150s);
}

// In the child on the X server: runs the body and returns true. In the parent: runs the test of that name
// in a child and expects it to pass, returning false.
bool InChild(const char* test, void (*body)())
{
    if (std::getenv(kChildVariable)) {
        KeepGlDriver();
        body();
        return true;
    }
    EXPECT_EQ(RunChild(test), 0);
    return false;
}

TEST(WaveLinePicture, DenseColumnsLightTheRowsTheirSamplesCover)
{
    InChild("DenseColumnsLightTheRowsTheirSamplesCover", CheckDenseColumns);
}

TEST(WaveLinePicture, DenseBarsStandInTheColumnsBetweenTheFramesEdges)
{
    InChild("DenseBarsStandInTheColumnsBetweenTheFramesEdges", CheckDenseBars);
}

TEST(WaveLinePicture, WideStrokesShowLoneLinesClearOfTheFrame)
{
    InChild("WideStrokesShowLoneLinesClearOfTheFrame", CheckWideStrokes);
}

TEST(WaveLinePicture, SparseRunsDrawTheStripThroughTheirSamples)
{
    InChild("SparseRunsDrawTheStripThroughTheirSamples", CheckSparseRuns);
}

TEST(WaveLinePicture, Screenshot)
{
    if (!std::getenv(kChildVariable))
        std::filesystem::remove(ORVIX_WAVE_LINE_SCREENSHOT);
    if (!InChild("Screenshot", TakePictures)) {
        EXPECT_TRUE(std::filesystem::exists(ORVIX_WAVE_LINE_SCREENSHOT));
    }
}

} // namespace
} // namespace glgraph

// The result-view chart drawn into images: bars, stacks, range bars and constant lines where the axis ranges
// put them (worked out by hand below), per-point colours, the legend's entries, the automatic ranges, the
// argument axis scrolled and zoomed by wheel and mouse, and pictures written as PNG and JPEG and read back by
// python3's PIL.
#include "compat/ui/bizchart/CXTPChartControl.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

using namespace compat::ui;

namespace {

const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("BizChartTests"));

const QColor kFirst(211, 155, 101); // the palette's first colour
const QColor kSecond(153, 166, 109);
const QSize kSize(600, 400);

// A chart whose texts do not move the plot between runs: no labels, one fixed font.
struct Chart {
    CXTPChartControl control;
    Chart()
    {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        control.setFont(font);
        control.resize(kSize);
    }
    CXTPChartContent& content() { return control.GetContent(); }
    CXTPChartAxis& x() { return content().GetDiagram().GetAxisX(); }
    CXTPChartAxis& y() { return content().GetDiagram().GetAxisY(); }
    QImage image() { return control.RenderImage(kSize); }
};

QColor At(const QImage& image, double x, double y)
{
    return image.pixelColor(int(std::floor(x)), int(std::floor(y)));
}

// The pixel column (row) of a fraction of the plot's width (height from the top).
double Col(const QRect& plot, double fraction)
{
    return plot.left() + fraction * plot.width();
}
double Row(const QRect& plot, double fraction)
{
    return plot.top() + fraction * plot.height();
}

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

TEST(BizChart, BarsStandWhereTheAxisRangesPutThem)
{
    Chart chart;
    auto& bars = chart.content().AddSeries(QStringLiteral("bars"), ChartSeriesKind::Bar);
    bars.GetPoints().Add(2, 5.0);
    bars.GetPoints().Add(5, 2.0);
    bars.SetPointLabelsVisible(false);
    chart.x().SetViewRange(0, 10);
    chart.y().SetRange(0, 10);
    chart.y().SetGridVisible(false);
    const QImage image = chart.image();
    const QRect plot = chart.control.GetPlotRect();
    ASSERT_GT(plot.width(), 400);
    ASSERT_GT(plot.height(), 250);
    // The axis lines stand just left of and just under the plot.
    EXPECT_EQ(image.pixelColor(plot.left() - 1, plot.center().y()), QColor(110, 110, 110));
    EXPECT_EQ(image.pixelColor(plot.center().x(), plot.top() + plot.height()), QColor(110, 110, 110));

    // The bar at 5 is 0.6 wide: 4.7 to 5.3 of 0 to 10, so 47 % to 53 % of the plot's width; its value 2
    // of 0 to 10 reaches from the bottom up to 80 % of the height from the top.
    const double left = Col(plot, 0.47), right = Col(plot, 0.53), top = Row(plot, 0.80);
    EXPECT_EQ(At(image, left + 2, top + 2), kFirst);
    EXPECT_EQ(At(image, right - 3, plot.bottom() - 2), kFirst);
    EXPECT_EQ(At(image, left - 2, top + 10), Qt::white);
    EXPECT_EQ(At(image, right + 2, top + 10), Qt::white);
    EXPECT_EQ(At(image, (left + right) / 2, top - 2), Qt::white);
    // The bar at 2 (17 % to 23 %) reaches 5 of 10: half the height.
    EXPECT_EQ(At(image, Col(plot, 0.20), Row(plot, 0.5) + 2), kFirst);
    EXPECT_EQ(At(image, Col(plot, 0.20), Row(plot, 0.5) - 2), Qt::white);

    // A second Bar series stands beside the first: each takes half of the 0.6, the first 4.7 to 5.0,
    // the second 5.0 to 5.3 (47 %-50 % and 50 %-53 %).
    auto& more = chart.content().AddSeries(QStringLiteral("more"), ChartSeriesKind::Bar);
    more.SetPointLabelsVisible(false);
    more.GetPoints().Add(5, 2.0);
    const QImage pair = chart.image();
    EXPECT_EQ(At(pair, Col(plot, 0.485), Row(plot, 0.9)), kFirst);
    EXPECT_EQ(At(pair, Col(plot, 0.515), Row(plot, 0.9)), kSecond);
}

TEST(BizChart, StacksRangeBarsAndPointColours)
{
    Chart chart;
    chart.x().SetViewRange(0, 10);
    chart.y().SetRange(0, 10);
    chart.y().SetGridVisible(false);
    auto& lower = chart.content().AddSeries(QStringLiteral("lower"), ChartSeriesKind::StackedBar);
    auto& upper = chart.content().AddSeries(QStringLiteral("upper"), ChartSeriesKind::StackedBar);
    auto& range = chart.content().AddSeries(QStringLiteral("range"), ChartSeriesKind::RangeBar);
    for (auto* s : {&lower, &upper, &range})
        s->SetPointLabelsVisible(false);
    range.SetRangeBarMarkersVisible(false, false);
    lower.GetPoints().Add(2, 1.0).SetColor(QColor(255, 0, 0));
    lower.GetPoints().Add(3, 1.0);
    lower.GetPoints().Add(4, 1.0).SetColor(QColor(0, 0, 255));
    lower.GetPoints().Add(6, 2.0);
    upper.GetPoints().Add(6, 3.0); // stacked from 2 to 5
    range.GetPoints().Add(8, 4.0, 7.0);
    range.GetPoints().Add(9, 3.0); // one value: from 0
    const QImage image = chart.image();
    const QRect plot = chart.control.GetPlotRect();

    struct Probe {
        double argument, value;
        QColor colour;
    } const probes[] = {
        {2, 0.5, QColor(255, 0, 0)}, // the point's own colour
        {3, 0.5, kFirst},            // the series colour
        {4, 0.5, QColor(0, 0, 255)},
        {2, 1.5, Qt::white}, // above the bar
        {6, 1.0, kFirst},    // the stack: lower 0 to 2
        {6, 4.0, kSecond},   //            upper 2 to 5
        {6, 5.5, Qt::white},
        {8, 3.5, Qt::white}, // the range bar 4 to 7
        {8, 5.5, QColor(94, 140, 190)},
        {8, 7.5, Qt::white},
        {9, 1.0, QColor(94, 140, 190)}, // from 0 to 3
        {9, 3.5, Qt::white},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(At(image, Col(plot, p.argument / 10), Row(plot, 1 - p.value / 10)), p.colour)
            << p.argument << " " << p.value;
}

TEST(BizChart, ConstantLinesLieOnTheRowOfTheirValue)
{
    Chart chart;
    chart.y().SetRange(0, 2);
    chart.y().SetGridVisible(false);
    auto& limit = chart.y().AddConstantLine(QString(), 1.5);
    limit.SetColor(QColor(0, 255, 0));
    limit.SetShowInLegend(false);
    chart.y().AddConstantLine(QString(), 2.5).SetColor(QColor(0, 0, 255)); // above the range: not drawn
    const QImage image = chart.image();
    const QRect plot = chart.control.GetPlotRect();
    // 1.5 of 0 to 2 lies a quarter of the height below the top.
    const int row = int(std::floor(Row(plot, 0.25)));
    for (double f : {0.05, 0.5, 0.95}) {
        EXPECT_EQ(At(image, Col(plot, f), row), QColor(0, 255, 0)) << f;
        EXPECT_EQ(At(image, Col(plot, f), row - 1), Qt::white) << f;
        EXPECT_EQ(At(image, Col(plot, f), row + 1), Qt::white) << f;
    }
    int blue = 0;
    for (int yy = 0; yy < image.height(); ++yy)
        for (int xx = 0; xx < image.width(); ++xx)
            blue += image.pixelColor(xx, yy) == QColor(0, 0, 255);
    EXPECT_EQ(blue, 0);
    EXPECT_EQ(chart.content().GetLegendEntries().size(), 1u); // only the blue line's, the green one hides
}

TEST(BizChart, LegendListsShownSeriesThenLinesTopToBottom)
{
    Chart chart;
    chart.content().AddSeries(QStringLiteral("正常值"), ChartSeriesKind::Bar).SetColor(QColor(10, 200, 30));
    chart.content().AddSeries(QStringLiteral("hidden"), ChartSeriesKind::Bar).SetVisible(false);
    chart.content().AddSeries(QStringLiteral("不可用"), ChartSeriesKind::Line).SetColor(QColor(0, 0, 255));
    chart.content().AddSeries(QStringLiteral("nolegend"), ChartSeriesKind::Bar).SetShowInLegend(false);
    chart.y().AddConstantLine(QStringLiteral("超出限值"), 100).SetColor(QColor(255, 0, 0)); // off the range
    chart.y().SetRange(0, 1);
    chart.content().GetLegend().SetVisible(true);

    const auto entries = chart.content().GetLegendEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, QStringLiteral("正常值"));
    EXPECT_EQ(entries[1].text, QStringLiteral("不可用"));
    EXPECT_EQ(entries[2].text, QStringLiteral("超出限值"));

    // Each entry's square, 10 by 10, in the plot's top right quarter, one under the other.
    const QImage image = chart.image();
    const QRect plot = chart.control.GetPlotRect();
    int lastTop = -1;
    for (const QColor& colour : {QColor(10, 200, 30), QColor(0, 0, 255), QColor(255, 0, 0)}) {
        int count = 0, top = -1, left = -1;
        for (int yy = 0; yy < image.height(); ++yy)
            for (int xx = 0; xx < image.width(); ++xx)
                if (image.pixelColor(xx, yy) == colour) {
                    if (top < 0)
                        top = yy, left = xx;
                    ++count;
                }
        EXPECT_EQ(count, 100) << colour.name().toStdString();
        EXPECT_GT(left, plot.center().x());
        EXPECT_LT(top, plot.center().y());
        EXPECT_GT(top, lastTop);
        lastTop = top;
    }
    // Hidden, the legend draws nothing.
    chart.content().GetLegend().SetVisible(false);
    const QImage bare = chart.image();
    int green = 0;
    for (int yy = 0; yy < bare.height(); ++yy)
        for (int xx = 0; xx < bare.width(); ++xx)
            green += bare.pixelColor(xx, yy) == QColor(10, 200, 30);
    EXPECT_EQ(green, 0);
}

TEST(BizChart, AutomaticRanges)
{
    struct Case {
        const char* what;
        ChartSeriesKind kind;
        std::vector<double> values; // at arguments 1, 2, ...
        double xmin, xmax, ymin, ymax;
    } const cases[] = {
        // Steps of 1, 2 or 5 times a power of ten, at least a tenth of the span, the ends on whole steps.
        {"7.3: step 1", ChartSeriesKind::Bar, {1.0, 7.3}, 0.5, 2.5, 0, 8},
        {"0.042: step 0.005", ChartSeriesKind::Bar, {0.042, 0.01, 0.03}, 0.5, 3.5, 0, 0.045},
        {"-3 to 12: step 2", ChartSeriesKind::Bar, {-3, 12}, 0.5, 2.5, -4, 12},
        {"all below 0", ChartSeriesKind::Bar, {-0.5, -0.2}, 0.5, 2.5, -0.5, 0},
        {"a line: no half place", ChartSeriesKind::Line, {2, 4, 6, 8, 10}, 1, 5, 0, 10},
        {"no number: left out", ChartSeriesKind::Bar, {NAN, 3.0, INFINITY}, 1.5, 2.5, 0, 3},
        {"nothing", ChartSeriesKind::Bar, {}, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        Chart chart;
        auto& s = chart.content().AddSeries(QStringLiteral("s"), c.kind);
        for (std::size_t i = 0; i < c.values.size(); ++i)
            s.GetPoints().Add(double(i + 1), c.values[i]);
        double x0, x1, y0, y1;
        chart.x().GetViewRange(x0, x1);
        chart.y().GetViewRange(y0, y1);
        EXPECT_DOUBLE_EQ(x0, c.xmin) << c.what;
        EXPECT_DOUBLE_EQ(x1, c.xmax) << c.what;
        EXPECT_NEAR(y0, c.ymin, 1e-12) << c.what;
        EXPECT_NEAR(y1, c.ymax, 1e-12) << c.what;
    }

    // A stack counts with its top; a fixed end stays where it was put, the other automatic.
    Chart chart;
    chart.content().AddSeries(QStringLiteral("a"), ChartSeriesKind::StackedBar).GetPoints().Add(1, 6.0);
    chart.content().AddSeries(QStringLiteral("b"), ChartSeriesKind::StackedBar).GetPoints().Add(1, 5.5);
    double y0, y1;
    chart.y().GetRange(y0, y1);
    EXPECT_DOUBLE_EQ(y1, 12); // 11.5: step 2
    chart.y().SetMaxValue(16);
    chart.y().GetRange(y0, y1);
    EXPECT_DOUBLE_EQ(y0, 0);
    EXPECT_DOUBLE_EQ(y1, 16);
    EXPECT_FALSE(chart.y().SetRange(3, 3));
    EXPECT_FALSE(chart.x().SetViewRange(5, 1));
}

TEST(BizChart, QualitativeArgumentsTakeOnePlaceEachInOrder)
{
    Chart chart;
    auto& value = chart.content().AddSeries(QStringLiteral("value"), ChartSeriesKind::Bar);
    value.SetArgumentScaleType(ChartScaleType::Qualitative);
    value.SetPointLabelsVisible(false);
    for (int n = 2; n <= 13; ++n)
        value.GetPoints().Add(n, 1.0);
    value.GetPoints().Add(QStringLiteral("THD"), 2.0).SetColor(QColor(255, 0, 0));
    value.GetPoints().Add(QStringLiteral("PWHD"), 3.0);
    const auto texts = chart.content().GetQualitativeArguments();
    ASSERT_EQ(texts.size(), 14u);
    EXPECT_EQ(texts[0], QStringLiteral("2"));
    EXPECT_EQ(texts[12], QStringLiteral("THD"));
    double x0, x1;
    chart.x().GetViewRange(x0, x1);
    EXPECT_DOUBLE_EQ(x0, -0.5);
    EXPECT_DOUBLE_EQ(x1, 13.5);
    // "THD" at place 12 of -0.5 to 13.5: (12.5 / 14) of the width; its value 2 of the range 0 to 3 (step
    // 0.5).
    chart.y().SetGridVisible(false);
    const QImage image = chart.image();
    const QRect plot = chart.control.GetPlotRect();
    EXPECT_EQ(At(image, Col(plot, 12.5 / 14), Row(plot, 1 - 1.5 / 3)), QColor(255, 0, 0));
}

void Wheel(CXTPChartControl& control, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF at = control.GetPlotRect().center();
    QWheelEvent event(at, control.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&control, &event);
}

void Drag(CXTPChartControl& control, QPointF from, double dx)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, control.mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&control, &press);
    const QPointF to = from + QPointF(dx, 0);
    QMouseEvent move(QEvent::MouseMove, to, control.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&control, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, control.mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&control, &release);
}

TEST(BizChart, ArgumentAxisScrollsAndZoomsWithinItsRange)
{
    // Orders 2 to 40 as bars (whole range 1.5 to 40.5), 0 to 20 shown: the scroll runs from 0 to 40.5.
    Chart chart;
    auto& s = chart.content().AddSeries(QStringLiteral("s"), ChartSeriesKind::StackedBar);
    s.SetPointLabelsVisible(false);
    for (int n = 2; n <= 40; ++n)
        s.GetPoints().Add(n, n == 12 ? 2.0 : 1.0).SetColor(n == 12 ? QColor(255, 0, 0) : QColor());
    chart.x().SetViewRange(0, 20);
    auto view = [&] {
        double a, b;
        chart.x().GetViewRange(a, b);
        return std::pair(a, b);
    };

    Wheel(chart.control, -1); // not allowed yet
    EXPECT_EQ(view(), std::pair(0.0, 20.0));
    chart.content().GetDiagram().SetAllowScroll(true);
    Wheel(chart.control, -1); // one notch: a tenth of the 20 shown
    EXPECT_EQ(view(), std::pair(2.0, 22.0));
    // Order 12 now stands in the middle of 2 to 22.
    chart.y().SetRange(0, 4);
    chart.y().SetGridVisible(false);
    const QRect plot = chart.control.GetPlotRect();
    const QImage image = chart.image();
    EXPECT_EQ(At(image, Col(plot, 0.5), Row(plot, 1 - 1.5 / 4)), QColor(255, 0, 0));
    EXPECT_EQ(At(image, Col(plot, 0.5), Row(plot, 1 - 2.5 / 4)), Qt::white);

    Wheel(chart.control, -20); // stops at the whole range's end
    EXPECT_EQ(view(), std::pair(20.5, 40.5));
    Wheel(chart.control, 30); // and at the start of the range last set
    EXPECT_EQ(view(), std::pair(0.0, 20.0));

    // Dragging the plot 1/20 of its width to the left shows one order further right.
    Drag(chart.control, plot.center(), -plot.width() / 20.0);
    auto [a, b] = view();
    EXPECT_NEAR(a, 1.0, 0.05);
    EXPECT_NEAR(b - a, 20.0, 1e-9);

    // Ctrl + wheel zooms only when allowed: one notch in keeps 0.8 of the span around the middle.
    Wheel(chart.control, 1, Qt::ControlModifier);
    EXPECT_NEAR(view().second - view().first, 20.0, 1e-9);
    chart.content().GetDiagram().SetAllowZoom(true);
    const double middle = (view().first + view().second) / 2;
    Wheel(chart.control, 1, Qt::ControlModifier);
    EXPECT_NEAR(view().second - view().first, 16.0, 1e-9);
    EXPECT_NEAR((view().first + view().second) / 2, middle, 0.05);

    // An automatic visible range shows everything and does not scroll.
    chart.x().SetViewAutoRange(true);
    Wheel(chart.control, -1);
    EXPECT_EQ(view(), std::pair(1.5, 40.5));
}

TEST(BizChart, PicturesWrittenAsPngAndJpegReadBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Chart chart;
    chart.y().SetRange(0, 10);
    chart.y().SetGridVisible(false);
    chart.x().SetViewRange(0, 10);
    auto& s = chart.content().AddSeries(QStringLiteral("s"), ChartSeriesKind::Bar);
    s.SetPointLabelsVisible(false);
    s.SetBarWidth(2);
    s.GetPoints().Add(5, 8.0).SetColor(QColor(255, 0, 0));
    chart.content().AddTitle(QStringLiteral("谐波平均值"));

    // At 1280 x 1024, the bar 4 to 6 of 0 to 10 up to 8 of 10: its middle is the plot's middle at 40 %
    // height.
    const QSize size(1280, 1024);
    const QRect plot = chart.content().GetPlotRect(QRect(QPoint(0, 0), size), chart.control.font());
    const int px = int(Col(plot, 0.5)), py = int(Row(plot, 0.6));
    for (const char* name : {"chart.png", "chart.jpg", "chart.JPEG"}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(chart.control.SaveAsImage(path, size)) << name;
        const std::string out =
            Output("/usr/bin/python3 -c \"import sys; from PIL import Image; i = Image.open(sys.argv[1]); "
                   "print(i.format, i.size[0], i.size[1], *i.convert('RGB').getpixel((" +
                   std::to_string(px) + ", " + std::to_string(py) + ")))\" '" + path.toStdString() + "'");
        char format[16] = {};
        int w = 0, h = 0, r = 0, g = 0, b = 0;
        ASSERT_EQ(std::sscanf(out.c_str(), "%15s %d %d %d %d %d", format, &w, &h, &r, &g, &b), 6) << out;
        EXPECT_STREQ(format, QString::fromLatin1(name).endsWith(QLatin1String("png")) ? "PNG" : "JPEG");
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, 1024);
        if (std::string(format) == "PNG") {
            EXPECT_EQ(std::tuple(r, g, b), std::tuple(255, 0, 0));
        } else { // lossy, but well inside a flat area
            EXPECT_GT(r, 240);
            EXPECT_LT(g, 16);
            EXPECT_LT(b, 16);
        }
    }
    EXPECT_FALSE(chart.control.SaveAsImage(folder.filePath(QStringLiteral("chart.gif")), size));
    EXPECT_FALSE(chart.control.SaveAsImage(folder.filePath(QStringLiteral("chart.png")), QSize(0, 10)));
    EXPECT_FALSE(chart.control.SaveAsImage(folder.filePath(QStringLiteral("none/chart.png")), size));
}

// Values at the ends of what a double holds draw without hanging or crashing, and the ranges stay numbers.
TEST(BizChart, ExtremeValuesDraw)
{
    const double cases[][2] = {{1e308, -1e308}, {1.7e308, 1.7e308}, {4.9e-324, 1e-320}, {-1e-300, 1e300}};
    for (const auto& c : cases) {
        Chart chart;
        chart.content()
            .AddSeries(QStringLiteral("b"), ChartSeriesKind::StackedBar)
            .GetPoints()
            .Add(c[0], c[1]);
        chart.content()
            .AddSeries(QStringLiteral("b2"), ChartSeriesKind::StackedBar)
            .GetPoints()
            .Add(c[0], c[1]);
        chart.content().AddSeries(QStringLiteral("l"), ChartSeriesKind::Line).GetPoints().Add(c[1], c[0]);
        chart.content().GetDiagram().SetAllowScroll(true);
        chart.content().GetLegend().SetVisible(true);
        EXPECT_FALSE(chart.image().isNull());
        Wheel(chart.control, -1, Qt::ControlModifier);
        double a, b;
        chart.y().GetViewRange(a, b);
        EXPECT_TRUE(a < b) << c[0] << " " << c[1];
    }
}

// What the control paints on screen is the picture it saves, and a report's worker thread draws the same.
TEST(BizChart, ScreenWorkerAndPictureDrawAlike)
{
    Chart chart;
    chart.content().AddTitle(QStringLiteral("实时视图"));
    chart.x().SetTitle(QStringLiteral("谐波次数"));
    auto& s = chart.content().AddSeries(QStringLiteral("s"), ChartSeriesKind::Bar);
    for (int n = 1; n <= 40; ++n)
        s.GetPoints().Add(n, 16.0 / n);
    chart.y().AddConstantLine(QStringLiteral("限值1"), 5);
    const QImage picture = chart.image();
    const QImage screen = chart.control.grab().toImage().convertToFormat(picture.format());
    EXPECT_EQ(screen, picture);
    QImage fromWorker;
    std::thread worker([&] { fromWorker = chart.control.RenderImage(kSize); });
    worker.join();
    EXPECT_EQ(fromWorker, picture);
}

// Every series kind in one chart, as a result view would set it up, written for a look by eye.
TEST(BizChart, EveryKindScreenshot)
{
    Chart chart;
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(12);
    chart.control.setFont(font);
    auto& content = chart.content();
    content.AddTitle(QStringLiteral("谐波平均值"));
    auto& diagram = content.GetDiagram();
    diagram.SetAllowScroll(true);
    diagram.SetAllowZoom(true);
    diagram.SetPaneFillMode(1);
    chart.x().SetTitle(QStringLiteral("谐波次数"));
    chart.y().SetTitle(QStringLiteral("Amps"));
    chart.x().SetViewRange(0, 20);

    auto& average = content.AddSeries(QStringLiteral("正常值"), ChartSeriesKind::RangeBar);
    average.SetRangeBarMarkersVisible(false, false);
    average.SetPointLabelsVisible(false);
    auto& maximum = content.AddSeries(QStringLiteral("最大值"), ChartSeriesKind::Bar);
    maximum.SetPointLabelsVisible(false);
    auto& stackA = content.AddSeries(QStringLiteral("P"), ChartSeriesKind::StackedBar);
    auto& stackB = content.AddSeries(QStringLiteral("Q"), ChartSeriesKind::StackedBar);
    stackA.SetPointLabelsVisible(false);
    stackB.SetPointLabelsVisible(false);
    auto& curve = content.AddSeries(QStringLiteral("曲线"), ChartSeriesKind::Line);
    curve.SetMarkersVisible(true);
    for (int n = 2; n <= 30; ++n) {
        const double v = 1.6 / n + 0.02 * (n % 3);
        auto& p = average.GetPoints().Add(n, v);
        if (n == 5)
            p.SetColor(QColor(255, 0, 0));
        if (n == 7)
            p.SetColor(QColor(0, 0, 255));
        maximum.GetPoints().Add(n, v * 1.3);
        stackA.GetPoints().Add(n, v * 0.4);
        stackB.GetPoints().Add(n, v * 0.3);
        curve.GetPoints().Add(n, v * 1.5 + 0.05);
    }
    curve.SetPointLabelsVisible(true);
    chart.y().AddConstantLine(QStringLiteral("归一化限值"), 0.5).SetShowInLegend(false);
    chart.y().AddConstantLine(QStringLiteral("1.5 x 归一化限值"), 0.75).SetColor(QColor(0, 160, 0));
    content.GetLegend().SetVisible(true);
    Wheel(chart.control, -1);

    const QString path = QString::fromUtf8(BIZCHART_SCREENSHOT);
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(chart.control.SaveAsImage(path, QSize(900, 500)));
    EXPECT_EQ(QImage(path).size(), QSize(900, 500));
}

} // namespace

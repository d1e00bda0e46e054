// The harmonic bar-graph view in the suite as scripts/run.sh starts it, on a simulated QW45.
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <cstdlib>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

int Count(const QImage& image, const QRect& area, QRgb colour)
{
    return support::CountPixels(image, area, [colour](const QColor& c) {
        return std::abs(c.red() - qRed(colour)) < 40 && std::abs(c.green() - qGreen(colour)) < 40 &&
               std::abs(c.blue() - qBlue(colour)) < 40;
    });
}

// The bars of one strip: the runs of the strip's colour along the pixel line just above its zero line
// (the longest solid line of the grid colour in the strip; the dotted grid lines break every few pixels).
int BarsOnTheZeroLine(const QImage& image, const QRect& strip, QRgb colour)
{
    const QRgb grid = qRgb(0x43, 0x46, 0x4E);
    int zero = -1, longest = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(), run = 0; x <= strip.right(); ++x) {
            run = support::PixelIs(image, x, y, grid) ? run + 1 : 0;
            if (run > longest)
                longest = run, zero = y;
        }
    if (longest < 200)
        return 0;
    int bars = 0;
    for (int x = strip.left(); x <= strip.right(); ++x)
        if (Count(image, QRect(x, zero - 1, 1, 1), colour) == 1 &&
            Count(image, QRect(x - 1, zero - 1, 1, 1), colour) == 0)
            ++bars;
    return bars;
}

} // namespace

TEST(BarViewInSuite, StartDrawsThreeStripsOfBars)
{
    support::SimProcess sim({"--address", "127.0.3.100", "--model", "QW45"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("bar-suite");
    support::PrepareSuiteData(root, "QW45", "QW45-IP:127.0.3.100", "127.0.3.100", sim.port());
    const pid_t orvix = support::StartSuite(x, root);
    ASSERT_GT(orvix, 0);
    ASSERT_TRUE(support::WaitForMainWindow(x));
    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    // The device tree's 实时测量 holds 数值列表, 波形 and 棒图; the view opens with its black chart and its
    // tab on the ribbon.
    ASSERT_TRUE(support::OpenViewFromTree(
        x, 76, 224, probe, screen,
        [](const QImage& image) { return support::PixelIs(image, 500, 400, qRgb(0, 0, 0)); },
        "bar-view-not-open.png"))
        << "the bar-graph view did not open";
    support::Click(x, 30, 50); // 开始
    // Three strips stacked over the chart: U of element 1 in red, I of element 2 in yellow, P of element 3
    // in green, one bar per order falling as the simulator's harmonics do.
    const QRect upper(228, 150, 786, 200), lower(228, 560, 786, 200);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return Count(screen, upper, qRgb(255, 0, 0)) > 100 &&
                   Count(screen, lower, qRgb(0, 255, 169)) > 100;
        },
        60s))
        << "no bars";
    // Orders 1 to 50 in each strip, all on screen in the chart's 546-pixel pane.
    const QRect strips[] = {{228, 150, 546, 208}, {228, 358, 546, 208}, {228, 566, 546, 208}};
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(0, 255, 169)};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(BarsOnTheZeroLine(screen, strips[k], colours[k]), 50) << "strip " << k;
    fs::copy_file(probe, shots / "bar-view.png", fs::copy_options::overwrite_existing);

    // 颜色1 opens strip 1's colour gallery under the ribbon; its standard Green cell recolours the U bars.
    support::Click(x, 252, 64);
    QPoint green;
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            for (int py = 100; py < 300 && green.isNull(); ++py)
                for (int px = 200; px < 500 && green.isNull(); ++px)
                    if (support::PixelIs(screen, px, py, qRgb(0x00, 0xB0, 0x50)))
                        green = QPoint(px + 4, py + 4);
            return !green.isNull();
        },
        30s))
        << "the gallery did not open";
    fs::copy_file(probe, shots / "bar-view-gallery.png", fs::copy_options::overwrite_existing);
    support::Click(x, green.x(), green.y());
    EXPECT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return Count(screen, strips[0], qRgb(0x00, 0xB0, 0x50)) > 500 &&
                   Count(screen, strips[0], qRgb(255, 0, 0)) < 20;
        },
        30s))
        << "strip 1 kept its colour";
    fs::copy_file(probe, shots / "bar-view-picked.png", fs::copy_options::overwrite_existing);
    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

// The trend view in the suite as scripts/run.sh starts it: the main program with the shipped configuration
// and a device list holding a simulated QW750, under an X server of the test's own, driven with the mouse.
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"
#include "views/kit/report/core/TrendSettings.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <unistd.h>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Pixels of trend 1's red (its trace and caption; grid and axes are grey).
int Red(const QImage& image, const QRect& area)
{
    return support::CountPixels(
        image, area, [](const QColor& c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; });
}

// Columns of the plot (below the caption) where trend 1's trace has a red pixel: the trace's length.
int RedColumns(const QImage& image, const QRect& plot)
{
    int columns = 0;
    for (int px = plot.left(); px <= plot.right(); ++px)
        for (int py = plot.top(); py <= plot.bottom(); ++py) {
            const QColor c = image.pixelColor(px, py);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) {
                ++columns;
                break;
            }
        }
    return columns;
}

} // namespace

TEST(TrendViewInSuite, TrendOneOnDrawsAMovingCaptionedTraceAfterStart)
{
    // A wandering load: the values move from update to update.
    support::SimProcess sim({"--address", "127.0.3.96", "--model", "QW750", "--wander", "1"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("trend-suite");
    support::PrepareSuiteData(root, "QW750", "QW750-IP:127.0.3.96", "127.0.3.96", sim.port());
    // Trend 1 (Urms of element 1) switched on in an earlier session: the view starts with it.
    trend::TrendSettings kept = trend::TrendSettings::Defaults();
    kept.trends[0].enabled = 1;
    ASSERT_TRUE(trend::SaveTrendSettings((root / "Config" / "QW_trend").string(), kept));
    const pid_t orvix = support::StartSuite(x, root);
    ASSERT_GT(orvix, 0);
    ASSERT_TRUE(support::WaitForMainWindow(x));

    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    // The maximised 1280 x 800 window: the device tree on the left (实时测量 with 数值, 趋势, 波形); the view
    // opens on 趋势 with its black chart, the control pane of 16 trend rows on its right and its tab on the
    // ribbon.
    ASSERT_TRUE(support::OpenViewFromTree(
        x, 76, 205, probe, screen,
        [](const QImage& image) { return support::PixelIs(image, 600, 400, qRgb(0, 0, 0)); },
        "trend-view-not-open.png"))
        << "the trend view did not open";
    // The chart ends where the control pane begins (its left edge moves with the device panel beside it).
    int right = 1270;
    while (right > 600 && !support::PixelIs(screen, right, 400, qRgb(0, 0, 0)))
        --right;
    const QRect chart(228, 152, right - 228, 600);
    // 开始 on the view's ribbon connects the unconnected QW750 and starts the trend, pressed once.
    support::Click(x, 30, 50);
    const QRect plot(228, 200, right - 228, 550);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return Red(screen, chart) > 150 && RedColumns(screen, plot) > 0;
        },
        60s))
        << "trend 1 draws nothing";
    // The trace grows to the right, one update interval a sample.
    const int first = RedColumns(screen, plot);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return RedColumns(screen, plot) > first + 15;
        },
        60s))
        << "the trace stands still";
    fs::copy_file(probe, shots / "trend-view.png", fs::copy_options::overwrite_existing);

    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

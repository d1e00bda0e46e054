// The histogram view in the suite as scripts/run.sh starts it: the main program with the shipped
// configuration and a device list holding a simulated QW760, under an X server of the test's own, driven
// with the mouse. Connecting from the panel, opening 直方图 in the device tree and pressing 开始 draws trace
// 1's bars (screenshots/histogram-view.png); ticking row 2 of the control pane adds a second graph
// (screenshots/histogram-view-two.png); start order 5 against end order 5 brings the rule text
// (screenshots/histogram-rule-text.png). A vector view started beside the running histogram joins its
// reading: back on the histogram's tab its bars still move and 停止 is still the button to press
// (screenshots/histogram-beside-vector.png).
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using support::Click;
using support::Screen;
using support::Tool;

// Pixels of a strong colour (the phasors and their labels; grid, frame and read-out texts are grey).
int Coloured(const QImage& image, const QRect& area)
{
    return support::CountPixels(image, area,
                                [](const QColor& c) { return c.hsvSaturation() > 120 && c.value() > 80; });
}

// Pixels of trace 2's green (RGB 168, 242, 13); trace 1 is orange and the texts are white or grey.
int Trace2(const QImage& image, const QRect& area)
{
    return support::CountPixels(image, area, [](const QColor& c) {
        return c.hsvSaturation() > 120 && c.value() > 80 && c.hsvHue() >= 60 && c.hsvHue() <= 110;
    });
}

bool Black(const QImage& image, int px, int py)
{
    return support::PixelIs(image, px, py, qRgb(0, 0, 0));
}

// Grey pixels (grids, rings and frames).
int Grey(const QImage& image, const QRect& area)
{
    return support::CountPixels(image, area,
                                [](const QColor& c) { return c.hsvSaturation() < 40 && c.value() > 90; });
}

// Connects the analyser and opens its histogram view. The maximised 1280 x 800 window: the device tree on
// the left (the analyser, 实时测量 and its leaves 矢量, FFT, ...), the device panel on the right with its
// connect button, the view in between, its module pane black and its tab on the ribbon. Whether the view
// showed (screenshots/histogram-not-open.png when it did not); screen is the last look.
bool ConnectAndOpenHistogram(const support::XServer& x, const fs::path& probe, QImage& screen)
{
    Click(x, 1043, 233); // 连接 on the device panel
    return support::OpenViewFromTree(
        x, 76, 245, probe, screen, [](const QImage& image) { return Black(image, 300, 300); },
        "histogram-not-open.png");
}
} // namespace

TEST(HistogramViewInSuite, OpensFromTheTreeDrawsTheBarsAndASecondGraph)
{
    // A wandering load, as the run command's simulator has: the phasors move from update to update.
    support::SimProcess sim({"--address", "127.0.3.192", "--wander", "1"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("histogram-suite");
    support::PrepareSuiteData(root, "QW760", "QW-IP:127.0.3.192", "127.0.3.192", sim.port());
    // Mesa's software renderer stays loaded, so that the leak checker can still read the frames of what it
    // keeps until the process ends.
    const pid_t orvix = support::StartSuite(x, root, ORVIX_GL_DRIVER);
    ASSERT_GT(orvix, 0);
    ASSERT_TRUE(support::WaitForMainWindow(x));

    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    ASSERT_TRUE(ConnectAndOpenHistogram(x, probe, screen)) << "the histogram view did not open";
    // The 结束 list on its last order, 128, then 开始: the view sets the instrument's order range 0 .. 128
    // and trace 1's bars cover the ribbon range.
    Click(x, 180, 65);
    Tool(x, {"xdotool", "key", "--delay", "300", "End", "Return"});
    Click(x, 30, 50); // 开始 on the view's ribbon tab
    // The bars below the graph's label line (the label's orange and the title bar stay out): 129 orders
    // of U1, on the four decades of the logarithmic scale, narrow and most of them low.
    const QRect upper(240, 200, 760, 560);
    const bool bars = support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            return Coloured(screen, upper) > 1000;
        },
        60s);
    fs::copy_file(probe, shots / "histogram-view.png", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(bars) << "no bars";

    // Ticking row 2 of the control pane (its check box in the 显示 column, the pane standing inside the
    // view beside the graph) adds a second graph below the first: trace 2's green bars in the lower half,
    // none in the upper, where trace 1's orange bars stay.
    Click(x, 787, 203);
    const QRect top(230, 150, 540, 310);
    const QRect lower(230, 465, 540, 310);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            return Trace2(screen, lower) > 300 && Trace2(screen, top) == 0 && Coloured(screen, top) > 300;
        },
        60s))
        << "no second graph";
    fs::copy_file(probe, shots / "histogram-view-two.png", fs::copy_options::overwrite_existing);

    // End order 5, then start order 5: the module keeps the start below the end and the view says so.
    Click(x, 180, 65);
    Tool(x, {"xdotool", "key", "--delay", "200", "Home", "Down", "Down", "Down", "Down", "Down", "Return"});
    Click(x, 180, 42);
    Tool(x, {"xdotool", "key", "--delay", "200", "Home", "Down", "Down", "Down", "Down", "Down", "Return"});
    EXPECT_TRUE(Tool(x, {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^提示$"}))
        << "no rule text";
    Screen(x, shots / "histogram-rule-text.png");
    Tool(x, {"xdotool", "key", "Return"});

    // SIGTERM while the view runs: the view stops without its question (nobody may be there to answer
    // it at the session's end) and the suite ends.
    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

TEST(HistogramViewInSuite, KeepsUpdatingWhileAVectorViewRunsBesideIt)
{
    support::SimProcess sim({"--address", "127.0.3.193", "--wander", "1"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("histogram-beside-vector");
    support::PrepareSuiteData(root, "QW760", "QW-IP:127.0.3.193", "127.0.3.193", sim.port());
    const pid_t orvix = support::StartSuite(x, root, ORVIX_GL_DRIVER);
    ASSERT_GT(orvix, 0);
    ASSERT_TRUE(support::WaitForMainWindow(x));

    const fs::path probe = root / "probe.png";
    QImage screen;
    ASSERT_TRUE(ConnectAndOpenHistogram(x, probe, screen)) << "the histogram view did not open";
    // 开始 until the bars show, then row 1's test item on I (the simulator's load wanders, its voltages
    // stay): picked from the item's list until the first bar stands as high as I1's fundamental does (U1's
    // stands lower).
    const QRect upper(240, 200, 760, 560);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            if (Coloured(screen, upper) > 2000)
                return true;
            Click(x, 30, 50); // 开始 (disabled once the view runs)
            return false;
        },
        60s))
        << "no bars";
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            if (Coloured(screen, QRect(236, 240, 6, 30)) > 60)
                return true;
            Click(x, 922, 183); // the item's list
            Click(x, 898, 206); // I in it
            return false;
        },
        60s))
        << "row 1 did not switch to I";

    // 矢量 opens in a second tab (its grey rings and nothing coloured before it starts), and 开始 there
    // draws the phasors.
    ASSERT_TRUE(support::OpenViewFromTree(
        x, 76, 188, probe, screen,
        [&](const QImage& image) { return Coloured(image, upper) == 0 && Grey(image, upper) > 500; },
        "histogram-beside-vector-not-open.png"))
        << "the vector view did not open";
    Click(x, 30, 50);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            return Coloured(screen, upper) > 300;
        },
        60s))
        << "the vector view does not run";
    EXPECT_FALSE(Tool(x, {"xdotool", "search", "--onlyvisible", "--name", "^提示$"}))
        << "starting the vector view beside the histogram was questioned";

    // Back on the histogram's tab (its bars stand on the graph's foot, where the vector view is black):
    // the bars keep moving with the load, its 停止 is red (enabled) and its 开始 grey.
    Click(x, 400, 134);
    const QRect feet(240, 760, 530, 8);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            return Coloured(screen, feet) > 20;
        },
        60s))
        << "the histogram's tab did not come back";
    // The graph alone is compared: the device panel and its passing notes stand beside it.
    const QRect graph(235, 180, 530, 575);
    const QImage first = screen.copy(graph);
    const bool moving = support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            return !screen.isNull() && screen.copy(graph) != first;
        },
        60s);
    fs::copy_file(probe, support::ScreenshotFolder() / "histogram-beside-vector.png",
                  fs::copy_options::overwrite_existing);
    EXPECT_TRUE(moving) << "the histogram froze when the vector view started";
    EXPECT_GT(Coloured(screen, QRect(66, 36, 28, 28)), 100) << "停止 is not enabled";
    EXPECT_EQ(Coloured(screen, QRect(16, 36, 28, 28)), 0) << "开始 is enabled on a running view";

    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

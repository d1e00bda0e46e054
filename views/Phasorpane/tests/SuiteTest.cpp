// The vector view in the suite as scripts/run.sh starts it: the main program with the shipped configuration
// and a device list holding a simulated QW760, under an X server of the test's own, driven with the mouse.
// Connecting from the panel, opening 矢量 in the device tree and pressing 开始 draws both diagrams over the
// whole module pane; 向量数值 on adds their read-out columns (screenshots/vector-view-suite.png); unticking
// 向量2 in the control pane leaves one diagram (screenshots/vector-view-one-diagram.png).
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Pixels of a strong colour (the phasors and their labels; grid, frame and read-out texts are grey).
int Coloured(const QImage& image, const QRect& area)
{
    return support::CountPixels(image, area,
                                [](const QColor& c) { return c.hsvSaturation() > 120 && c.value() > 80; });
}

// Pixels of the read-out texts' grey (0xC8C8C8, antialiased: light, unsaturated).
int TextGrey(const QImage& image, const QRect& area)
{
    return support::CountPixels(image, area,
                                [](const QColor& c) { return c.hsvSaturation() < 30 && c.value() > 150; });
}

bool Black(const QImage& image, int px, int py)
{
    return support::PixelIs(image, px, py, qRgb(0, 0, 0));
}

} // namespace

TEST(VectorViewInSuite, OpensFromTheTreeDrawsBothDiagramsAndUntickingTheSecondLeavesOne)
{
    // A wandering load, as the run command's simulator has: the phasors move from update to update.
    support::SimProcess sim({"--address", "127.0.3.224", "--wander", "1"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("vector-suite");
    const pid_t orvix = support::OpenSuite(x, root, "QW760", "QW-IP:127.0.3.224", "127.0.3.224", sim.port());
    ASSERT_GT(orvix, 0) << "the main window did not show";

    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    // The maximised 1280 x 800 window: the device tree on the left (the analyser, 实时测量 and its leaves
    // 矢量, FFT, ...), the device panel on the right with its connect button, the view in between.
    support::Click(x, 1043, 233); // 连接 on the device panel
    // The view opens on the leaf; its module pane (left) and control pane (right of x 777) are black and
    // white where the main window's empty work area was grey, and its tab shows on the ribbon.
    ASSERT_TRUE(support::OpenViewFromTree(
        x, 76, 188, probe, screen, [](const QImage& image) { return Black(image, 300, 300); },
        "vector-view-not-open.png"))
        << "the vector view did not open";
    support::Click(x, 30, 50); // 开始 on the view's ribbon tab
    const QRect upper(230, 154, 540, 300), lower(230, 470, 540, 300);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return Coloured(screen, upper) > 200 && Coloured(screen, lower) > 200;
        },
        60s))
        << "the diagrams show no phasors";
    // The module pane was sized before the view was first shown: the diagrams still fill it to the
    // splitter beside the control pane and down to the bottom of the work area.
    EXPECT_TRUE(Black(screen, 760, 300)) << "the diagrams do not reach the control pane";
    EXPECT_TRUE(Black(screen, 300, 760)) << "the diagrams do not reach the bottom";

    // 向量数值 on: the read-out columns of both diagrams (wiring, unbalance, phase differences, values).
    support::Click(x, 195, 42);
    support::Click(x, 190, 65);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return TextGrey(screen, QRect(232, 160, 120, 20)) > 40 &&
                   TextGrey(screen, QRect(232, 476, 120, 20)) > 40;
        },
        60s))
        << "no read-out columns";
    fs::copy_file(probe, shots / "vector-view.png", fs::copy_options::overwrite_existing);
    // The values move: a later picture of the diagrams differs from this one.
    const QImage before = screen.copy(upper);
    ASSERT_TRUE(support::WaitUntil([&] { return support::Screen(x, probe).copy(upper) != before; }, 30s))
        << "the diagrams stand still";

    // Unticking 向量2 (the second diagram's row of the control pane) leaves one diagram over the whole pane:
    // its read-out column starts once, at the top.
    support::Click(x, 786, 263);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return TextGrey(screen, QRect(232, 476, 120, 20)) < 10 &&
                   Coloured(screen, QRect(230, 154, 540, 620)) > 200;
        },
        60s))
        << "the second diagram stayed, or the first lost its phasors";
    EXPECT_GT(TextGrey(screen, QRect(232, 160, 120, 20)), 40);
    fs::copy_file(probe, shots / "vector-view-one-diagram.png", fs::copy_options::overwrite_existing);

    // SIGTERM while the view runs: the view stops without its question (nobody may be there to answer
    // it at the session's end) and the suite ends.
    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

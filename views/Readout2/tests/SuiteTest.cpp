// The numeric view in the suite as scripts/run.sh starts it: the main program with the shipped configuration
// and a device list holding a simulated QW750, under an X server of the test's own, driven with the mouse.
// Opening 数值 in the device tree and pressing 开始 fills the general table with the values of the seven
// elements and of ∑A and ∑B, which move from update to update (screenshots/numeric-view.png); unticking
// Urms in the item tree moves Irms and the later rows up (screenshots/numeric-view-no-urms.png).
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
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

int Dark(const QImage& image, const QRect& area)
{
    return support::CountPixels(image, area, [](const QColor& c) { return c.value() < 128; });
}

// Where the text of a cell lies: its dark pixels, whatever the row's background.
std::vector<bool> TextMask(const QImage& image, const QRect& area)
{
    std::vector<bool> mask;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int px = area.left(); px <= area.right(); ++px)
            mask.push_back(QColor(image.pixel(px, y)).value() < 128);
    return mask;
}

// The vertical grid lines crossing a band of table rows: runs of pixel columns of the grid's colour over the
// band's whole height.
int GridLines(const QImage& image, const QRect& band)
{
    int lines = 0;
    bool inLine = false;
    for (int px = band.left(); px <= band.right(); ++px) {
        bool line = true;
        for (int y = band.top(); y <= band.bottom() && line; ++y)
            line = image.pixel(px, y) == qRgb(162, 194, 233);
        lines += line && !inLine ? 1 : 0;
        inLine = line;
    }
    return lines;
}

} // namespace

TEST(NumericViewInSuite, OpensFromTheTreeShowsEveryElementsValuesMovingAndTheTreeMovesRows)
{
    support::SimProcess sim({"--model", "QW750", "--address", "127.0.3.80", "--wander", "1"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    // A fresh data folder: the main program keeps its window layout there between runs.
    const fs::path root = support::DataRoot("numeric-suite");
    fs::remove_all(root);
    const pid_t orvix = support::OpenSuite(x, root, "QW750", "QW750-IP:127.0.3.80", "127.0.3.80", sim.port());
    ASSERT_GT(orvix, 0);

    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    // The maximised 1280 x 800 window: the device tree on the left (the analyser, 实时测量 and its first
    // leaf 数值), the device panel on the right, the view between them, narrower than the tool row needs:
    // the general table with its caption row "常规(单元)", "单元1" ... "单元7", "常规(接线组)", "∑A" ...
    // and the item tree beside it.
    const QRect urmsName(230, 213, 44, 16), irmsName(230, 232, 44, 16);
    const QRect element1Urms(280, 213, 42, 16), sigmaAUrms(672, 384, 42, 16), band(280, 213, 400, 100);
    const bool opened = support::WaitUntil(
        [&] {
            support::Click(x, 76, 188, 2);
            screen = support::Screen(x, probe);
            return Dark(screen, urmsName) > 10;
        },
        60s);
    if (!opened)
        fs::copy_file(probe, shots / "numeric-view-not-open.png", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(opened) << "the numeric view did not open";
    EXPECT_EQ(Dark(screen, element1Urms), 0) << "values before 开始";
    support::Click(x, 30, 55); // 开始 on the view's ribbon tab
    const bool values = support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return Dark(screen, element1Urms) > 20 && Dark(screen, sigmaAUrms) > 20;
        },
        60s);
    fs::copy_file(probe, shots / "numeric-view.png", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(values) << "the general table shows no values";
    // Across a band of rows, the twelve columns 常规(单元) ... ∑C have eleven grid lines between them: the
    // lines of the widths the columns had before they were fitted to the view do not stay on the screen.
    const QRect rows(230, 556, 580, 10);
    EXPECT_EQ(GridLines(screen, rows), 11);
    const QImage before = screen.copy(band);
    ASSERT_TRUE(support::WaitUntil([&] { return support::Screen(x, probe).copy(band) != before; }, 30s))
        << "the values stand still";

    // The tree: open 常规(单元) and its 常规项, then untick Urms (fU, fI, Urms under it).
    const std::vector<bool> irms = TextMask(screen, irmsName);
    support::Click(x, 907, 199);
    support::Click(x, 923, 218);
    support::Click(x, 847, 261);
    const bool moved = support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return TextMask(screen, urmsName) == irms;
        },
        30s);
    fs::copy_file(probe, shots / "numeric-view-no-urms.png", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(moved) << "Irms did not move up into Urms's row";

    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

// The harmonic list view in the suite as scripts/run.sh starts it: the main program with the shipped
// configuration and a device list holding a simulated QW750, under an X server of the test's own, driven
// with the mouse. Opening IEC谐波视图 in the device tree and pressing 开始 shows the simulator's harmonics in
// the sub-group list (screenshots/overtonelist-suite.png), and they move from update to update.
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

// Pixels darker than the table's white background (the texts of a cell).
int Dark(const QImage& image, const QRect& area)
{
    return support::CountPixels(image, area, [](const QColor& c) { return c.value() < 128; });
}

bool White(const QImage& image, int px, int py)
{
    return support::PixelIs(image, px, py, qRgb(255, 255, 255));
}

} // namespace

TEST(HarmonicListInSuite, OpensFromTheTreeAndShowsTheSimulatorsHarmonicsMoving)
{
    support::SimProcess sim({"--model", "QW750", "--address", "127.0.3.50"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("harmonic-suite");
    const pid_t orvix = support::OpenSuite(x, root, "QW750", "QW750-IP:127.0.3.50", "127.0.3.50", sim.port());
    ASSERT_GT(orvix, 0) << "the main window did not show";

    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    // The maximised 1280 x 800 window: the device tree on the left (the analyser, 实时测量 with its three
    // leaves, then 谐波分析 with IEC谐波视图), the device panel on the right, the view in between, whose
    // table is white where the empty work area was grey, and whose tab shows on the ribbon.
    ASSERT_TRUE(support::OpenViewFromTree(
        x, 119, 263, probe, screen, [](const QImage& image) { return White(image, 600, 400); },
        "overtonelist-not-open.png"))
        << "the harmonic list view did not open";
    support::Click(x, 30, 55); // 开始 on the view's ribbon tab
    // The order-1 row of the first column (230 V of the simulator's element 1).
    const QRect order1(288, 196, 82, 16);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return Dark(screen, order1) > 20;
        },
        60s))
        << "the sub-group list shows no values";
    fs::copy_file(probe, shots / "overtonelist-suite.png", fs::copy_options::overwrite_existing);
    const QImage before = screen.copy(order1);
    ASSERT_TRUE(support::WaitUntil([&] { return support::Screen(x, probe).copy(order1) != before; }, 30s))
        << "the values stand still";

    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

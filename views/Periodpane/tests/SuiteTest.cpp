// The cycle view in the suite as scripts/run.sh starts it: the main program with the shipped configuration
// and a device list holding a simulated QW760, under an X server of the test's own, driven with the mouse.
// Connecting from the panel, opening 周期 in the device tree and pressing 开始 runs the measurement of the
// stored cycle count on the simulator: the state ends "Complete" with the cycles' values in the table and the
// trends drawn (screenshots/cycle-view-suite.png). SIGTERM while the view runs ends the suite with 0. A
// disconnect from the panel during a long measurement ends it: the state reads Reset, the control pane is
// editable again.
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
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each test program takes its addresses from a range of its own.
constexpr const char* kSimAddress = "127.0.3.40";
constexpr const char* kDisconnectSimAddress = "127.0.3.41";

// Pixels of exactly that colour in the area.
int Count(const QImage& image, const QRect& area, QColor colour)
{
    return support::CountPixels(image, area, [&](const QColor& c) { return c == colour; });
}

// Pixels of a light text on the module's black ground.
int Light(const QImage& image, const QRect& area)
{
    return support::CountPixels(image, area, [](const QColor& c) { return c.value() > 150; });
}

bool Black(const QImage& image, int px, int py)
{
    return support::PixelIs(image, px, py, qRgb(0, 0, 0));
}

// The main program as the run command starts it, on its own data folder (tag) with a device list holding
// the simulator as a QW760; connected from the panel with the cycle view opened from the device tree. The
// program's process, or 0 when it did not come so far.
pid_t OpenCycleView(const support::XServer& x, const support::SimProcess& sim, const char* address,
                    const fs::path& root)
{
    // Mesa's software renderer stays loaded, so that the leak checker can still read the frames of what it
    // keeps until the process ends (it unloads its driver at exit otherwise).
    const pid_t orvix = support::OpenSuite(x, root, "QW760", std::string("QW-IP:") + address, address,
                                           sim.port(), ORVIX_GL_DRIVER);
    if (orvix <= 0)
        return 0;
    // The maximised 1280 x 800 window: the device tree on the left (the analyser, 实时测量 and its leaves
    // 矢量, FFT, 周期, ...), the device panel on the right with its connect button, the view in between.
    support::Click(x, 1043, 233); // 连接 on the device panel
    // The view opens on the leaf: its module pane is black where the main window's empty work area was
    // grey, and the ribbon shows the view's tab with its green 开始. Black alone is not enough on a loaded
    // machine: a window not yet painted is black too, and the clicks that follow would meet the start tab
    // (新建, 实用工具) where the view's 开始 and 周期数 are to come.
    // A view that does not open leaves what the test saw as cycle-view-not-open.png.
    QImage screen;
    const bool opened = support::OpenViewFromTree(
        x, 76, 226, root / "probe.png", screen, [](const QImage& image) { return Black(image, 300, 300); },
        "cycle-view-not-open.png");
    EXPECT_TRUE(opened) << "the cycle view did not open";
    return orvix;
}

// Waits until shown(screen) holds, clicking into the horizontal bar's track right of its handle every
// few seconds meanwhile: the module keeps the instrument's 1000 x 674 layout, the pane beside the control
// pane is narrower and scrolls, and its right side holds the state and the last columns. A click that lands
// while the pane is still being laid out (a loaded machine: the bar is not yet where it ends up) scrolls
// nothing, so it is repeated, as a user clicks again; further clicks stop at the right end.
bool ScrollRightUntil(const support::XServer& x, const fs::path& probe, QImage& screen,
                      const std::function<bool(const QImage&)>& shown, std::chrono::seconds timeout)
{
    auto lastClick = std::chrono::steady_clock::now() - 1h;
    return support::WaitUntil(
        [&] {
            if (std::chrono::steady_clock::now() - lastClick > 3s) {
                support::Click(x, 700, 769);
                lastClick = std::chrono::steady_clock::now();
            }
            screen = support::Screen(x, probe);
            return shown(screen);
        },
        timeout);
}

} // namespace

TEST(CycleViewInSuite, OpensFromTheTreeAndACompleteMeasurementFillsTheTable)
{
    support::SimProcess sim({"--address", kSimAddress, "--wander", "1"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("cycle-suite");
    const pid_t orvix = OpenCycleView(x, sim, kSimAddress, root);
    ASSERT_GT(orvix, 0);
    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    support::Click(x, 30, 50); // 开始 on the view's ribbon tab
    // The first row's cycle number and values (frequency, U2, I3) in the table's light text.
    const QRect firstRow(280, 204, 450, 22);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return Light(screen, QRect(340, 204, 390, 22)) > 150;
        },
        60s))
        << "the table shows no cycles";
    // The state is right of the pane's visible part until the pane is scrolled.
    EXPECT_EQ(Count(screen, QRect(230, 150, 520, 40), QColor(255, 204, 0)), 0)
        << "the state is not yet in sight";
    ASSERT_TRUE(ScrollRightUntil(
        x, probe, screen,
        [](const QImage& image) { return Count(image, QRect(230, 150, 520, 40), QColor(255, 204, 0)) > 30; },
        60s))
        << "the state never read Complete";
    EXPECT_GT(Light(screen, firstRow), 150) << "the last columns show no values";
    fs::copy_file(probe, shots / "cycle-view-suite.png", fs::copy_options::overwrite_existing);

    // SIGTERM while the view runs: the view stops without its question (nobody may be there to answer
    // it at the session's end) and the suite ends.
    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

TEST(CycleViewInSuite, ADisconnectDuringAMeasurementEndsIt)
{
    support::SimProcess sim({"--address", kDisconnectSimAddress});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("cycle-disconnect");
    const pid_t orvix = OpenCycleView(x, sim, kDisconnectSimAddress, root);
    ASSERT_GT(orvix, 0);
    const fs::path probe = root / "probe.png";
    QImage screen;
    // 4000 cycles of 50 Hz: the measurement runs for 80 s, longer than the test looks.
    support::Click(x, 215, 87, 3); // 周期数
    support::Tool(x, {"xdotool", "type", "--delay", "50", "4000"});
    support::Tool(x, {"xdotool", "key", "Return"});
    support::Click(x, 30, 50);            // 开始
    const QRect state(495, 152, 245, 28); // the state's value, right of its label
    const QColor measuring(7, 226, 7);
    ASSERT_TRUE(ScrollRightUntil(
        x, probe, screen, [&](const QImage& image) { return Count(image, state, measuring) > 30; }, 60s))
        << "the measurement did not start";
    // While it runs, the control pane's texts are greyed (read-only).
    const QRect controlRow(790, 175, 160, 135);
    const auto dark = [&](const QImage& image) {
        int n = 0;
        for (int y = controlRow.top(); y <= controlRow.bottom(); ++y)
            for (int px = controlRow.left(); px <= controlRow.right(); ++px)
                n += QColor(image.pixel(px, y)).value() < 60 ? 1 : 0;
        return n;
    };
    EXPECT_LT(dark(screen), 20);
    support::Click(x, 1196, 233); // 断开 on the device panel
    // The module leaves its measuring state (the state reads Reset in white) and the control pane is
    // editable again.
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return Count(screen, state, measuring) == 0 && Count(screen, state, QColor(255, 255, 255)) > 30 &&
                   dark(screen) > 100;
        },
        30s))
        << "the measurement went on after the disconnect";
    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

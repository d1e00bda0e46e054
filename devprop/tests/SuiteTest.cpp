// The panel in the suite as scripts/run.sh starts it: the program with the shipped configuration and a
// device list holding the simulated QW760, under an X server of the test's own. Selecting the analyser in
// the tree docks the panel beside it; connecting from the panel fills its lists. The screen is written to
// the build folder's screenshots/traitbox_qw760_suite.png.
#include "devprop/tests/PanelShot.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The panel's background beside its lists, and the update-rate list, empty until the panel is connected.
constexpr int kPanelX = 1120, kPanelY = 700;
const QRect kRateList(1178, 425, 80, 14);

// Whether the screen shows the update-rate list filled, its text darker than the empty list's darkest
// (empty), in the panel painted around it.
bool RateListFilled(const QImage& image, double empty)
{
    return panelshot::PanelFieldPainted(image, kPanelX, kPanelY, kRateList) &&
           panelshot::Darkest(image, kRateList) < empty - 0.3;
}

} // namespace

// A window not yet painted, or a part of it a closed dialog left black, is not taken for the list filled.
TEST(PanelInSuite, AWindowNotYetPaintedIsNotTakenForTheFilledList)
{
    for (const QColor colour : {QColor(0, 0, 0), QColor(40, 40, 40)}) {
        QImage unpainted(1280, 800, QImage::Format_RGB32);
        unpainted.fill(colour);
        EXPECT_FALSE(RateListFilled(unpainted, 1.0)) << colour.name().toStdString();
    }
    // The black part at the list only, the panel painted around it.
    QImage partly(1280, 800, QImage::Format_RGB32);
    partly.fill(qRgb(191, 218, 255));
    QPainter(&partly).fillRect(QRect(1100, 380, 180, 100), Qt::black);
    EXPECT_FALSE(RateListFilled(partly, 1.0));
}

TEST(PanelInSuite, SelectingTheAnalyserDocksThePanelAndConnectingFillsIt)
{
    support::SimProcess sim({"--address", "127.0.1.101"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("suite");
    const pid_t orvix = support::OpenSuite(x, root, "QW760", "QW-IP:127.0.1.101", "127.0.1.101", sim.port());
    ASSERT_GT(orvix, 0) << "the main window did not show";

    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    // The analyser is the tree's first row; the panel docks on the right with its own background.
    const bool docked = support::WaitUntil([&] {
        support::ToolOutput(x, {"xdotool", "mousemove", "94", "149", "click", "1"});
        screen = support::Screen(x, probe);
        return panelshot::PanelFieldPainted(screen, kPanelX, kPanelY, kRateList);
    });
    fs::copy_file(probe, shots / "traitbox_qw760_docked.png", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(docked) << "the panel did not dock";

    // Not connected, the update-rate list is empty; the panel's own connect button fills every list.
    const double empty = panelshot::Darkest(screen, kRateList);
    ASSERT_GT(empty, 0.4);
    support::ToolOutput(x, {"xdotool", "mousemove", "1043", "233", "click", "1"});
    EXPECT_TRUE(support::WaitUntil([&] {
        screen = support::Screen(x, probe);
        return RateListFilled(screen, empty);
    })) << panelshot::Darkest(screen, kRateList);
    fs::copy_file(probe, shots / "traitbox_qw760.png", fs::copy_options::overwrite_existing);
    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

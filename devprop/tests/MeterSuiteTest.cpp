// The power meter's and the data recorder's windows in the suite as scripts/run.sh starts it: the program
// with the shipped configuration and a device list holding the simulated QW46 or MXR900, under an X
// server of the test's own. Selecting the instrument in the tree docks the panel with its family's window;
// the power meter is connected from its own button, the recorder from the tree's context. The screens go to
// the build folder's screenshots/traitbox_qw46.png and traitbox_mxr900.png.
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

// Selects the tree's first row until the panel shows a family window beside it, painted: its background
// at (px, py) and the field light; screen holds the last look.
bool SelectFirstRow(const support::XServer& x, const fs::path& probe, QImage& screen, int px, int py,
                    const QRect& field)
{
    return support::WaitUntil([&] {
        support::ToolOutput(x, {"xdotool", "mousemove", "94", "149", "click", "1"});
        screen = support::Screen(x, probe);
        return panelshot::PanelFieldPainted(screen, px, py, field);
    });
}

// The ribbon's device tab, then its connect button.
void ConnectFromRibbon(const support::XServer& x)
{
    support::ToolOutput(x, {"xdotool", "mousemove", "72", "13", "click", "1"});
    support::WaitUntil([&] { return true; });
    support::ToolOutput(x, {"xdotool", "sleep", "0.5", "mousemove", "37", "60", "click", "1"});
}

// The QW46's window: its background beside the range sections, and the voltage range's digits, a faint 0
// until the meter is connected.
constexpr int kQw46PanelX = 1120, kQw46PanelY = 700;
const QRect kVoltage(1010, 298, 70, 24);
// The recorder's window: its margin beside its groups, and the information's column of version fields.
constexpr int kMxrPanelX = 961, kMxrPanelY = 650;
const QRect kInformation(1040, 150, 240, 380);

// Whether the screen shows the meter's voltage range in dark digits (darker than the faint 0's darkest,
// faint) in its window painted around them.
bool VoltageShown(const QImage& image, double faint)
{
    return panelshot::PanelFieldPainted(image, kQw46PanelX, kQw46PanelY, kVoltage) &&
           panelshot::Darkest(image, kVoltage) < faint - 0.3;
}

// Whether the screen shows the recorder's information column darker than before (its mean grey), the
// version fields filled, in its window painted around them.
bool VersionsShown(const QImage& image, double before)
{
    return panelshot::PanelFieldPainted(image, kMxrPanelX, kMxrPanelY, kInformation) &&
           panelshot::Mean(image, kInformation) < before - 0.002;
}

} // namespace

// A window not yet painted, or the part of it a closed dialog left black, is taken neither for the meter's
// range in dark digits nor for the recorder's versions filled.
TEST(MeterPanelInSuite, AWindowNotYetPaintedIsNotTakenForTheFilledWindow)
{
    for (const QColor colour : {QColor(0, 0, 0), QColor(40, 40, 40)}) {
        QImage unpainted(1280, 800, QImage::Format_RGB32);
        unpainted.fill(colour);
        EXPECT_FALSE(VoltageShown(unpainted, 1.0)) << colour.name().toStdString();
        EXPECT_FALSE(VersionsShown(unpainted, 1.0)) << colour.name().toStdString();
    }
    QImage partly(1280, 800, QImage::Format_RGB32);
    partly.fill(qRgb(191, 218, 255));
    QPainter(&partly).fillRect(kVoltage.adjusted(-20, -20, 20, 20), Qt::black);
    QPainter(&partly).fillRect(kInformation.adjusted(0, 0, 0, -200), Qt::black);
    EXPECT_FALSE(VoltageShown(partly, 1.0));
    EXPECT_FALSE(VersionsShown(partly, 1.0));
}

TEST(MeterPanelInSuite, SelectingTheQw46DocksItsWindowAndConnectingFillsIt)
{
    support::SimProcess sim({"--address", "127.0.3.131", "--model", "QW46"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("qw46suite");
    const pid_t orvix = support::OpenSuite(x, root, "QW46", "QW46-IP:127.0.3.131", "127.0.3.131", sim.port());
    ASSERT_GT(orvix, 0) << "the main window did not show";
    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    const bool docked = SelectFirstRow(x, probe, screen, kQw46PanelX, kQw46PanelY, kVoltage);
    fs::copy_file(probe, shots / "traitbox_qw46_docked.png", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(docked) << "the QW46's window did not dock";
    // Not connected, the voltage range shows a faint 0; connected, the meter's range in dark digits.
    const double faint = panelshot::Darkest(screen, kVoltage);
    ASSERT_GT(faint, 0.4);
    ConnectFromRibbon(x);
    EXPECT_TRUE(support::WaitUntil([&] {
        screen = support::Screen(x, probe);
        return VoltageShown(screen, faint);
    })) << panelshot::Darkest(screen, kVoltage);
    fs::copy_file(probe, shots / "traitbox_qw46.png", fs::copy_options::overwrite_existing);
    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

TEST(MeterPanelInSuite, SelectingTheRecorderDocksItsWindowAndConnectingShowsItsVersions)
{
    support::SimProcess sim({"--address", "127.0.3.132", "--model", "MXR900"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("mxrsuite");
    const pid_t orvix =
        support::OpenSuite(x, root, "MXR900", "MXR900-IP:127.0.3.132", "127.0.3.132", sim.port());
    ASSERT_GT(orvix, 0) << "the main window did not show";
    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    const bool docked = SelectFirstRow(x, probe, screen, kMxrPanelX, kMxrPanelY, kInformation);
    fs::copy_file(probe, shots / "traitbox_mxr900_docked.png", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(docked) << "the recorder's window did not dock";
    // Connected, the version fields fill: the information's column darkens.
    const double before = panelshot::Mean(screen, kInformation);
    ConnectFromRibbon(x);
    EXPECT_TRUE(support::WaitUntil([&] {
        screen = support::Screen(x, probe);
        return VersionsShown(screen, before);
    })) << panelshot::Mean(screen, kInformation)
        << " " << before;
    fs::copy_file(probe, shots / "traitbox_mxr900.png", fs::copy_options::overwrite_existing);
    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

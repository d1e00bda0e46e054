// The power meter's and the data recorder's windows in the suite as scripts/run.sh starts it: the program
// with the shipped configuration and a device list holding the simulated QW46 or MXR900, under an X
// server of the test's own. Selecting the instrument in the tree docks the panel with its family's window;
// the power meter is connected from its own button, the recorder from the tree's context. The screens go to
// the build folder's screenshots/traitbox_qw46.png and traitbox_mxr900.png.
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The colour of one pixel of the screen ("srgb(191,218,255)").
std::string Pixel(const support::XServer& x, const fs::path& shot, int px, int py)
{
    if (!support::Screenshot(x.display(), shot))
        return {};
    return support::ToolOutput(x, {"convert", shot.string(), "-format",
                                   "%[pixel:p{" + std::to_string(px) + "," + std::to_string(py) + "}]",
                                   "info:"});
}

// The darkest and the mean value (0 black to 1 white) in a rectangle of a screenshot.
double Gray(const support::XServer& x, const fs::path& shot, const std::string& rectangle, const char* what)
{
    const std::string text =
        support::ToolOutput(x, {"convert", shot.string(), "-crop", rectangle, "-colorspace", "Gray",
                                "-format", std::string("%[fx:") + what + "]", "info:"});
    return text.empty() ? -1 : std::stod(text);
}

// Selects the tree's first row until the panel shows a family window beside it.
bool SelectFirstRow(const support::XServer& x, const fs::path& probe, int px, int py)
{
    return support::WaitUntil([&] {
        support::ToolOutput(x, {"xdotool", "mousemove", "94", "149", "click", "1"});
        return Pixel(x, probe, px, py) == "srgb(191,218,255)";
    });
}

// The ribbon's device tab, then its connect button.
void ConnectFromRibbon(const support::XServer& x)
{
    support::ToolOutput(x, {"xdotool", "mousemove", "72", "13", "click", "1"});
    support::WaitUntil([&] { return true; });
    support::ToolOutput(x, {"xdotool", "sleep", "0.5", "mousemove", "37", "60", "click", "1"});
}

const std::string kPanel = "srgb(191,218,255)";

} // namespace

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
    ASSERT_TRUE(SelectFirstRow(x, probe, 1120, 700)) << Pixel(x, probe, 1120, 700);
    fs::copy_file(probe, shots / "traitbox_qw46_docked.png", fs::copy_options::overwrite_existing);
    // Not connected, the voltage range shows a faint 0; connected, the meter's range in dark digits.
    const std::string voltage = "70x24+1010+298";
    const double faint = Gray(x, probe, voltage, "minima");
    ASSERT_GT(faint, 0.4);
    ConnectFromRibbon(x);
    EXPECT_TRUE(support::WaitUntil([&] {
        return support::Screenshot(x.display(), probe) && Gray(x, probe, voltage, "minima") < faint - 0.3;
    })) << Gray(x, probe, voltage, "minima");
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
    // The window's margin beside its groups.
    ASSERT_TRUE(SelectFirstRow(x, probe, 961, 650)) << Pixel(x, probe, 961, 650);
    fs::copy_file(probe, shots / "traitbox_mxr900_docked.png", fs::copy_options::overwrite_existing);
    // Connected, the version fields fill: the information's column darkens.
    const std::string column = "240x380+1040+150";
    const double before = Gray(x, probe, column, "mean");
    ConnectFromRibbon(x);
    EXPECT_TRUE(support::WaitUntil([&] {
        return support::Screenshot(x.display(), probe) && Gray(x, probe, column, "mean") < before - 0.002;
    })) << Gray(x, probe, column, "mean")
        << " " << before;
    fs::copy_file(probe, shots / "traitbox_mxr900.png", fs::copy_options::overwrite_existing);
    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

// The panel in the suite as scripts/run.sh starts it: the program with the shipped configuration and a
// device list holding the simulated QW760, under an X server of the test's own. Selecting the analyser in
// the tree docks the panel beside it; connecting from the panel fills its lists. The screen is written to
// the build folder's screenshots/traitbox_qw760_suite.png.
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The darkest value (0 black to 1 white) in a rectangle of a screenshot: text drawn there makes it dark.
double Darkest(const support::XServer& x, const fs::path& shot, const std::string& rectangle)
{
    const std::string text =
        support::ToolOutput(x, {"convert", shot.string(), "-crop", rectangle, "-colorspace", "Gray",
                                "-format", "%[fx:minima]", "info:"});
    return text.empty() ? -1 : std::stod(text);
}

// The colour of one pixel of the screen ("srgb(191,218,255)").
std::string Pixel(const support::XServer& x, const fs::path& shot, int px, int py)
{
    if (!support::Screenshot(x.display(), shot))
        return {};
    return support::ToolOutput(x, {"convert", shot.string(), "-format",
                                   "%[pixel:p{" + std::to_string(px) + "," + std::to_string(py) + "}]",
                                   "info:"});
}

} // namespace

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
    // The analyser is the tree's first row; the panel docks on the right with its own background.
    const std::string panel = "srgb(191,218,255)";
    ASSERT_TRUE(support::WaitUntil([&] {
        support::ToolOutput(x, {"xdotool", "mousemove", "94", "149", "click", "1"});
        return Pixel(x, probe, 1120, 700) == panel;
    })) << Pixel(x, probe, 1120, 700);
    fs::copy_file(probe, shots / "traitbox_qw760_docked.png", fs::copy_options::overwrite_existing);

    // Not connected, the update-rate list is empty; the panel's own connect button fills every list.
    const std::string rateList = "80x14+1178+425";
    const double empty = Darkest(x, probe, rateList);
    ASSERT_GT(empty, 0.4);
    support::ToolOutput(x, {"xdotool", "mousemove", "1043", "233", "click", "1"});
    EXPECT_TRUE(support::WaitUntil([&] {
        return support::Screenshot(x.display(), probe) && Darkest(x, probe, rateList) < empty - 0.3;
    })) << Darkest(x, probe, rateList);
    fs::copy_file(probe, shots / "traitbox_qw760.png", fs::copy_options::overwrite_existing);
    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

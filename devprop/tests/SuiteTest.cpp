// The panel in the suite as scripts/run.sh starts it: the program with the shipped configuration and a
// device list holding the simulated QW760, under an X server of the test's own. Selecting the analyser in
// the tree docks the panel beside it; connecting from the panel fills its lists. The screen is written to
// the build folder's screenshots/traitbox_qw760_suite.png.
#include "base/ProgramFolder.h"
#include "tests/support/SimProcess.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs a tool to its end; what it printed, empty when it failed.
std::string Tool(const support::XServer& x, const std::vector<std::string>& args)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t pid = support::Spawn(args, {x.setting()}, out[1]);
    ::close(out[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    return pid > 0 && support::WaitForExit(pid, 60s) == 0 ? text : std::string();
}

// The darkest value (0 black to 1 white) in a rectangle of a screenshot: text drawn there makes it dark.
double Darkest(const support::XServer& x, const fs::path& shot, const std::string& rectangle)
{
    const std::string text = Tool(x, {"convert", shot.string(), "-crop", rectangle, "-colorspace", "Gray",
                                      "-format", "%[fx:minima]", "info:"});
    return text.empty() ? -1 : std::stod(text);
}

// The colour of one pixel of the screen ("srgb(191,218,255)").
std::string Pixel(const support::XServer& x, const fs::path& shot, int px, int py)
{
    if (!support::Screenshot(x.display(), shot))
        return {};
    return Tool(x, {"convert", shot.string(), "-format",
                    "%[pixel:p{" + std::to_string(px) + "," + std::to_string(py) + "}]", "info:"});
}

} // namespace

TEST(PanelInSuite, SelectingTheAnalyserDocksThePanelAndConnectingFillsIt)
{
    support::SimProcess sim({"--address", "127.0.1.101"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = fs::path(std::getenv("ORVIX_DATA_DIR")) / "suite";
    fs::create_directories(root / "run");
    fs::create_directories(root / "app_data");
    fs::permissions(root / "run", fs::perms::owner_all);
    fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    std::ofstream(root / "app_data/qw_devs.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<devices>\n"
        << "<dev type=\"QW760\" name=\"QW-IP:127.0.1.101\" id=\"Name1\" senvenChannel=\"0\" comtype=\"0\" "
           "ETHERNET_IP=\"127.0.1.101\" ETHERNET_PORT=\""
        << sim.port()
        << "\" GPIB_BoardIndex=\"0\" GPIB_PrimaryAddr=\"0\" GPIB_SecondAddr=\"0\" GPIB_TimeOut=\"0\" "
           "GPIB_Eot=\"0\" GPIB_Eos=\"0\" RS232_comNum=\"0\" RS232_baudRate=\"0\" RS232_byteSize=\"0\" "
           "RS232_parity=\"0\" RS232_stopBits=\"0\" RS232_ctrl=\"0\" USB_claimInterfaceNum=\"0\" "
           "USB_vendorID=\"0\" USB_productID=\"0\" />\n</devices>\n";
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    if (auto at = asan.find("strict_string_checks=1"); at != std::string::npos)
        asan.replace(at, 22, "strict_string_checks=0");
    const pid_t orvix = support::Spawn({Utility::GetProgramFolder() + "/Orvix"},
                                       {x.setting(), "ORVIX_DATA_DIR=" + root.string(), "QT_QPA_PLATFORM=xcb",
                                        "XDG_RUNTIME_DIR=" + (root / "run").string(), "ASAN_OPTIONS=" + asan,
                                        "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS});
    ASSERT_GT(orvix, 0);
    ASSERT_FALSE(Tool(x, {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Orvix$"}).empty());

    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    const fs::path probe = root / "probe.png";
    // The analyser is the tree's first row; the panel docks on the right with its own background.
    const std::string panel = "srgb(191,218,255)";
    ASSERT_TRUE(support::WaitUntil([&] {
        Tool(x, {"xdotool", "mousemove", "94", "149", "click", "1"});
        return Pixel(x, probe, 1120, 700) == panel;
    })) << Pixel(x, probe, 1120, 700);
    fs::copy_file(probe, shots / "traitbox_qw760_docked.png", fs::copy_options::overwrite_existing);

    // Not connected, the update-rate list is empty; the panel's own connect button fills every list.
    const std::string rateList = "80x14+1178+425";
    const double empty = Darkest(x, probe, rateList);
    ASSERT_GT(empty, 0.4);
    Tool(x, {"xdotool", "mousemove", "1043", "233", "click", "1"});
    EXPECT_TRUE(support::WaitUntil([&] {
        return support::Screenshot(x.display(), probe) && Darkest(x, probe, rateList) < empty - 0.3;
    })) << Darkest(x, probe, rateList);
    fs::copy_file(probe, shots / "traitbox_qw760.png", fs::copy_options::overwrite_existing);
    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

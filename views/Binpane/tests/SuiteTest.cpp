// The histogram view in the suite as scripts/run.sh starts it: the main program with the shipped
// configuration and a device list holding a simulated QW760, under an X server of the test's own, driven
// with the mouse. Connecting from the panel, opening 直方图 in the device tree and pressing 开始 draws trace
// 1's bars (screenshots/histogram-view.png); ticking row 2 of the control pane adds a second graph
// (screenshots/histogram-view-two.png); start order 5 against end order 5 brings the rule text
// (screenshots/histogram-rule-text.png).
#include "base/ProgramFolder.h"
#include "tests/support/SimProcess.h"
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
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs a tool to its end; whether it ended with 0.
bool Tool(const support::XServer& x, const std::vector<std::string>& args)
{
    const pid_t pid = support::Spawn(args, {x.setting()});
    return pid > 0 && support::WaitForExit(pid, 60s) == 0;
}

void Click(const support::XServer& x, int px, int py, int times = 1)
{
    Tool(x, {"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click", "--repeat",
             std::to_string(times), "--delay", "120", "1"});
}

// The screen as it is now; a null image when none could be taken.
QImage Screen(const support::XServer& x, const fs::path& file)
{
    return support::Screenshot(x.display(), file) ? QImage(QString::fromStdString(file.string())) : QImage();
}

// Pixels of a strong colour (the phasors and their labels; grid, frame and read-out texts are grey).
int Coloured(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int px = area.left(); px <= area.right(); ++px) {
            const QColor c = image.pixelColor(px, y);
            count += c.hsvSaturation() > 120 && c.value() > 80 ? 1 : 0;
        }
    return count;
}

// Pixels of trace 2's green (RGB 168, 242, 13); trace 1 is orange and the texts are white or grey.
int Trace2(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int px = area.left(); px <= area.right(); ++px) {
            const QColor c = image.pixelColor(px, y);
            count +=
                c.hsvSaturation() > 120 && c.value() > 80 && c.hsvHue() >= 60 && c.hsvHue() <= 110 ? 1 : 0;
        }
    return count;
}

bool Black(const QImage& image, int px, int py)
{
    return !image.isNull() && image.pixel(px, py) == qRgb(0, 0, 0);
}

} // namespace

TEST(HistogramViewInSuite, OpensFromTheTreeDrawsTheBarsAndASecondGraph)
{
    // A wandering load, as the run command's simulator has: the phasors move from update to update.
    support::SimProcess sim({"--address", "127.0.3.192", "--wander", "1"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = fs::path(std::getenv("ORVIX_DATA_DIR")) / "histogram-suite";
    fs::create_directories(root / "run");
    fs::create_directories(root / "app_data");
    fs::permissions(root / "run", fs::perms::owner_all);
    fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    std::ofstream(root / "app_data/qw_devs.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<devices>\n"
        << "<dev type=\"QW760\" name=\"QW-IP:127.0.3.192\" id=\"Name1\" senvenChannel=\"0\" comtype=\"0\" "
           "ETHERNET_IP=\"127.0.3.192\" ETHERNET_PORT=\""
        << sim.port()
        << "\" GPIB_BoardIndex=\"0\" GPIB_PrimaryAddr=\"0\" GPIB_SecondAddr=\"0\" GPIB_TimeOut=\"0\" "
           "GPIB_Eot=\"0\" GPIB_Eos=\"0\" RS232_comNum=\"0\" RS232_baudRate=\"0\" RS232_byteSize=\"0\" "
           "RS232_parity=\"0\" RS232_stopBits=\"0\" RS232_ctrl=\"0\" USB_claimInterfaceNum=\"0\" "
           "USB_vendorID=\"0\" USB_productID=\"0\" />\n</devices>\n";
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    if (auto at = asan.find("strict_string_checks=1"); at != std::string::npos)
        asan.replace(at, 22, "strict_string_checks=0");
    // Mesa's software renderer stays loaded, so that the leak checker can still read the frames of what it
    // keeps until the process ends; preloaded, it stands before the sanitizer's runtime.
    asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    const pid_t orvix =
        support::Spawn({Utility::GetProgramFolder() + "/Orvix"},
                       {x.setting(), "ORVIX_DATA_DIR=" + root.string(), "QT_QPA_PLATFORM=xcb",
                        "XDG_RUNTIME_DIR=" + (root / "run").string(), "ASAN_OPTIONS=" + asan,
                        "LD_PRELOAD=" ORVIX_GL_DRIVER, "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS});
    ASSERT_GT(orvix, 0);
    ASSERT_TRUE(Tool(x, {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Orvix$"}));

    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    const fs::path probe = root / "probe.png";
    QImage screen;
    // The maximised 1280 x 800 window: the device tree on the left (the analyser, 实时测量 and its leaves
    // 矢量, FFT, ...), the device panel on the right with its connect button, the view in between.
    Click(x, 1043, 233); // 连接 on the device panel
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            Click(x, 76, 245, 2); // 直方图 in the device tree
            screen = Screen(x, probe);
            return Black(screen, 300, 300);
        },
        60s))
        << "the histogram view did not open";
    // The 结束 list on its last order, 128, then 开始: the view sets the instrument's order range 0 .. 128
    // and trace 1's bars cover the ribbon range.
    Click(x, 180, 65);
    Tool(x, {"xdotool", "key", "--delay", "300", "End", "Return"});
    Click(x, 30, 50); // 开始 on the view's ribbon tab
    // The bars below the graph's label line (the label's orange and the title bar stay out).
    const QRect upper(240, 200, 760, 560);
    const bool bars = support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            return Coloured(screen, upper) > 2000;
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

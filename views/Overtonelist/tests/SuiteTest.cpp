// The harmonic list view in the suite as scripts/run.sh starts it: the main program with the shipped
// configuration and a device list holding a simulated QW750, under an X server of the test's own, driven
// with the mouse. Opening IEC谐波视图 in the device tree and pressing 开始 shows the simulator's harmonics in
// the sub-group list (screenshots/overtonelist-suite.png), and they move from update to update.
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

QImage Screen(const support::XServer& x, const fs::path& file)
{
    return support::Screenshot(x.display(), file) ? QImage(QString::fromStdString(file.string())) : QImage();
}

// Pixels darker than the table's white background (the texts of a cell).
int Dark(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int px = area.left(); px <= area.right(); ++px)
            count += !image.isNull() && QColor(image.pixel(px, y)).value() < 128 ? 1 : 0;
    return count;
}

bool White(const QImage& image, int px, int py)
{
    return !image.isNull() && image.pixel(px, py) == qRgb(255, 255, 255);
}

} // namespace

TEST(HarmonicListInSuite, OpensFromTheTreeAndShowsTheSimulatorsHarmonicsMoving)
{
    support::SimProcess sim({"--model", "QW750", "--address", "127.0.3.50"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = fs::path(std::getenv("ORVIX_DATA_DIR")) / "harmonic-suite";
    fs::create_directories(root / "run");
    fs::create_directories(root / "app_data");
    fs::permissions(root / "run", fs::perms::owner_all);
    fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    std::ofstream(root / "app_data/qw_devs.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<devices>\n"
        << "<dev type=\"QW750\" name=\"QW750-IP:127.0.3.50\" id=\"Name1\" senvenChannel=\"0\" comtype=\"0\" "
           "ETHERNET_IP=\"127.0.3.50\" ETHERNET_PORT=\""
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
    ASSERT_TRUE(Tool(x, {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Orvix$"}));

    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    const fs::path probe = root / "probe.png";
    QImage screen;
    // The maximised 1280 x 800 window: the device tree on the left (the analyser, 实时测量 with its three
    // leaves, then 谐波分析 with IEC谐波视图), the device panel on the right, the view in between, whose
    // table is white where the empty work area was grey.
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            Click(x, 119, 263, 2);
            screen = Screen(x, probe);
            return White(screen, 600, 400);
        },
        60s))
        << "the harmonic list view did not open";
    Click(x, 30, 55); // 开始 on the view's ribbon tab
    // The order-1 row of the first column (230 V of the simulator's element 1).
    const QRect order1(288, 196, 82, 16);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            return Dark(screen, order1) > 20;
        },
        60s))
        << "the sub-group list shows no values";
    fs::copy_file(probe, shots / "overtonelist-suite.png", fs::copy_options::overwrite_existing);
    const QImage before = screen.copy(order1);
    ASSERT_TRUE(support::WaitUntil([&] { return Screen(x, probe).copy(order1) != before; }, 30s))
        << "the values stand still";

    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

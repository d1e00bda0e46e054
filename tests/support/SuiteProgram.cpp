/*
 * Fills a data folder, runs the main program on it under an X server and judges what it shows by
 * the colours of screenshot pixels. OpenSuite keeps the order the steps need: the folder is
 * prepared first, then the program is started with its environment pointing there, then its window
 * is awaited until it is painted. After that a test acts through Click and looks through Screen.
 * The functions hold no state between calls; what they share is the X server passed in and the
 * files on disk.
 */
#include "tests/support/SuiteProgram.h"

#include "base/ProgramFolder.h"
#include "tests/support/WaitUntil.h"

#include <QString>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace support {

fs::path DataRoot(const std::string& name)
{
    // TestMain makes sure that ORVIX_DATA_DIR is set before the tests run, so a test can rely on
    // it here.
    return fs::path(std::getenv("ORVIX_DATA_DIR")) / name;
}

fs::path ScreenshotFolder()
{
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    return shots;
}

bool Tool(const XServer& x, const std::vector<std::string>& args)
{
    const pid_t pid = Spawn(args, {x.setting()});
    return pid > 0 && WaitForExit(pid, 60s) == 0;
}

std::string ToolOutput(const XServer& x, const std::vector<std::string>& args)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    // The parent's writing end is closed right after the start, or the read loop would never see
    // the end of the output. Reading comes before waiting, because a tool that fills the pipe
    // blocks in its write and cannot exit.
    const pid_t pid = Spawn(args, {x.setting()}, out[1]);
    ::close(out[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    return pid > 0 && WaitForExit(pid, 60s) == 0 ? text : std::string();
}

void Click(const XServer& x, int px, int py, int times)
{
    Tool(x, {"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click", "--repeat",
             std::to_string(times), "--delay", "120", "1"});
}

QImage Screen(const XServer& x, const fs::path& file)
{
    return Screenshot(x.display(), file) ? QImage(QString::fromStdString(file.string())) : QImage();
}

void KeepScreenshot(const fs::path& probe, const std::string& name)
{
    std::error_code ignored;
    // A failed copy is let pass: when the last screenshot failed there is no probe file, and the
    // test still reports its own failure.
    fs::copy_file(probe, ScreenshotFolder() / name, fs::copy_options::overwrite_existing, ignored);
}

bool ViewTabShown(const QImage& image)
{
    // 开始's picture, a green disc, 15 .. 45 pixels in from the left and down from the window's top.
    return CountPixels(image, QRect(15, 35, 30, 30), [](const QColor& c) {
               // White and grey are kept out by the limits on red and blue. More than 40 of the
               // area's 900 pixels have to match.
               return c.green() > 150 && c.red() < 100 && c.blue() < 100;
           }) > 40;
}

bool OpenViewFromTree(const XServer& x, int px, int py, const fs::path& probe, QImage& screen,
                      const std::function<bool(const QImage&)>& shown, const std::string& failShot,
                      std::chrono::seconds limit)
{
    const bool opened = WaitUntil(
        [&] {
            // Each round double-clicks anew, since a click made before the program is ready has no
            // effect. The picture is taken after the click, and the tab is checked before the
            // caller's own condition.
            Click(x, px, py, 2);
            screen = Screen(x, probe);
            return ViewTabShown(screen) && shown(screen);
        },
        limit);
    if (!opened)
        KeepScreenshot(probe, failShot);
    return opened;
}

int CountPixels(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& matches)
{
    int n = 0;
    if (image.isNull())
        return 0;
    // A QRect's bottom() and right() are the last row and column inside it, hence <=: QRect(15,
    // 35, 30, 30) covers columns 15 to 44 and rows 35 to 64.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int px = area.left(); px <= area.right(); ++px)
            n += matches(image.pixelColor(px, y)) ? 1 : 0;
    return n;
}

bool PixelIs(const QImage& image, int px, int py, QRgb colour)
{
    return !image.isNull() && image.pixel(px, py) == colour;
}

void PrepareSuiteData(const fs::path& root, const std::string& type, const std::string& name,
                      const std::string& address, std::uint16_t port)
{
    PrepareSuiteData(root, {{type, name, address, port}});
}

void PrepareSuiteData(const fs::path& root, const std::vector<SuiteDevice>& devices)
{
    fs::create_directories(root / "run");
    fs::create_directories(root / "app_data");
    fs::permissions(root / "run", fs::perms::owner_all);
    // A root prepared before keeps the configuration files it has, while the device list below is
    // written anew.
    fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    std::ofstream list(root / "app_data/qw_devs.xml");
    list << "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<devices>\n";
    int id = 0;
    // The ids count up from Name1 in list order. The texts go into the attributes as they are, so
    // they must hold no quote, ampersand or angle bracket.
    for (const SuiteDevice& device : devices)
        list << "<dev type=\"" << device.type << "\" name=\"" << device.name << "\" id=\"Name" << ++id
             << "\" senvenChannel=\"0\" comtype=\"0\" ETHERNET_IP=\"" << device.address
             << "\" ETHERNET_PORT=\"" << device.port
             << "\" GPIB_BoardIndex=\"0\" GPIB_PrimaryAddr=\"0\" GPIB_SecondAddr=\"0\" GPIB_TimeOut=\"0\" "
                "GPIB_Eot=\"0\" GPIB_Eos=\"0\" RS232_comNum=\"0\" RS232_baudRate=\"0\" RS232_byteSize=\"0\" "
                "RS232_parity=\"0\" RS232_stopBits=\"0\" RS232_ctrl=\"0\" USB_claimInterfaceNum=\"0\" "
                "USB_vendorID=\"0\" USB_productID=\"0\" />\n";
    list << "</devices>\n";
}

std::vector<std::string> SuiteSettings(const XServer& x, const fs::path& root, const std::string& preload)
{
    // libxkbcommon's keymap copies trip the strict string checks. A preloaded library (Mesa's software
    // renderer, which stays loaded so that the leak checker can still read the frames of what it keeps
    // until the process ends) stands before the sanitizer's runtime, hence the relaxed link-order check.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // 22 is the length of "strict_string_checks=1"; the rest of the list stays as it was
    // inherited.
    if (auto at = asan.find("strict_string_checks=1"); at != std::string::npos)
        asan.replace(at, 22, "strict_string_checks=0");
    std::vector<std::string> settings = {x.setting(), "ORVIX_DATA_DIR=" + root.string(),
                                         "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + (root / "run").string()};
    if (!preload.empty()) {
        asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
        settings.push_back("LD_PRELOAD=" + preload);
    }
    settings.push_back("ASAN_OPTIONS=" + asan);
    settings.push_back("LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS);
    return settings;
}

pid_t StartSuite(const XServer& x, const fs::path& root, const std::string& preload)
{
    return Spawn({Utility::GetProgramFolder() + "/Orvix"}, SuiteSettings(x, root, preload));
}

bool WaitForMainWindow(const XServer& x)
{
    // With --sync the tool itself waits for the window to appear, bounded by the 60 s of Tool; the
    // painting then has 60 s of its own.
    if (!Tool(x, {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Orvix$"}))
        return false;
    // The ribbon's band under its tabs and the device list's lower part (below the rows of a device or two,
    // light around the texts of more): most of their pixels light once the window is painted.
    const fs::path probe = DataRoot("main-window" + x.display().substr(1) + ".png");
    // Light means more than three quarters of the pixels: over 15000 of 20000 in the ribbon's band
    // and over 22500 of 30000 in the list. A null image counts 0 pixels and so is not light.
    const auto light = [](const QImage& image, const QRect& area) {
        return CountPixels(image, area, [](const QColor& c) { return c.value() > 200; }) >
               area.width() * area.height() * 3 / 4;
    };
    return WaitUntil(
        [&] {
            const QImage screen = Screen(x, probe);
            return light(screen, QRect(300, 30, 400, 50)) && light(screen, QRect(10, 600, 200, 150));
        },
        60s);
}

pid_t OpenSuite(const XServer& x, const fs::path& root, const std::string& type, const std::string& name,
                const std::string& address, std::uint16_t port, const std::string& preload)
{
    PrepareSuiteData(root, type, name, address, port);
    const pid_t orvix = StartSuite(x, root, preload);
    if (orvix <= 0)
        return 0;
    if (!WaitForMainWindow(x)) {
        ::kill(orvix, SIGKILL);
        WaitForExit(orvix, 10s);
        return 0;
    }
    return orvix;
}

} // namespace support

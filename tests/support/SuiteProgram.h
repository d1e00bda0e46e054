// The main program as the run command starts it, under an X server of a test's own and driven with the
// mouse: its data folder with the shipped configuration and a device list holding one simulated analyser,
// its environment, the tools that click and look, and counting pixels of what they saw.
#pragma once

#include "tests/support/XServer.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace support {

// A folder of this name below the test's data folder (ORVIX_DATA_DIR).
std::filesystem::path DataRoot(const std::string& name);
// The build folder's screenshots/, created when it is not there.
std::filesystem::path ScreenshotFolder();

// Runs a tool on x's display to its end (at most 60 s); whether it ended with 0.
bool Tool(const XServer& x, const std::vector<std::string>& args);
// The same; what it printed, empty when it did not end with 0.
std::string ToolOutput(const XServer& x, const std::vector<std::string>& args);
// Moves the pointer there and presses the left button times times (120 ms apart).
void Click(const XServer& x, int px, int py, int times = 1);
// The screen as it is now, written to file; a null image when none could be taken.
QImage Screen(const XServer& x, const std::filesystem::path& file);

// Copies a picture a test took (its probe) into the screenshots folder under that name, so that a test that
// fails keeps what it saw.
void KeepScreenshot(const std::filesystem::path& probe, const std::string& name);

// Whether the ribbon shows a live view's own tab as a user sees it while the view can start: its 开始
// button's green picture at the ribbon's left end. Where the start tab is up, 新建 stands there; a window
// that the X server has mapped but the program not yet painted is black all over, and passes for a view's
// black pane or its dark texts, so a view is taken for opened only once its tab shows too.
bool ViewTabShown(const QImage& image);

// Double-clicks the device tree's leaf at (px, py) until the view it opens shows as a user sees it: its
// ribbon tab (ViewTabShown) and shown(screen) for the view's own pane. screen holds the last look, probe its
// file; a view that does not show within the limit leaves that look in the screenshots folder as failShot.
bool OpenViewFromTree(const XServer& x, int px, int py, const std::filesystem::path& probe, QImage& screen,
                      const std::function<bool(const QImage&)>& shown, const std::string& failShot,
                      std::chrono::seconds limit = std::chrono::seconds(60));

// Pixels of the area whose colour matches; 0 on a null image.
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& matches);
// Whether the pixel has exactly that colour; false on a null image.
bool PixelIs(const QImage& image, int px, int py, QRgb colour);

// One instrument of a device list: its model, label and Ethernet address and port.
struct SuiteDevice {
    std::string type;
    std::string name;
    std::string address;
    std::uint16_t port = 0;
};

// Makes root the program's data folder as the run command does: a private run/ folder, app_data/ and the
// shipped Config, with a device list holding one analyser of that type and name, reached over Ethernet on
// address:port.
void PrepareSuiteData(const std::filesystem::path& root, const std::string& type, const std::string& name,
                      const std::string& address, std::uint16_t port);
// The same with a device list holding these instruments, in this order.
void PrepareSuiteData(const std::filesystem::path& root, const std::vector<SuiteDevice>& devices);
// The environment settings (NAME=value, for Spawn) under which StartSuite starts the main program.
std::vector<std::string> SuiteSettings(const XServer& x, const std::filesystem::path& root,
                                       const std::string& preload = {});
// Starts the main program on root's data under x; its process, 0 when it could not start. A preload (a
// library kept loaded in the program, LD_PRELOAD) also relaxes the sanitizer's link-order check.
pid_t StartSuite(const XServer& x, const std::filesystem::path& root, const std::string& preload = {});
// Waits until the main window shows, painted: its ribbon along the top and its device list at the left,
// light where a window not yet painted is black (under load the window is mapped a while before it is
// painted, and clicks meanwhile reach nothing); whether it did.
bool WaitForMainWindow(const XServer& x);
// All three: PrepareSuiteData, StartSuite and WaitForMainWindow; the program's process once its main window
// shows, 0 when it did not (a program that started is ended then).
pid_t OpenSuite(const XServer& x, const std::filesystem::path& root, const std::string& type,
                const std::string& name, const std::string& address, std::uint16_t port,
                const std::string& preload = {});

} // namespace support

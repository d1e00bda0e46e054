// The FFT view in the suite as scripts/run.sh starts it: the main program with the shipped configuration
// and a device list holding a simulated QW760, under an X server of the test's own, driven with the mouse.
// The stored FFT settings show the lines 0 .. 300, FFT1 with its table of the ten largest lines. Connecting
// from the panel, opening FFT in the device tree and pressing 开始 draws FFT1 on U1 with its lines at 50 Hz
// and the odd harmonics (screenshots/ fft-view.png); 四分屏 gives four graphs (fft-view-quad.png); 200K tells
// the instrument 200000 points and the 100000-line updates are drawn, the 50 Hz line now at line 50
// (fft-view-200k.png).
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kAddress = "127.0.4.2";

using support::Click;
using support::Screen;
using support::Tool;

// The ribbon's toggle buttons show a darker face while checked.
bool Checked(const QImage& image, int px, int py)
{
    return support::PixelIs(image, px, py, qRgb(219, 219, 219));
}

// The FFT view in its tab: the tab's warm title bar over the display's black. A main window the X server
// has mapped but not yet painted is black all over, and would pass for the display alone.
bool ViewShown(const QImage& image)
{
    if (image.isNull() || image.pixel(300, 300) != qRgb(0, 0, 0))
        return false;
    const QColor title = image.pixelColor(300, 133);
    return title.red() > 200 && title.blue() < 170;
}

// 开始 on the view's ribbon tab is green while it can be pressed and grey once the reading runs.
bool StartOffered(const QImage& image)
{
    const QColor c = image.pixelColor(20, 50);
    return c.green() > c.red() + 60 && c.green() > c.blue() + 60;
}

// Pixels of a strong colour (the traces; grid, frame and texts are grey or white).
int Coloured(const QImage& image, const QRect& area)
{
    return support::CountPixels(image, area,
                                [](const QColor& c) { return c.hsvSaturation() > 120 && c.value() > 80; });
}

// The instrument's answer to one query, on a link of the test's own.
std::string Ask(std::uint16_t port, const std::string& query)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, kAddress, &a.sin_addr);
    timeval limit{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string reply;
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string text = query + ";";
        if (::send(s, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size())) {
            char c = 0;
            while (::recv(s, &c, 1, 0) == 1 && c != '\n')
                reply += c;
        }
    }
    ::close(s);
    return reply;
}

} // namespace

TEST(FftViewInSuite, OpensFromTheTreeDrawsLiveSpectraInFourGraphsAnd200K)
{
    support::SimProcess sim({"--address", kAddress, "--wander", "1"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("fft-suite");
    support::PrepareSuiteData(root, "QW760", "QW-IP:127.0.4.2", kAddress, sim.port());
    fs::create_directories(root / "Config" / "Current");
    std::ofstream(root / "Config" / "Current" / "display.xml")
        << "<?xml version=\"1.0\" ?>\n<Displays><Display name=\"Specula\">"
           "<Setting name=\"Disp Range\">0 300</Setting><Setting name=\"Vert Scale\">1</Setting>"
           "<Setting name=\"FFTWave_0\">1 1 0 FFT1 0 4298236 1 1</Setting>"
           "<Setting name=\"FFTWave_1\">1 2 0 FFT2 1 897704 1 0</Setting>"
           "<Setting name=\"FFTWave_2\">1 3 0 FFT3 2 14933510 1 0</Setting>"
           "<Setting name=\"FFTWave_3\">1 1 1 FFT4 3 16738513 1 0</Setting>"
           "</Display></Displays>\n";
    // Mesa's software renderer stays loaded, so that the leak checker can still read the frames of what it
    // keeps until the process ends.
    const pid_t orvix = support::StartSuite(x, root, ORVIX_GL_DRIVER);
    ASSERT_GT(orvix, 0);
    ASSERT_TRUE(support::WaitForMainWindow(x));

    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    // Under load the window is mapped a while before it is painted; clicks meanwhile reach nothing.
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            return !screen.isNull() && screen.pixel(100, 700) == qRgb(255, 255, 255);
        },
        60s))
        << "the main window was not painted (the device list)";
    Click(x, 1043, 233); // 连接 on the device panel
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            Click(x, 76, 203, 2); // FFT in the device tree
            screen = Screen(x, probe);
            return ViewShown(screen);
        },
        60s))
        << "the FFT view did not open";
    // Below the four traces' names, which the one graph lists one under another. The lines 1 .. 33 (10 Hz
    // each) hold the 50, 150 and 250 Hz lines: they stand in the low strip at the plot's left, where the
    // connection's progress box never is.
    const QRect plot(240, 260, 520, 500);
    const QRect low(238, 260, 60, 500);
    const bool lines = support::WaitUntil(
        [&] {
            // 开始 on the view's ribbon tab, again while the view still offers it (a click the busy
            // window took before its tab was up went elsewhere).
            if (ViewShown(screen) && StartOffered(screen))
                Click(x, 30, 50);
            screen = Screen(x, probe);
            return Coloured(screen, plot) > 300 && Coloured(screen, low) > 100;
        },
        60s);
    fs::copy_file(probe, shots / "fft-view.png", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(lines) << "no spectrum at 50 Hz and the odd harmonics";

    // 200K: the instrument computes 200000 points and the module draws the 100000-line updates, where
    // the same 300 lines are 1 Hz each: the 50 Hz line stands at line 50, right of that strip.
    // Pressed until the button shows the module's points option as 200K.
    const bool moved = support::WaitUntil(
        [&] {
            if (!Checked(screen, 330, 40))
                Click(x, 346, 63);
            screen = Screen(x, probe);
            return Coloured(screen, low) < 20 && Coloured(screen, plot) > 100;
        },
        60s);
    fs::copy_file(probe, shots / "fft-view-200k.png", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(moved) << "the 100000-line updates were not drawn";

    // 四分屏: four graphs, FFT1 .. FFT4 each in its own quarter: FFT2 (I1) in its green in the upper right
    // one, FFT4 (U2) in its violet in the lower right one.
    // Strong pixels of a hue range (degrees); FFT1's orange is near 25.
    const auto hued = [](const QImage& image, const QRect& area, int from, int to) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int px = area.left(); px <= area.right(); ++px) {
                const QColor c = image.pixelColor(px, y);
                n += c.hsvSaturation() > 120 && c.value() > 80 && c.hsvHue() >= from && c.hsvHue() <= to;
            }
        return n;
    };
    EXPECT_TRUE(support::WaitUntil(
        [&] {
            if (!Checked(screen, 225, 40))
                Click(x, 238, 63); // 四分屏, until its button shows the module's four graphs
            screen = Screen(x, probe);
            return hued(screen, QRect(510, 190, 250, 260), 50, 110) > 30 &&
                   hued(screen, QRect(510, 500, 250, 260), 260, 310) > 30;
        },
        60s))
        << "no four graphs";
    fs::copy_file(probe, shots / "fft-view-quad.png", fs::copy_options::overwrite_existing);

    // SIGTERM ends the suite; the instrument kept the point count it was told.
    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
    EXPECT_EQ(Ask(sim.port(), ":DISPlay:FFT:POINt?"), "200000");
}

// The FFT view in LiveViewDemo on the simulated QW760 under an X server of the test's own: its stored
// traces, FFT1 (U1) and FFT3 (P1) in the first of two screens and FFT2 (I1) and FFT4 (U2) in the second,
// each screen drawing both its traces; the ribbon's 窗函数 reaches the module's stored settings. Writes
// screenshots/fft-view-dual.png.
#include "tests/support/DemoProgram.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kAddress = "127.0.5.1";

// Strong pixels of a hue range (degrees).
int Hued(const QImage& image, const QRect& area, int from, int to)
{
    return support::CountPixels(image, area, [from, to](const QColor& c) {
        return c.hsvSaturation() > 120 && c.value() > 120 && c.hsvHue() >= from && c.hsvHue() <= to;
    });
}

// The FFT module's settings file in root's Config/Current, holding these <Setting> elements.
void StoreSettings(const fs::path& root, const std::string& settings)
{
    fs::create_directories(root / "Config" / "Current");
    std::ofstream(root / "Config" / "Current" / "display.xml")
        << "<?xml version=\"1.0\" ?>\n<Displays><Display name=\"Specula\">" << settings
        << "</Display></Displays>\n";
}

// What the settings file holds after the run.
std::string StoredSettings(const fs::path& root)
{
    std::ifstream stored(root / "Config" / "Current" / "display.xml");
    std::stringstream text;
    text << stored.rdbuf();
    return text.str();
}

} // namespace

TEST(FftDualScreen, EachScreenDrawsBothItsTracesAndTheRibbonsWindowIsStored)
{
    support::SimProcess sim({"--address", kAddress, "--port", "0"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("fft-dual");
    // Two screens; the traces as stored: shown, function, element, label, screen, colour, zoom, chart.
    StoreSettings(root, "<Setting name=\"Format\">1</Setting><Setting name=\"Disp Range\">0 300</Setting>"
                        "<Setting name=\"Vert Scale\">1</Setting>"
                        "<Setting name=\"FFTWave_0\">1 1 0 FFT1 0 4298236 1 0</Setting>"
                        "<Setting name=\"FFTWave_1\">1 2 0 FFT2 1 897704 1 0</Setting>"
                        "<Setting name=\"FFTWave_2\">1 3 0 FFT3 0 14933510 1 0</Setting>"
                        "<Setting name=\"FFTWave_3\">1 1 1 FFT4 1 16738513 1 0</Setting>");
    const fs::path shot = support::ScreenshotFolder() / "fft-view-dual.png";
    const support::DemoRun demo = support::RunLiveViewDemo(
        x, root,
        {"--plugin", "Spectrapane", "--address", kAddress, "--port", std::to_string(sim.port()), "--start",
         "--ribbon", "127=汉宁窗", "--seconds", "8", "--screenshot", shot.string()},
        ORVIX_GL_DRIVER, 150s);
    EXPECT_EQ(demo.code, 0) << demo.out;
    const QImage screen(QString::fromStdString(shot.string()));
    ASSERT_FALSE(screen.isNull());
    ASSERT_GT(screen.height(), 400);
    // The module's pane fills the left three quarters below the ribbon; its two screens are its halves.
    const int left = 8, width = screen.width() * 3 / 4 - 16;
    const int top = 150, middle = top + (screen.height() - top) / 2;
    const QRect first(left, top, width, middle - top - 8),
        second(left, middle + 8, width, screen.height() - middle - 16);
    // Orange FFT1 (hue near 25) and cyan FFT3 (near 180) above, yellow-green FFT2 (near 63) and violet
    // FFT4 (near 285) below; neither screen draws the other's. P1's few lines rise little over the four
    // decades of the logarithmic scale, and mostly behind U1's.
    EXPECT_GT(Hued(screen, first, 15, 35), 100) << "FFT1";
    EXPECT_GT(Hued(screen, first, 170, 195), 40) << "FFT3";
    EXPECT_GT(Hued(screen, second, 50, 75), 100) << "FFT2";
    EXPECT_GT(Hued(screen, second, 270, 300), 100) << "FFT4";
    EXPECT_LT(Hued(screen, first, 270, 300), 20);
    EXPECT_LT(Hued(screen, second, 170, 195), 20);
    // 汉宁窗 is the second window, stored as 1.
    const std::string stored = StoredSettings(root);
    EXPECT_NE(stored.find("<Setting name=\"FFT Window\">1</Setting>"), std::string::npos) << stored;
}

// With element 2 of three not installed the lists leave its items out; list positions still name the
// module's sources and trigger inputs: the stored U3 shows as U3 in the pane, and "U3" picked in the trigger
// list is stored as the module's 4 (U of the third element), not as its list position 2.
TEST(FftDualScreen, AMissingElementShiftsNoSourceOrTriggerInput)
{
    support::SimProcess sim(
        {"--address", "127.0.5.2", "--port", "0", "--elements", "3", "--channels", "1,0,1"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("fft-missing");
    StoreSettings(root, "<Setting name=\"FFTWave_1\">1 1 2 FFT2 0 897704 1 0</Setting>");
    const support::DemoRun demo = support::RunLiveViewDemo(
        x, root,
        {"--plugin", "Spectrapane", "--address", "127.0.5.2", "--port", std::to_string(sim.port()),
         "--elements", "3", "--start", "--ribbon", "136=U3", "--seconds", "4", "--dump", "FFTControlView"},
        ORVIX_GL_DRIVER, 150s);
    EXPECT_EQ(demo.code, 0) << demo.out;
    EXPECT_TRUE(demo.Says("ribbon 136=U3 picked")) << demo.out;
    // The dump's row of FFT2: shown, name, label, source, position, zoom.
    const std::size_t row = demo.out.find("FFT2\tFFT2\t");
    ASSERT_NE(row, std::string::npos) << demo.out;
    EXPECT_EQ(demo.out.substr(row, demo.out.find('\n', row) - row).find("\tU3\t") != std::string::npos, true)
        << demo.out.substr(row, 60);
    const std::string stored = StoredSettings(root);
    EXPECT_NE(stored.find("<Setting name=\"Source\">4</Setting>"), std::string::npos) << stored;
}

// The waveform view in the suite as scripts/run.sh starts it: the main program with the shipped
// configuration and a device list holding one simulated instrument, under an X server of the test's own,
// driven with the mouse.
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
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

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

int Near(const QImage& image, const QRect& area, QRgb colour)
{
    return support::CountPixels(image, area, [colour](const QColor& c) {
        return std::abs(c.red() - qRed(colour)) < 40 && std::abs(c.green() - qGreen(colour)) < 40 &&
               std::abs(c.blue() - qBlue(colour)) < 40;
    });
}

// U1 is drawn red, I1 orange (the channels' default colours).
constexpr QRgb kU1 = qRgb(255, 0, 0);
constexpr QRgb kI1 = qRgb(255, 192, 0);

struct Case {
    const char* model;
    const char* address;
    const char* label;
    int waveRow; // y of 波形 in the device tree
    const char* shot;
    const char* labelShot = nullptr;   // also a dot label on U1, in this screenshot
    const char* galleryShot = nullptr; // also the ribbon's colour gallery open, in this screenshot
};

void ShowWaves(const Case& c)
{
    support::SimProcess sim({"--address", c.address, "--model", c.model, "--wander", "1"});
    ASSERT_TRUE(sim.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot(std::string("wave-suite-") + c.model);
    support::PrepareSuiteData(root, c.model, c.label, c.address, sim.port());
    const pid_t orvix = support::StartSuite(x, root);
    ASSERT_GT(orvix, 0);
    ASSERT_TRUE(support::WaitForMainWindow(x));
    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    // The view opens on 波形 with its black chart, the channel pane on its right and its tab on the ribbon.
    ASSERT_TRUE(support::OpenViewFromTree(
        x, 76, c.waveRow, probe, screen,
        [](const QImage& image) { return support::PixelIs(image, 500, 400, qRgb(0, 0, 0)); },
        std::string("not-open-") + c.shot))
        << "the waveform view did not open";
    support::Click(x, 30, 50); // 开始, on the unconnected instrument
    const QRect chart(228, 150, 540, 600);
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return Near(screen, chart, kU1) > 200 && Near(screen, chart, kI1) > 200;
        },
        60s))
        << "U1 and I1 are not drawn";
    const QImage first = screen;
    // The waves move: the next redraw shows another slice of the signal.
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return screen.copy(chart) != first.copy(chart) && Near(screen, chart, kU1) > 200;
        },
        30s))
        << "the waves stand still";
    fs::copy_file(probe, shots / c.shot, fs::copy_options::overwrite_existing);
    if (c.labelShot) {
        // A click on U1's curve pins a dot label: its grey box (x and the value of U1) shows beside it. The
        // waves move once a second, so the click is tried again on the next drawing until it hits.
        const QRect plot(300, 200, 400, 500);
        const auto boxPixels = [&](const QImage& image) {
            return support::CountPixels(image, chart, [](const QColor& p) {
                return std::abs(p.red() - 109) < 20 && std::abs(p.green() - 109) < 20 &&
                       std::abs(p.blue() - 109) < 20;
            });
        };
        const int before = boxPixels(screen);
        ASSERT_TRUE(support::WaitUntil(
            [&] {
                screen = support::Screen(x, probe);
                for (int py = plot.top(); py < plot.bottom(); ++py)
                    if (Near(screen, QRect(plot.center().x(), py, 1, 1), kU1) == 1) {
                        support::Click(x, plot.center().x(), py);
                        break;
                    }
                screen = support::Screen(x, probe);
                return boxPixels(screen) > before + 800;
            },
            30s))
            << "no label after a click on U1";
        fs::copy_file(probe, shots / c.labelShot, fs::copy_options::overwrite_existing);
    }
    if (c.galleryShot) {
        // 颜色 opens the ribbon's colour gallery: its cells (standard Green among them) under the ribbon.
        support::Click(x, 300, 64);
        EXPECT_TRUE(support::WaitUntil(
            [&] {
                screen = support::Screen(x, probe);
                return support::CountPixels(screen, QRect(250, 90, 350, 110), [](const QColor& p) {
                           return p == QColor(0x00, 0xB0, 0x50);
                       }) > 100;
            },
            30s))
            << "the gallery did not open";
        fs::copy_file(probe, shots / c.galleryShot, fs::copy_options::overwrite_existing);
    }
    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

} // namespace

TEST(WaveformViewInSuite, StartOnAnUnconnectedQw750DrawsU1AndI1Moving)
{
    ShowWaves({"QW750", "127.0.3.97", "QW750-IP:127.0.3.97", 224, "waveform-view.png",
               "waveform-view-label.png", "waveform-view-gallery.png"});
}

TEST(WaveformViewInSuite, StartOnAPowerMeterDrawsU1AndI1Moving)
{
    ShowWaves({"QW46", "127.0.3.98", "QW46-IP:127.0.3.98", 205, "waveform-view-power-meter.png"});
}

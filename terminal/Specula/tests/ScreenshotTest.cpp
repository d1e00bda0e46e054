// The FFT display in LiveViewDemo on the simulated analyser under an X server of the test's own, with the
// instrument in its FFT display: stored settings give four graphs on a logarithmic scale over the lines
// 0 .. 300 (0 .. 3 kHz), FFT1 on U1, FFT2 (labelled "电流 I1") on I1, FFT3 on P1 and FFT4 on U2, each in its
// own colour; the 50 Hz line and the odd harmonics stand as lines in each (screenshots/fft-module-four.png).
#include "base/ProgramFolder.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string RunDemo(const support::XServer& x, const fs::path& root, const fs::path& shot)
{
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t demo = support::Spawn(
        {Utility::GetProgramFolder() + "/LiveViewDemo", "--model", "QW760", "--module", "Specula", "--start",
         "--mode", "11", "--seconds", "5", "--screenshot", shot.string()},
        {x.setting(), "ORVIX_DATA_DIR=" + root.string(), "QT_QPA_PLATFORM=xcb",
         "XDG_RUNTIME_DIR=" + (root / "run").string(),
         "ASAN_OPTIONS=strict_string_checks=0:detect_leaks=1:halt_on_error=1:"
         "verify_asan_link_order=0",
         "LD_PRELOAD=" ORVIX_GL_DRIVER, "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS},
        out[1]);
    ::close(out[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    EXPECT_EQ(support::WaitForExit(demo, 10s), 0);
    return text;
}

// Pixels near a trace colour (0x00BBGGRR) inside a rectangle: thin lines come out blended with the black.
int Coloured(const QImage& picture, std::uint32_t colour, int left, int top, int width, int height)
{
    const QColor want(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    int n = 0;
    for (int y = top; y < top + height && y < picture.height(); ++y)
        for (int x = left; x < left + width && x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            n += std::abs(c.red() - want.red()) < 70 && std::abs(c.green() - want.green()) < 70 &&
                 std::abs(c.blue() - want.blue()) < 70 && c != QColor(Qt::black);
        }
    return n;
}

} // namespace

TEST(FftScreenshots, FourGraphsOfLiveSpectraOnALogarithmicScale)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    const fs::path root = fs::path(std::getenv("ORVIX_DATA_DIR")) / "fft-view";
    fs::create_directories(root / "Config" / "Current");
    {
        std::ofstream store(root / "Config" / "Current" / "display.xml");
        store << "<?xml version=\"1.0\" ?>\n<Displays><Display name=\"Specula\">"
                 "<Setting name=\"Format\">2</Setting><Setting name=\"Disp Range\">0 300</Setting>"
                 "<Setting name=\"Vert Scale\">1</Setting>"
                 "<Setting name=\"FFTWave_0\">1 1 0 FFT1 0 4298236 1 1</Setting>"
                 "<Setting name=\"FFTWave_1\">1 2 0 \"电流 I1\" 1 897704 1 0</Setting>"
                 "<Setting name=\"FFTWave_2\">1 3 0 FFT3 2 14933510 1 0</Setting>"
                 "<Setting name=\"FFTWave_3\">1 1 1 FFT4 3 16738513 1 0</Setting>"
                 "</Display></Displays>\n";
    }
    const fs::path shot = shots / "fft-module-four.png";
    const std::string out = RunDemo(x, root, shot);
    ASSERT_NE(out.find("attach Specula.dll=1"), std::string::npos) << out;
    QImage picture(QString::fromStdString(shot.string()));
    ASSERT_FALSE(picture.isNull()) << out;
    // The module's pane (its size as the demo reports it), in four quarters, each with its trace's lines.
    int w = 0, h = 0;
    const auto at = out.find("pane 0,0 ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at + 9, "%dx%d", &w, &h), 2);
    const std::uint32_t colours[] = {0x4195FC, 0x0DF2A8, 0xE3DE06, 0xFF68D1};
    for (int g = 0; g < 4; ++g) {
        const int left = (g % 2) * w / 2, top = (g / 2) * h / 2;
        // Below the name line of each graph, so that only the lines count.
        EXPECT_GT(Coloured(picture, colours[g], left, top + 40, w / 2, h / 2 - 40), 100) << "graph " << g + 1;
    }
}

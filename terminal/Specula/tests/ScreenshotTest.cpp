// The FFT display in LiveViewDemo on the simulated analyser under an X server of the test's own, with the
// instrument in its FFT display: stored settings give four graphs on a logarithmic scale over the lines
// 0 .. 300 (0 .. 3 kHz), FFT1 on U1, FFT2 (labelled "电流 I1") on I1, FFT3 on P1 and FFT4 on U2, each in its
// own colour; the 50 Hz line and the odd harmonics stand as lines in each (screenshots/fft-module-four.png).
#include "base/ProgramFolder.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One run of the demo on the simulated QW760, started and in the FFT mode unless keys are given, which it
// sends once the display shows; its output, read until it ends.
std::string RunDemo(const support::XServer& x, const fs::path& root, const fs::path& shot,
                    const std::string& keys = {})
{
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    int out[2];
    if (::pipe(out) != 0)
        return {};
    std::vector<std::string> args = {Utility::GetProgramFolder() + "/LiveViewDemo",
                                     "--model",
                                     "QW760",
                                     "--module",
                                     "Specula",
                                     "--screenshot",
                                     shot.string()};
    const std::vector<std::string> rest =
        keys.empty() ? std::vector<std::string>{"--start", "--mode", "11", "--seconds", "5"}
                     : std::vector<std::string>{"--keys", keys, "--seconds", "2"};
    args.insert(args.end(), rest.begin(), rest.end());
    const pid_t demo =
        support::Spawn(args,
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

// The soft key's rectangle the demo answered, in screen pixels: left, top, right, bottom.
static std::vector<int> SoftKeyRect(const std::string& out, int index)
{
    const std::string tag = "softkey rect " + std::to_string(index) + " ";
    const auto at = out.find(tag);
    std::vector<int> r(4, -1);
    if (at != std::string::npos)
        std::sscanf(out.c_str() + at + tag.size(), "%d,%d,%d,%d", &r[0], &r[1], &r[2], &r[3]);
    return r;
}

TEST(FftScreenshots, FormatMenuWithThePointsDialogAndTheKeyboardOnATraceLabel)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    const fs::path base = fs::path(std::getenv("ORVIX_DATA_DIR"));

    // Key 24 shows the format menu with each setting's value, its second key opens the points dialog
    // beside that key.
    const fs::path menuShot = shots / "fft-points-dialog.png";
    const std::string menu = RunDemo(x, base / "fft-menu", menuShot, "24,50");
    EXPECT_NE(menu.find("key 24=1\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("key 50=1\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Points\r\n(20K)"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Display Setting"), std::string::npos) << menu;
    const std::vector<int> key = SoftKeyRect(menu, 1);
    ASSERT_GE(key[0], 0) << menu;
    QImage picture(QString::fromStdString(menuShot.string()));
    ASSERT_FALSE(picture.isNull());
    int body = 0;
    for (int px = key[0] - 290; px < key[0] - 160; ++px)
        body += picture.pixelColor(px, (key[1] + key[3]) / 2 + 30) == QColor(43, 47, 51);
    EXPECT_GT(body, 60) << "the dialog's body left of soft key 2";

    // Key 23 and the first soft key open FFT1's items; down the first column to the label, Enter opens the
    // keyboard on it, and the keypad's 1 (after the key that opens the PC's own edit) types "1".
    std::string keys = "23,49,274";
    for (int i = 0; i < 10; ++i)
        keys += ",273";
    keys += ",11,257,257";
    const fs::path keyboardShot = shots / "fft-label-keyboard.png";
    const std::string typed = RunDemo(x, base / "fft-keyboard", keyboardShot, keys);
    EXPECT_NE(typed.find("key 257=1\n"), std::string::npos) << typed;
    QImage keyboard(QString::fromStdString(keyboardShot.string()));
    ASSERT_FALSE(keyboard.isNull());
    // The keys' face colour in the keyboard's rows.
    int faces = 0;
    for (int px = 100; px < 900; ++px)
        faces += keyboard.pixelColor(px, 360).blue() > keyboard.pixelColor(px, 360).red() + 30;
    EXPECT_GT(faces, 300) << "the keyboard's second row of keys";

    // The keyboard's own Enter (its sixth soft key) gives the trace the typed label, stored as the display
    // goes.
    const std::string entered =
        RunDemo(x, base / "fft-entered", shots / "fft-label-entered.png", keys + ",54");
    EXPECT_NE(entered.find("key 54=1\n"), std::string::npos) << entered;
    std::ifstream stored(base / "fft-entered" / "Config" / "Current" / "display.xml");
    const std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(" FFT11 "), std::string::npos) << text;
}

TEST(FftScreenshots, CursorsOnTheFundamentalAndTheFifthWithTheirReadOut)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    const fs::path root = fs::path(std::getenv("ORVIX_DATA_DIR")) / "fft-cursors";
    fs::create_directories(root / "Config" / "Current");
    {
        // One graph of lines 0 to 300 (10 Hz a line) on a logarithmic scale, C1 at line 5, C2 at line 25.
        std::ofstream store(root / "Config" / "Current" / "display.xml");
        store << "<?xml version=\"1.0\" ?>\n<Displays><Display name=\"Specula\">"
                 "<Setting name=\"Format\">0</Setting><Setting name=\"Disp Range\">0 300</Setting>"
                 "<Setting name=\"Vert Scale\">1</Setting><Setting name=\"Cursor_Show\">1</Setting>"
                 "<Setting name=\"Cursor_C0_Pos\">5</Setting><Setting name=\"Cursor_C1_Pos\">25</Setting>"
                 "</Display></Displays>\n";
    }
    const fs::path shot = shots / "fft-cursors.png";
    const std::string out = RunDemo(x, root, shot);
    QImage picture(QString::fromStdString(shot.string()));
    ASSERT_FALSE(picture.isNull()) << out;
    int w = 0, h = 0;
    const auto at = out.find("pane 0,0 ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at + 9, "%dx%d", &w, &h), 2);
    // Each cursor is a white mark on the line at its place: line k of the 301 stands at column
    // 8 + k x (plot width - 1) / 300.
    const int plotWidth = w - 16;
    for (const int line : {5, 25}) {
        const int column = 8 + static_cast<int>(line * (plotWidth - 1) / 300.0);
        int white = 0;
        for (int y = 40; y < h - 4; ++y)
            for (int x = column - 11; x <= column + 11; ++x)
                white += (picture.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        EXPECT_GT(white, 30) << "cursor at line " << line;
    }
    // The read-out's grey text stands in the right fifth of the graph area (below its upper third when
    // the area is 500 pixels high or more).
    const QRect readout(w * 80 / 100, h >= 500 ? h * 35 / 100 : 0, w - w * 80 / 100,
                        h - (h >= 500 ? h * 35 / 100 : 0));
    int grey = 0;
    for (int y = readout.top(); y <= readout.bottom(); ++y)
        for (int x = readout.left(); x <= readout.right(); ++x)
            grey += (picture.pixel(x, y) & 0xFFFFFF) == 0xC8C8C8;
    EXPECT_GT(grey, 200) << "the cursor read-out";
    int greyElsewhere = 0;
    for (int y = 40; y < h; ++y)
        for (int x = 0; x < readout.left(); ++x)
            greyElsewhere += (picture.pixel(x, y) & 0xFFFFFF) == 0xC8C8C8;
    EXPECT_LT(greyElsewhere, grey / 10) << "no read-out text left of its place";
}

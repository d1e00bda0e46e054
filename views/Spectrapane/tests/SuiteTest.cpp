// The FFT view in the suite as scripts/run.sh starts it: the main program with the shipped configuration
// and a device list holding a simulated QW760, under an X server of the test's own, driven with the mouse.
// The stored FFT settings show the lines 0 .. 300, FFT1 with its table of the ten largest lines. Connecting
// from the panel, opening FFT in the device tree and pressing 开始 draws FFT1 on U1 with its lines at 50 Hz
// and the odd harmonics (screenshots/ fft-view.png); 四分屏 gives four graphs (fft-view-quad.png); 200K tells
// the instrument 200000 points and the 100000-line updates are drawn, the 50 Hz line now at line 50
// (fft-view-200k.png). On a fresh data folder the view shows the shipped range, lines 0 .. 10000: the 50 Hz
// line stands where a numpy spectrum of the instrument's own samples puts it (fft-view-defaults.png), and
// an end line typed into the ribbon redraws the range (fft-view-end-1000.png).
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
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kAddress = "127.0.4.2";
constexpr const char* kFreshAddress = "127.0.4.3";
// The 结束位置 edit on the view's ribbon tab.
constexpr int kEndEditX = 675, kEndEditY = 41;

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
std::string Ask(std::uint16_t port, const std::string& query, const char* address = kAddress)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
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

// With the main window up: connects the analyser from the device panel, opens the FFT view from the device
// tree and presses 开始 until drawn accepts what the screen shows; screen and probe hold the last picture.
void OpenAndStart(const support::XServer& x, const fs::path& probe, QImage& screen,
                  const std::function<bool(const QImage&)>& drawn)
{
    // Under load the window is mapped a while before it is painted; clicks meanwhile reach nothing.
    // A window that does not come leaves what the test saw in the screenshots folder.
    const bool painted = support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            return !screen.isNull() && screen.pixel(100, 700) == qRgb(255, 255, 255);
        },
        60s);
    if (!painted)
        support::KeepScreenshot(probe, "fft-view-main-window-not-painted.png");
    ASSERT_TRUE(painted) << "the main window was not painted (the device list)";
    Click(x, 1043, 233); // 连接 on the device panel
    const bool opened = support::WaitUntil(
        [&] {
            Click(x, 76, 203, 2); // FFT in the device tree
            screen = Screen(x, probe);
            return ViewShown(screen);
        },
        60s);
    if (!opened)
        support::KeepScreenshot(probe, "fft-view-not-open.png");
    ASSERT_TRUE(opened) << "the FFT view did not open";
    support::WaitUntil(
        [&] {
            // 开始 on the view's ribbon tab, again while the view still offers it (a click the busy
            // window took before its tab was up went elsewhere).
            if (ViewShown(screen) && StartOffered(screen))
                Click(x, 30, 50);
            screen = Screen(x, probe);
            return drawn(screen);
        },
        60s);
}

// The numpy reference of fundamental_reference.py on the instrument's samples of element 1, by name.
std::map<std::string, double> Fundamental(std::uint16_t port)
{
    char command[512];
    std::snprintf(command, sizeof command, "/usr/bin/python3 %s %s %d 1", ORVIX_FUNDAMENTAL_REFERENCE,
                  kFreshAddress, port);
    std::map<std::string, double> values;
    FILE* pipe = ::popen(command, "r");
    if (!pipe)
        return values;
    char name[64];
    double value = 0;
    while (std::fscanf(pipe, "%63s %lf", name, &value) == 2)
        values[name] = value;
    ::pclose(pipe);
    return values;
}

// The plot of the one graph as the screen shows it: the columns of the frame's left and right edges and the
// rows of its top and bottom edges (the frame and the grid's rows are in the grid colour).
struct Plot {
    int left = -1, right = -1, top = -1, bottom = -1;
};

bool Grid(const QImage& image, int px, int py)
{
    return support::PixelIs(image, px, py, qRgb(100, 100, 100));
}

Plot FindPlot(const QImage& image)
{
    Plot p;
    // A row through the middle of the view that no grid row runs along: its grid pixels are the frame's
    // two edges.
    for (int y = 420; y < 640 && p.left < 0; ++y) {
        std::vector<int> grey;
        for (int px = 226; px < 1016; ++px)
            if (Grid(image, px, y))
                grey.push_back(px);
        if (grey.size() == 2)
            p = {grey[0], grey[1], -1, -1};
    }
    if (p.left < 0)
        return p;
    // The top and bottom edges, met first from above and below in the middle of the plot, where no label
    // stands and the spectrum's high lines (50 kHz) are empty.
    const int middle = (p.left + p.right) / 2;
    for (int y = 150; y < image.height() && p.top < 0; ++y)
        if (Grid(image, middle, y))
            p.top = y;
    for (int y = image.height() - 1; y > p.top && p.bottom < 0; --y)
        if (Grid(image, middle, y))
            p.bottom = y;
    return p;
}

bool Trace(const QColor& c)
{
    return c.hsvSaturation() > 120 && c.value() > 80;
}

// A pixel column inside the plot and the highest row of the trace in it.
struct Peak {
    int column = -1, row = -1;
};

// The highest trace pixel of each pixel column inside the plot, in its lower half (the traces' names stand
// in its upper left corner, in their colours); -1 where there is none.
std::vector<int> TopRows(const QImage& image, const Plot& p)
{
    std::vector<int> rows;
    for (int px = p.left + 1; px < p.right; ++px) {
        int row = -1;
        for (int y = (p.top + p.bottom) / 2; y < p.bottom && row < 0; ++y)
            if (Trace(image.pixelColor(px, y)))
                row = y;
        rows.push_back(row);
    }
    return rows;
}

// The line that reaches highest as the screen shows it: the run of adjacent pixel columns whose trace
// stands within a row of the highest, its first and last column and its highest row.
struct Stroke {
    int first = -1, last = -1, row = -1;
};

Stroke HighestStroke(const QImage& image, const Plot& p)
{
    const std::vector<int> rows = TopRows(image, p);
    Stroke s;
    std::size_t at = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] >= 0 && (s.row < 0 || rows[i] < s.row)) {
            s.row = rows[i];
            at = i;
        }
    if (s.row < 0)
        return s;
    const auto high = [&](std::size_t i) { return rows[i] >= 0 && rows[i] <= s.row + 1; };
    std::size_t first = at, last = at;
    while (first > 0 && high(first - 1))
        --first;
    while (last + 1 < rows.size() && high(last + 1))
        ++last;
    s.first = p.left + 1 + static_cast<int>(first);
    s.last = p.left + 1 + static_cast<int>(last);
    return s;
}

// Where the 50 Hz line must stand in a plot showing the spectral lines 0 .. last of 10 Hz each: the screen
// column of the line among the columns between the frame's edges (lines spread evenly over them), and the
// row its value reaches over a full scale of the voltage range times the crest factor.
Peak Expected(const std::map<std::string, double>& ref, const Plot& p, int last)
{
    const int columns = p.right - p.left - 1;
    const int height = p.bottom - p.top;
    const auto line = static_cast<long>(std::lround(ref.at("hz") / 10.0));
    const double fraction = ref.at("rms") / (ref.at("range") * ref.at("crest"));
    return {p.left + 1 + static_cast<int>(line * columns / (last + 1)),
            p.bottom - static_cast<int>(std::ceil(fraction * height))};
}

// A simulated QW760 at address, its load wandering as the run command's does, an X server of the test's own
// and the program's data folder of that name, prepared as the run command prepares it.
struct SuiteRig {
    SuiteRig(const char* address, const std::string& name)
        : sim({"--address", address, "--wander", "1"}), root(support::DataRoot(name))
    {
        if (sim.started())
            support::PrepareSuiteData(root, "QW760", std::string("QW-IP:") + address, address, sim.port());
    }
    support::SimProcess sim;
    support::XServer x;
    fs::path root;
};

} // namespace

TEST(FftViewInSuite, OpensFromTheTreeDrawsLiveSpectraInFourGraphsAnd200K)
{
    SuiteRig rig(kAddress, "fft-suite");
    ASSERT_TRUE(rig.sim.started());
    ASSERT_FALSE(rig.x.display().empty()) << "Xvfb did not start";
    const support::XServer& x = rig.x;
    const fs::path& root = rig.root;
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
    // Below the four traces' names, which the one graph lists one under another. The lines 1 .. 33 (10 Hz
    // each) hold the 50, 150 and 250 Hz lines: they stand in the low strip at the plot's left, where the
    // connection's progress box never is.
    const QRect plot(240, 260, 520, 500);
    const QRect low(238, 260, 60, 500);
    const auto lines = [&](const QImage& image) {
        return Coloured(image, plot) > 300 && Coloured(image, low) > 100;
    };
    ASSERT_NO_FATAL_FAILURE(OpenAndStart(x, probe, screen, lines));
    fs::copy_file(probe, shots / "fft-view.png", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(lines(screen)) << "no spectrum at 50 Hz and the odd harmonics";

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
    EXPECT_EQ(Ask(rig.sim.port(), ":DISPlay:FFT:POINt?"), "200000");
}

// A new user's first look: the data folder holds only what the program ships, so the view shows its
// defaults, the lines 0 .. 10000 of the 20000-point transform, 10 Hz each, FFT1 .. FFT4 all on U1 in the one
// graph. The 50 Hz line, the largest of the spectrum, lies among the plot's first lines (lines 0 .. 11 in a
// pixel column): it is seen at a glance, a stroke at least three pixels wide that stands clear of the
// frame's left edge (two dark columns or more between them), up to the row where a numpy spectrum of the
// instrument's samples puts its value and, within the few columns that keep it off the frame, where that
// spectrum puts its line. Typing 1000 into 结束位置 and Return redraws the lines 0 .. 1000, the 50 Hz line
// now where line 5 of 1001 lies.
TEST(FftViewInSuite, FreshDataFolderShowsTheFundamentalAndATypedEndLine)
{
    SuiteRig rig(kFreshAddress, "fft-fresh");
    ASSERT_TRUE(rig.sim.started());
    ASSERT_FALSE(rig.x.display().empty()) << "Xvfb did not start";
    const support::XServer& x = rig.x;
    const fs::path& root = rig.root;
    ASSERT_FALSE(fs::exists(root / "Config" / "Current" / "display.xml")) << "the data folder is not fresh";
    const std::map<std::string, double> ref = Fundamental(rig.sim.port());
    ASSERT_EQ(ref.size(), 4u) << "the reference did not run";
    ASSERT_NEAR(ref.at("hz"), 50.0, 0.01);

    const pid_t orvix = support::StartSuite(x, root, ORVIX_GL_DRIVER);
    ASSERT_GT(orvix, 0);
    ASSERT_TRUE(support::WaitForMainWindow(x));
    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    // The spectrum's highest stroke stands where the reference puts the 50 Hz line, over a range ending at
    // line last: its value within a row, as it falls on a pixel's edge or not, its place within the
    // columns that keep the strokes off the frame; at least three columns wide, two dark ones or more
    // between it and the frame's left edge.
    const auto fundamentalAt = [&](const QImage& image, int last) {
        const Plot p = FindPlot(image);
        if (p.left < 0 || p.bottom - p.top < 200)
            return false;
        const Peak want = Expected(ref, p, last);
        const Stroke got = HighestStroke(image, p);
        return got.row >= 0 && std::abs(got.row - want.row) <= 1 && got.last - got.first + 1 >= 3 &&
               got.first >= p.left + 3 && std::abs((got.first + got.last) / 2.0 - want.column) <= 6;
    };
    const auto describe = [&](const QImage& image, int last) {
        const Plot p = FindPlot(image);
        const Peak want = Expected(ref, p, last);
        const Stroke got = HighestStroke(image, p);
        return "plot " + std::to_string(p.left) + ".." + std::to_string(p.right) + " x " +
               std::to_string(p.top) + ".." + std::to_string(p.bottom) + ": highest stroke in columns " +
               std::to_string(got.first) + ".." + std::to_string(got.last) + " up to row " +
               std::to_string(got.row) + ", the 50 Hz line belongs at " + std::to_string(want.column) + "," +
               std::to_string(want.row);
    };
    ASSERT_NO_FATAL_FAILURE(
        OpenAndStart(x, probe, screen, [&](const QImage& image) { return fundamentalAt(image, 9999); }));
    fs::copy_file(probe, shots / "fft-view-defaults.png", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(fundamentalAt(screen, 9999)) << describe(screen, 9999);

    // 停止 first, until 开始 is offered again: no further update comes, so what the range shows next is the
    // range change's own drawing of the lines the view holds.
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            if (!StartOffered(screen))
                Click(x, 80, 60);
            screen = Screen(x, probe);
            return StartOffered(screen);
        },
        30s))
        << "the reading did not stop";
    ASSERT_TRUE(fundamentalAt(screen, 9999)) << "stopping cleared the spectrum";
    // 结束位置 on the ribbon: clicked into, its text replaced by 1000 and Return.
    Click(x, kEndEditX, kEndEditY, 3);
    support::Tool(x, {"xdotool", "type", "--delay", "50", "1000"});
    support::Tool(x, {"xdotool", "key", "Return"});
    const bool redrawn = support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            return fundamentalAt(screen, 1000);
        },
        30s);
    fs::copy_file(probe, shots / "fft-view-end-1000.png", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(redrawn) << "lines 0 .. 1000: " << describe(screen, 1000);

    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

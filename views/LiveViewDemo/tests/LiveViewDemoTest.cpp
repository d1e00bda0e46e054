// LiveViewDemo with the stand-in display modules under an X server of the test's own, on the simulated
// QW760 it starts: the probe module fills its pane and labels the soft keys with the texts the analyser's
// host table gave it, a setting it stores on a key is in the current display settings file and comes back
// in the next run, and modules that give no display are refused by name. The window of the first run is
// written to the build folder's screenshots/live-view-host.png.
#include "base/ProgramFolder.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct DemoRun {
    int code = -1;
    std::string out;
    bool Says(const std::string& line) const { return out.find(line + "\n") != std::string::npos; }
};

// One run of the demo with a data folder of its own; its output is read until it ends, at most 120 s.
DemoRun RunDemo(const support::XServer& x, const fs::path& root, std::vector<std::string> args)
{
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    int out[2];
    if (::pipe(out) != 0)
        return {};
    args.insert(args.begin(), Utility::GetProgramFolder() + "/LiveViewDemo");
    const pid_t demo = support::Spawn(args,
                                      {x.setting(), "ORVIX_DATA_DIR=" + root.string(), "QT_QPA_PLATFORM=xcb",
                                       "XDG_RUNTIME_DIR=" + (root / "run").string(),
                                       // libxkbcommon's keymap copies trip the strict string checks
                                       "ASAN_OPTIONS=strict_string_checks=0:detect_leaks=1:halt_on_error=1",
                                       "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS},
                                      out[1]);
    ::close(out[1]);
    DemoRun run;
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
        run.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    run.code = support::WaitForExit(demo, 10s);
    std::printf("---- LiveViewDemo output ----\n%s", run.out.c_str());
    return run;
}

fs::path DataRoot(const char* name)
{
    return fs::path(std::getenv("ORVIX_DATA_DIR")) / name;
}

} // namespace

TEST(LiveViewDemo, TheProbeFillsItsPaneAndItsSoftKeysReadTheHostsTexts)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    const fs::path shot = shots / "live-view-host.png";
    fs::remove(shot);

    const DemoRun run = RunDemo(
        x, DataRoot("probe"),
        {"--model", "QW760", "--module", "HostProbe", "--seconds", "3", "--screenshot", shot.string()});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.Says("attach HostProbe.dll=1"));
    // The texts came from the language document through the device's table, and went to the soft keys.
    EXPECT_TRUE(run.Says("display log text Vector=Vector"));
    EXPECT_TRUE(run.Says("display log text Hold=Hold"));
    EXPECT_TRUE(run.Says("softkey 0 Vector flags=0"));
    EXPECT_TRUE(run.Says("softkey 1 Hold flags=0"));
    EXPECT_TRUE(run.Says("softkeys Vector|Hold|||||||"));
    ASSERT_TRUE(run.Says("screenshot " + shot.string() + " written"));

    // The probe's colour covers the module pane, and only the pane.
    int x0 = 0, y0 = 0, width = 0, height = 0;
    const auto at = run.out.find("\npane ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(run.out.c_str() + at + 6, "%d,%d %dx%d", &x0, &y0, &width, &height), 4);
    ASSERT_GT(width, 400);
    ASSERT_GT(height, 300);
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    ASSERT_GE(image.width(), x0 + width + 1);
    const QRgb teal = qRgb(0, 128, 128);
    int off = 0;
    for (int y = y0; y < y0 + height; ++y)
        for (int px = x0; px < x0 + width; ++px)
            off += image.pixel(px, y) != teal ? 1 : 0;
    EXPECT_EQ(off, 0) << "pixels of the pane that are not the probe's colour";
    EXPECT_NE(image.pixel(x0 + width + 1, y0 + height / 2), teal) << "the soft-key column is the probe's";
}

TEST(LiveViewDemo, ASettingTheProbeStoresOnAKeyIsInTheFileAndInTheNextRun)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = DataRoot("stored");

    const DemoRun first =
        RunDemo(x, root, {"--model", "QW760", "--module", "HostProbe", "--keys", "23", "--seconds", "1"});
    EXPECT_EQ(first.code, 0);
    EXPECT_TRUE(first.Says("display log entry 9 GetInt(HostProbe, key23)=0"));
    EXPECT_TRUE(first.Says("display log entry 9 SetInt(HostProbe, key23, 23)=1 Save()=1"));
    EXPECT_TRUE(first.Says("key 23=1"));

    // The file as another XML reader sees it.
    const fs::path file = root / "Config/Current/display.xml";
    ASSERT_TRUE(fs::is_regular_file(file));
    const std::string command = "xmllint --xpath \"string(/Displays/Display[@name='HostProbe']/"
                                "Setting[@name='key23'])\" '" +
                                file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char value[64] = {};
    const bool read = std::fgets(value, sizeof value, pipe) != nullptr;
    EXPECT_EQ(::pclose(pipe), 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(value).substr(0, 2), "23");

    const DemoRun second = RunDemo(x, root, {"--model", "QW760", "--module", "HostProbe", "--seconds", "0"});
    EXPECT_EQ(second.code, 0);
    EXPECT_TRUE(second.Says("display log entry 9 GetInt(HostProbe, key23)=23"));
}

TEST(LiveViewDemo, AModuleThatGivesNoDisplayIsRefusedByName)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    struct Case {
        const char* module;
        const char* step;
    };
    for (const Case& c : {Case{"NoExportProbe", "export GetInterface missing"},
                          Case{"NullDisplayProbe", "GetInterface gave no display"}}) {
        const DemoRun run =
            RunDemo(x, DataRoot(c.module), {"--model", "QW760", "--module", c.module, "--seconds", "0"});
        EXPECT_EQ(run.code, 0) << c.module;
        EXPECT_TRUE(run.Says(std::string("attach ") + c.module + ".dll=0")) << c.module;
        EXPECT_NE(run.out.find(std::string("view log display module ") + c.module + ".dll: " + c.step),
                  std::string::npos)
            << c.module;
    }
}

namespace {

// Pixels of a strong colour (the phasors and their labels; the grid and frame are grey) in a rectangle.
int ColouredPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int px = area.left(); px <= area.right(); ++px) {
            const QColor c = image.pixelColor(px, y);
            count += c.hsvSaturation() > 120 && c.value() > 80 ? 1 : 0;
        }
    return count;
}

} // namespace

// The vector display on the simulated QW760 in vector mode, made before the device connects: once live
// data comes, both diagrams draw the group's phasors, hosted by the module pane and by the vector view.
// The view's window is written to the build folder's screenshots/vector-view.png.
TEST(LiveViewDemo, BothVectorDiagramsDrawPhasorsOfTheSimulator)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    struct Case {
        const char* host;
        const char* name;
        const char* file;
        int top; // where the diagrams start below the view's ribbon
        int right;
    };
    for (const Case c : {Case{"--module", "Arrowfield", "vector-module.png", 0, 950},
                         Case{"--plugin", "Phasorpane", "vector-view.png", 100, 820}}) {
        SCOPED_TRACE(c.name);
        const fs::path shot = shots / c.file;
        fs::remove(shot);
        const DemoRun run = RunDemo(x, DataRoot(c.name),
                                    {"--model", "QW760", c.host, c.name, "--start", "--mode", "2",
                                     "--seconds", "4", "--screenshot", shot.string()});
        EXPECT_EQ(run.code, 0);
        ASSERT_TRUE(run.Says("screenshot " + shot.string() + " written"));
        const QImage image(QString::fromStdString(shot.string()));
        ASSERT_FALSE(image.isNull());
        ASSERT_GT(image.height(), 600);
        const int middle = c.top + (image.height() - c.top) / 2;
        EXPECT_GT(ColouredPixels(image, QRect(QPoint(0, c.top + 4), QPoint(c.right, middle - 4))), 200)
            << "the first diagram has no phasors";
        EXPECT_GT(ColouredPixels(image, QRect(QPoint(0, middle + 4), QPoint(c.right, image.height() - 4))),
                  200)
            << "the second diagram has no phasors";
    }
}

// The vector display's two menus on its soft-key column: key 23 opens "Item" with the first vector's key,
// key 24 opens "Format" with the format and the numeric read-out (two-line labels, broken as the
// terminal breaks them, with CR LF). The windows are written to the build
// folder's screenshots/vector-menu-item.png and vector-menu-format.png.
TEST(LiveViewDemo, TheVectorDisplaysKeysOpenItsItemAndFormatMenus)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    struct Case {
        const char* key;
        const char* file;
        const char* title;
        std::vector<std::string> labels;
        const char* column;
    };
    for (const Case& c :
         {Case{"23",
               "vector-menu-item.png",
               "Item",
               {"softkey 0 Vector1 flags=1"},
               "softkeys Vector1||||||||"},
          Case{"24",
               "vector-menu-format.png",
               "Format",
               {"softkey 0 Format\r\n(Single) flags=1", "softkey 1 Numeric\r\n(Hide) flags=1"},
               "softkeys Format\r\n(Single)|Numeric\r\n(Hide)|||||||"}}) {
        SCOPED_TRACE(c.title);
        const fs::path shot = shots / c.file;
        fs::remove(shot);
        const DemoRun run = RunDemo(x, DataRoot(c.file),
                                    {"--model", "QW760", "--module", "Arrowfield", "--keys", c.key,
                                     "--seconds", "2", "--screenshot", shot.string()});
        EXPECT_EQ(run.code, 0);
        EXPECT_TRUE(run.Says(std::string("key ") + c.key + "=1"));
        EXPECT_TRUE(run.Says(std::string("menu title ") + c.title));
        for (const std::string& label : c.labels)
            EXPECT_TRUE(run.Says(label)) << label;
        for (int key = static_cast<int>(c.labels.size()); key < 9; ++key)
            EXPECT_TRUE(run.Says("softkey " + std::to_string(key) + "  flags=0")) << key;
        EXPECT_TRUE(run.Says(c.column));
        ASSERT_TRUE(run.Says("screenshot " + shot.string() + " written"));
        EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
    }
}

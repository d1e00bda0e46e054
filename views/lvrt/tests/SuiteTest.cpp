// The online load test in the suite as the run command starts it, with a simulated QW750 whose storage the
// instruments' FTP peer serves, under an X server of the test's own and driven with the mouse and the keys.
// The QW750's 波形图 is open beside 负载视图, and the instrument was connected again after both opened (its
// waveform view then makes its channel table anew). The dip is sent to the simulator from bash, as the
// README says, while the suite holds the instrument's link. 在线测试, 3P4W, 5 s, 应用 and the box's 确定,
// then 启动测试: 负载视图 stays the tab in front while its test records, downloads, parses and shows its
// result, the dip found. The ended test gives the instrument back: 终端配置 reads the instrument's set-up,
// and so it does again after a second test that 停止测试 cut short. Screenshots:
// screenshots/lvrt-suite-*.png.
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include "compat/ini/PrivateProfile.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using support::Click;
using support::Screen;

constexpr const char* kAddress = "127.0.7.1";

// The yellow of the active tab (about RGB 252, 214, 122).
bool Highlight(const QColor& c)
{
    return c.red() > 235 && c.green() > 195 && c.green() < 235 && c.blue() > 90 && c.blue() < 160;
}

// The maximised 1280 x 800 window: the tab strip over the views (y 122 to 146), two tabs of 363 pixels from
// x 227: 波形图 first, 负载视图 second; the view's area below it; the panel at the right.
const QRect kWaveTab(240, 124, 320, 20);
const QRect kTestTab(600, 124, 320, 20);

bool TestTabInFront(const QImage& screen)
{
    return support::CountPixels(screen, kTestTab, Highlight) > 3000 &&
           support::CountPixels(screen, kWaveTab, Highlight) < 100;
}

// The panel's hold button: green while the instrument is connected.
bool Connected(const QImage& screen)
{
    const QColor c = screen.isNull() ? QColor() : screen.pixelColor(1000, 279);
    return c.green() > 140 && c.red() < 100 && c.blue() < 110;
}

// What the view shows at (400, 300): the settings form's blue-grey, the progress window's grey, the black
// wave chart.
QColor ViewAt(const QImage& screen)
{
    return screen.isNull() ? QColor() : screen.pixelColor(400, 300);
}
bool WaveShown(const QImage& screen)
{
    return ViewAt(screen) == QColor(0, 0, 0);
}
bool ProgressShown(const QImage& screen)
{
    return ViewAt(screen) == QColor(239, 239, 239);
}
bool FormShown(const QImage& screen)
{
    return ViewAt(screen) == QColor(196, 212, 233);
}

// The top-level window of that title, shown; 0 when there is none.
unsigned long Window(const support::XServer& x, const std::string& title)
{
    const std::string ids =
        support::ToolOutput(x, {"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return ids.empty() ? 0 : std::stoul(ids);
}

// Its top-left corner on the screen.
QPoint Corner(const support::XServer& x, unsigned long window)
{
    std::istringstream shell(
        support::ToolOutput(x, {"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}));
    int px = 0, py = 0;
    for (std::string line; std::getline(shell, line);) {
        if (line.rfind("X=", 0) == 0)
            px = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0)
            py = std::stoi(line.substr(2));
    }
    return {px, py};
}

// A box of the test's: what it found (提示), a failure (错误, 加载提示) or a refusal.
constexpr const char* kBox = "(提示|错误|加载提示|操作提示)";

} // namespace

TEST(LvrtSuite, TheTestStaysInFrontAndGivesTheInstrumentBackWhenItEnds)
{
    const fs::path root = support::DataRoot("lvrt-suite");
    const fs::path store = root / "store";
    fs::remove_all(root);
    fs::create_directories(store);
    support::SimProcess sim({"--model", "QW750", "--address", kAddress, "--update-ms", "20", "--samples",
                             "1000", "--store-dir", store.string()});
    ASSERT_TRUE(sim.started());
    int ftpPort = 0;
    const pid_t ftp =
        support::SpawnListening({"/usr/bin/python3", FTP_SERVER_SCRIPT, "--root", store.string(), "--user",
                                 "vexu", "--password", "vexu", "--address", kAddress, "--port", "0"},
                                ftpPort);
    ASSERT_GT(ftp, 0);
    struct EndFtp {
        pid_t pid;
        ~EndFtp()
        {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } endFtp{ftp};
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    support::PrepareSuiteData(root, "QW750", std::string("QW750-IP:") + kAddress, kAddress, sim.port());
    const std::string ftpIni = (root / "Config" / "Ftp.ini").string();
    WritePrivateProfileString("FTP", "User", "vexu", ftpIni.c_str());
    WritePrivateProfileString("FTP", "Password", "vexu", ftpIni.c_str());
    WritePrivateProfileString("FTP", "Port", std::to_string(ftpPort).c_str(), ftpIni.c_str());
    // A small wave cache: the disk of a test machine is shared.
    WritePrivateProfileString("LVRT", "CacheMiB", "24", (root / "Config" / "App.ini").string().c_str());
    const pid_t orvix = support::StartSuite(x, root);
    ASSERT_GT(orvix, 0);
    ASSERT_TRUE(support::WaitForMainWindow(x));
    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    const auto shot = [&] {
        screen = Screen(x, probe);
        return screen;
    };
    const auto keep = [&](const char* name) {
        fs::copy_file(probe, shots / name, fs::copy_options::overwrite_existing);
    };
    const auto connect = [&] {
        return support::WaitUntil(
            [&] {
                Click(x, 1048, 195); // 连接 on the panel
                return support::WaitUntil([&] { return Connected(shot()); }, 10s);
            },
            60s);
    };

    // Connected on the panel; 波形 opened, then 负载视图 beside it, its settings form showing.
    ASSERT_TRUE(connect()) << "the instrument did not connect";
    Click(x, 76, 224, 2);
    ASSERT_TRUE(
        support::WaitUntil([&] { return support::CountPixels(shot(), kWaveTab, Highlight) > 3000; }, 60s))
        << "波形图 did not open";
    Click(x, 88, 360, 2);
    ASSERT_TRUE(support::WaitUntil([&] { return TestTabInFront(shot()) && FormShown(screen); }, 60s))
        << "负载视图 did not open";
    // The instrument disconnected (断开) and connected again.
    Click(x, 1190, 195);
    ASSERT_TRUE(support::WaitUntil([&] { return !Connected(shot()); }, 30s))
        << "the instrument stays connected";
    ASSERT_TRUE(connect()) << "the instrument did not connect again";

    // The README's dip, from bash, while the suite holds the instrument's link.
    const std::string dip = "printf ':SIMulator:DIP 1.0,0.5,20,12,30,200\\n' >/dev/tcp/" +
                            std::string(kAddress) + "/" + std::to_string(sim.port());
    ASSERT_EQ(std::system(("/bin/bash -c \"" + dip + "\"").c_str()), 0);
    ASSERT_TRUE(support::WaitUntil(
        [&] { return support::SimCommand(kAddress, sim.port(), ":SIMulator:DIP?") == "1,0.5,20,12,30,200"; },
        20s));

    // 在线测试; element 1 wired 3P4W in the wiring picture; 自动测试时长 5; 应用, and the box's 确定 by its
    // key.
    Click(x, 357, 325);
    ASSERT_TRUE(support::WaitUntil([&] { return Connected(shot()) && FormShown(screen); }, 30s));
    Click(x, 410, 431);
    ASSERT_TRUE(support::WaitUntil([&] { return shot().pixelColor(318, 657) != QColor(196, 212, 233); }, 20s))
        << "the wiring pictures did not show";
    Click(x, 318, 657);
    Click(x, 515, 561, 3);
    support::Tool(x, {"xdotool", "type", "5"});
    Click(x, 714, 631);
    ASSERT_TRUE(support::WaitUntil([&] { return Window(x, "操作提示") != 0; }, 20s))
        << "no box for the saved settings";
    support::Tool(x, {"xdotool", "key", "Return"});
    ASSERT_TRUE(support::WaitUntil([&] { return Window(x, "操作提示") == 0 && WaveShown(shot()); }, 20s));
    keep("lvrt-suite-applied.png");
    ASSERT_TRUE(TestTabInFront(screen)) << "another tab came to the front when the box closed";

    // 启动测试 (1100): the test runs in its own tab, then shows its result there, the dip found.
    const auto runTest = [&](const char* name, bool stop) {
        Click(x, 91, 64);
        ASSERT_TRUE(support::WaitUntil([&] { return ProgressShown(shot()); }, 60s))
            << "the test did not start";
        EXPECT_TRUE(TestTabInFront(screen)) << "another tab came to the front when the test started";
        // 停止测试 (1102), offered 2 s after the start, pressed until the test has ended.
        ASSERT_TRUE(support::WaitUntil(
            [&] {
                if (stop)
                    Click(x, 150, 64);
                return support::WaitUntil([&] { return WaveShown(shot()) || Window(x, kBox) != 0; }, 1s);
            },
            180s))
            << "the test did not end";
        const bool box = support::WaitUntil([&] { return Window(x, kBox) != 0; }, 3s);
        shot();
        keep(name);
        // A test stopped before the dip's end holds no closed dip: it may say so (未找到电压跌落, 提示).
        if (!stop || Window(x, "提示") == 0) {
            EXPECT_FALSE(box) << "a box: the recording holds no dip, or it failed (see " << name << ")";
        }
        if (box)
            support::Tool(x, {"xdotool", "key", "Return"});
        EXPECT_TRUE(TestTabInFront(shot())) << "the test shows its result behind another tab";
    };
    runTest("lvrt-suite-result.png", false);

    // 终端配置 on 开始, then its 当前终端配置: the instrument's set-up is read and shown (配置相关), not
    // refused while a view holds the instrument (a box 提示 naming 低电压穿越测试).
    const auto configure = [&](const char* name) {
        Click(x, 24, 13);
        Click(x, 260, 65);
        unsigned long dialog = 0;
        ASSERT_TRUE(support::WaitUntil([&] { return (dialog = Window(x, "终端配置")) != 0; }, 30s))
            << "终端配置 did not open";
        const QPoint at = Corner(x, dialog);
        Click(x, at.x() + 68 + 58, at.y() + 15 + 16);
        ASSERT_TRUE(
            support::WaitUntil([&] { return Window(x, "配置相关") != 0 || Window(x, "提示") != 0; }, 60s));
        shot();
        keep(name);
        const bool refused = Window(x, "提示") != 0;
        EXPECT_FALSE(refused) << "终端配置 was refused after the test ended";
        EXPECT_NE(Window(x, "配置相关"), 0u);
        support::Tool(x, {"xdotool", "key", "Escape"});
        ASSERT_TRUE(support::WaitUntil(
            [&] {
                if (Window(x, "提示") || Window(x, "配置相关"))
                    support::Tool(x, {"xdotool", "key", refused ? "Return" : "Escape"});
                return Window(x, "提示") == 0 && Window(x, "配置相关") == 0;
            },
            30s));
        Click(x, at.x() + 89 + 37, at.y() + 213 + 15); // 完 成
        ASSERT_TRUE(support::WaitUntil([&] { return Window(x, "终端配置") == 0; }, 30s));
        Click(x, 150, 13); // back to the test's ribbon tab
    };
    configure("lvrt-suite-configure.png");

    // A second test takes the instrument again and is cut short by 停止测试: once it has ended, 终端配置
    // reads the set-up again.
    runTest("lvrt-suite-stopped.png", true);
    configure("lvrt-suite-configure-again.png");

    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}

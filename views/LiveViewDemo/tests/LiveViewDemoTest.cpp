// LiveViewDemo with the stand-in display modules under an X server of the test's own, on the simulated
// QW760 it starts: the probe module fills its pane and labels the soft keys with the texts the analyser's
// host table gave it, a setting it stores on a key is in the current display settings file and comes back
// in the next run, and modules that give no display are refused by name. The window of the first run is
// written to the build folder's screenshots/live-view-host.png.
#include "base/ProgramFolder.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using support::DemoRun;

// One run of the demo with a data folder of its own; its output is read until it ends, at most 120 s.
DemoRun RunDemo(const support::XServer& x, const fs::path& root, std::vector<std::string> args)
{
    const DemoRun run = support::RunLiveViewDemo(x, root, std::move(args));
    std::printf("---- LiveViewDemo output ----\n%s", run.out.c_str());
    return run;
}

} // namespace

TEST(LiveViewDemo, TheProbeFillsItsPaneAndItsSoftKeysReadTheHostsTexts)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path shots = support::ScreenshotFolder();
    const fs::path shot = shots / "live-view-host.png";
    fs::remove(shot);

    const DemoRun run = RunDemo(
        x, support::DataRoot("probe"),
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
    const fs::path root = support::DataRoot("stored");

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
        const DemoRun run = RunDemo(x, support::DataRoot(c.module),
                                    {"--model", "QW760", "--module", c.module, "--seconds", "0"});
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
// The view's window is written to the build folder's screenshots/vector-view-demo.png (the suite's own
// picture of the view, started as the run command starts it, is vector-view.png).
TEST(LiveViewDemo, BothVectorDiagramsDrawPhasorsOfTheSimulator)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path shots = support::ScreenshotFolder();
    struct Case {
        const char* host;
        const char* name;
        const char* file;
        int top; // where the diagrams start below the view's ribbon
        int right;
    };
    for (const Case c : {Case{"--module", "Arrowfield", "vector-module.png", 0, 950},
                         Case{"--plugin", "Phasorpane", "vector-view-demo.png", 100, 820}}) {
        SCOPED_TRACE(c.name);
        const fs::path shot = shots / c.file;
        fs::remove(shot);
        const DemoRun run = RunDemo(x, support::DataRoot(c.name),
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
    const fs::path shots = support::ScreenshotFolder();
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
        const DemoRun run = RunDemo(x, support::DataRoot(c.file),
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

namespace {

// The stage's qwsim with a number of elements on an address of this test, wired as given; ended with the
// object. The wiring is set over the simulator's own link before the demo takes it.
class WiredSimulator {
public:
    WiredSimulator(int elements, const char* address, const std::string& wiring)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = support::Spawn({Utility::GetProgramFolder() + "/qwsim", "--model", "QW760", "--elements",
                                std::to_string(elements), "--address", address, "--port", "0"},
                               {}, out[1]);
        ::close(out[1]);
        char line[64] = {};
        FILE* in = ::fdopen(out[0], "r");
        if (!in || !std::fgets(line, sizeof line, in) || std::sscanf(line, "port %d", &m_port) != 1)
            m_port = 0;
        if (in)
            std::fclose(in);
        if (m_port > 0)
            m_wired = Send(address, ":INPut:WIRing " + wiring + ";:INPut:WIRing?;") == wiring + "\n";
    }
    ~WiredSimulator()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            support::WaitForExit(m_pid, 10s);
        }
    }
    int Port() const { return m_wired ? m_port : 0; }

private:
    std::string Send(const char* address, const std::string& commands) const
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(m_port));
        ::inet_pton(AF_INET, address, &to.sin_addr);
        std::string reply;
        if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
            ::write(s, commands.data(), commands.size()) == static_cast<ssize_t>(commands.size())) {
            char c = 0;
            pollfd p{s, POLLIN, 0};
            while (reply.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0 && ::read(s, &c, 1) == 1)
                reply += c;
        }
        ::close(s);
        return reply;
    }
    pid_t m_pid = -1;
    int m_port = 0;
    bool m_wired = false;
};

} // namespace

// Two vector displays, on a 4-element and on a 6-element simulator with two groups of three elements
// wired where the elements allow, both diagrams shown and the second showing group B: each shows what its own
// analyser has. On 4 elements group B is a single element, so the diagram stays empty; on 6 elements it draws
// elements 4 to 6.
TEST(LiveViewDemo, EachVectorDisplayShowsItsOwnAnalysersElements)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path shots = support::ScreenshotFolder();
    struct Case {
        int elements;
        const char* address;
        const char* wiring;
        bool groupB;
    };
    for (const Case& c :
         {Case{4, "127.0.1.112", "3P4W,1P2W", false}, Case{6, "127.0.1.113", "3P4W,3P4W", true}}) {
        SCOPED_TRACE(c.elements);
        WiredSimulator sim(c.elements, c.address, c.wiring);
        ASSERT_GT(sim.Port(), 0) << "the simulator did not start or take the wiring";
        const std::string name = "vector-elements-" + std::to_string(c.elements);
        const fs::path root = support::DataRoot(name.c_str());
        fs::create_directories(root / "Config/Current");
        {
            std::FILE* f = std::fopen((root / "Config/Current/display.xml").c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs("<?xml version=\"1.0\" ?>\n<Displays>\n    <Display name=\"Vector\">\n"
                       "        <Setting name=\"format\">2</Setting>\n"
                       "        <Setting name=\"object1\">1</Setting>\n    </Display>\n</Displays>\n",
                       f);
            std::fclose(f);
        }
        const fs::path shot = shots / (name + ".png");
        fs::remove(shot);
        const DemoRun run = RunDemo(x, root,
                                    {"--model", "QW760", "--address", c.address, "--port",
                                     std::to_string(sim.Port()), "--module", "Arrowfield", "--start",
                                     "--mode", "2", "--seconds", "4", "--screenshot", shot.string()});
        EXPECT_EQ(run.code, 0);
        ASSERT_TRUE(run.Says("screenshot " + shot.string() + " written"));
        const QImage image(QString::fromStdString(shot.string()));
        ASSERT_FALSE(image.isNull());
        ASSERT_GT(image.height(), 600);
        const int middle = image.height() / 2;
        EXPECT_GT(ColouredPixels(image, QRect(QPoint(0, 4), QPoint(950, middle - 4))), 200)
            << "group A has no phasors";
        const int lower =
            ColouredPixels(image, QRect(QPoint(0, middle + 4), QPoint(950, image.height() - 4)));
        if (c.groupB)
            EXPECT_GT(lower, 200) << "group B of six elements has no phasors";
        else
            EXPECT_EQ(lower, 0) << "group B of four elements is drawn";
    }
}

namespace {

// A data folder of the run's own holding the program folder's configuration.
fs::path ConfiguredRoot(const std::string& name)
{
    const fs::path root = support::DataRoot(name);
    fs::create_directories(root);
    fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    return root;
}

} // namespace

// Keys pressed on the keyboard (XTest) into an edit of the view's own window edit it as they would in the
// suite: in the ride-through load view's 额定电压 (1023), clicked into, End, Left and BackSpace make "230"
// "20". The demo gives keys to a display's terminal only where no control takes typed text.
TEST(LiveViewDemo, KeysPressedInAnEditEditItAsAKeyboardsDo)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const DemoRun run = RunDemo(x, ConfiguredRoot("demo-keys"),
                                {"--model", "QW750", "--plugin", "Sagrider", "--view", "负载视图", "--do",
                                 "text:1023=230", "--do", "click:1023", "--do", "key:End Left BackSpace",
                                 "--do", "text?:1023", "--seconds", "0"});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.Says("text 1023 [20]"));
}

// The numeric view's 停止 of a run with the instrument's storage on asks "是否下载终端数据?". The run ends
// as its steps say, whichever way the question is answered: without an answer step (OK) and with
// answer:yes the folder question follows and the download's progress, left open by the last step, is
// closed a second after it came up; answer:no (Cancel on this OK/Cancel box) asks nothing more.
TEST(LiveViewDemo, AStopThatOffersTheDownloadEndsTheRunAsItsStepsSay)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    struct Case {
        const char* name;
        std::vector<std::string> answer; // the steps before 停止
        const char* printed;             // the answer line, empty for none
        bool downloads;
    };
    const Case cases[] = {{"unanswered", {}, "", true},
                          {"yes", {"--do", "answer:yes"}, "answer ok", true},
                          {"no", {"--do", "answer:no"}, "answer cancel", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = ConfiguredRoot(std::string("demo-download-") + c.name);
        const fs::path folder = root / "downloads";
        fs::create_directories(folder);
        std::vector<std::string> args = {"--model",  "QW750",         "--plugin", "Readout2",
                                         "--folder", folder.string(), "--do",     "command:127",
                                         "--do",     "command:7001",  "--do",     "wait:1500"};
        args.insert(args.end(), c.answer.begin(), c.answer.end());
        args.insert(args.end(), {"--press", "停止", "--seconds", "1"});
        const DemoRun run = support::RunLiveViewDemo(x, root, args, {}, 90s);
        std::printf("---- LiveViewDemo output ----\n%s", run.out.c_str());
        EXPECT_EQ(run.code, 0) << "the run did not end by itself";
        EXPECT_TRUE(run.Says("box 提示: 是否下载终端数据?"));
        if (*c.printed) {
            EXPECT_TRUE(run.Says(c.printed));
        }
        EXPECT_EQ(run.Says("files folder: 1"), c.downloads);
        EXPECT_EQ(run.out.find("\nclose ") != std::string::npos, c.downloads);
    }
}

// The ride-through load view's report exported from its options (1104, 导出报表) on a recording loaded
// offline: the run ends by itself, the report options closed once the export said it was done, and the
// document it wrote opens in python-docx.
TEST(LiveViewDemo, ARideThroughReportExportedFromItsOptionsEndsTheRun)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path root = ConfiguredRoot("demo-lvrt-report");
    const fs::path csv = root / "dip.csv";
    ASSERT_EQ(std::system(("/usr/bin/python3 " LVRT_MAKE_RAWWAVE " " + csv.string() +
                           " --seconds 2.6 --dip 1.0,0.5,20 --iq 10 --q-delay 30 --p-ramp 100")
                              .c_str()),
              0);
    const fs::path document = root / "report.docx";
    // The curve list is usable once the recording is parsed.
    const DemoRun run = support::RunLiveViewDemo(
        x, root, {"--model",   "QW750",      "--plugin", "Sagrider",
                  "--view",    "负载视图",   "--save",   (root / "report").string(),
                  "--import",  csv.string(), "--press",  "加载文件",
                  "--command", "1100",       "--do",     "expand:WaveShowControlView=正序分量",
                  "--command", "1104",       "--press",  "导出报表",
                  "--seconds", "1"},
        {}, 240s);
    std::printf("---- LiveViewDemo output ----\n%s", run.out.c_str());
    EXPECT_EQ(run.code, 0) << "the run did not end by itself";
    EXPECT_TRUE(run.Says("box 成功: 导出报表完成"));
    EXPECT_TRUE(run.Says("close 报表选项"));
    ASSERT_TRUE(fs::exists(document));
    const std::string read = "/usr/bin/python3 -c \"import docx, sys; d = docx.Document(sys.argv[1]); "
                             "print(len(d.paragraphs) > 0, len(d.tables) > 0)\" '" +
                             document.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(read.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    char line[64] = "";
    ASSERT_NE(std::fgets(line, sizeof line, pipe.get()), nullptr);
    EXPECT_STREQ(line, "True True\n");
}

// An answer step for a box that never comes (the numeric view's 7001 asks nothing without a 停止): the run
// still ends by itself, and says that the answer was not taken, with the steps' failure code.
TEST(LiveViewDemo, AnAnswerNoBoxTakesEndsTheRunWithAnError)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const DemoRun run = support::RunLiveViewDemo(x, ConfiguredRoot("demo-answer-untaken"),
                                                 {"--model", "QW750", "--plugin", "Readout2", "--do",
                                                  "command:127", "--do", "answer:yes", "--seconds", "0"},
                                                 {}, 90s);
    std::printf("---- LiveViewDemo output ----\n%s", run.out.c_str());
    EXPECT_TRUE(run.Says("answer yes not taken: no message box came"));
    EXPECT_EQ(run.code, 4);
}

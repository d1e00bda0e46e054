// The portable-inverter view as a person runs it: LiveViewDemo opens 便携式逆变器检测 on a simulated QW760
// of four elements with two continuous recordings of the fixture script in the site folder, the site
// list goes to screenshots/fieldvane-sites.png, "查看内容(&V)" on the date row opens both files, the
// storage cycle runs on the simulator and the report starts; 301 analyses the table. The simulator's
// history and read-backs give the cycle's commands, the table's frames equal expected_frames.py's.
#include "base/ProgramFolder.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/DemoDump.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One line to the simulator on a fresh link (the demo's has closed); the reply line for a query.
std::string Ask(std::uint16_t port, const std::string& line)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string text = line + "\n";
        if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            line.find('?') != std::string::npos) {
            char c = 0;
            while (::read(fd, &c, 1) == 1 && c != '\n')
                reply += c;
        }
    }
    ::close(fd);
    return reply;
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The settings the cycle sends, in its order, from the STOP that opens it (queries left out).
std::vector<std::string> CycleCommands(const std::string& history)
{
    const std::vector<std::string> all = Words(history);
    std::vector<std::string> cycle;
    const auto mode = std::find(all.begin(), all.end(), ":STORe:SMODe");
    if (mode == all.end() || mode - all.begin() < 2)
        return all;
    for (auto it = mode - 2; it != all.end(); ++it)
        if (it->back() != '?')
            cycle.push_back(*it);
    return cycle;
}

struct SiteRun {
    explicit SiteRun(const std::string& name) : root(support::DataRoot(name))
    {
        fs::create_directories(root);
        fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config",
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        const fs::path sites = root / "app_data" / "InverterTest";
        fs::create_directories(sites);
        const std::string command = std::string("/usr/bin/python3 ") + TABULON_RECORDING_SCRIPT + " " +
                                    (root / "rec").string() + " --files 2 --frames 10 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        fs::rename(root / "rec1.qwd", sites / "20150723-161559.qwd");
        fs::rename(root / "rec2.qwd", sites / "20150723-162559.qwd");
    }
    fs::path root;
};

std::vector<std::string> DemoArgs(std::uint16_t port, std::vector<std::string> steps,
                                  std::vector<std::string> after = {})
{
    std::vector<std::string> args{"--model",   "QW760",  "--elements",         "4",        "--address",
                                  "127.0.0.1", "--port", std::to_string(port), "--plugin", "Fieldvane"};
    for (std::string& step : steps) {
        args.push_back("--do");
        args.push_back(std::move(step));
    }
    args.push_back("--seconds");
    args.push_back("1");
    args.insert(args.end(), after.begin(), after.end());
    return args;
}

// A demo run whose output lines are stamped as they arrive: the seconds from the start to each line.
struct TimedRun {
    int code = -1;
    std::string out;
    std::vector<std::pair<std::string, double>> lines;
    // Seconds from the line that begins with `from` to the one that begins with `to`; -1 when missing.
    double Between(const std::string& from, const std::string& to) const
    {
        double start = -1;
        for (const auto& [line, at] : lines) {
            if (start < 0 && line.rfind(from, 0) == 0)
                start = at;
            else if (start >= 0 && line.rfind(to, 0) == 0)
                return at - start;
        }
        return -1;
    }
};

TimedRun RunTimed(const support::XServer& x, const fs::path& root, std::vector<std::string> args)
{
    TimedRun run;
    int out[2];
    if (::pipe(out) != 0)
        return run;
    const pid_t demo = support::StartDemo("LiveViewDemo", x, root, std::move(args), out[1]);
    ::close(out[1]);
    const auto start = std::chrono::steady_clock::now();
    std::string partial;
    char buffer[4096];
    while (std::chrono::steady_clock::now() - start < 180s) {
        pollfd wait{out[0], POLLIN, 0};
        if (::poll(&wait, 1, 1000) <= 0)
            continue;
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        partial.append(buffer, static_cast<size_t>(n));
        run.out.append(buffer, static_cast<size_t>(n));
        for (size_t end = partial.find('\n'); end != std::string::npos; end = partial.find('\n')) {
            run.lines.emplace_back(partial.substr(0, end), at);
            partial.erase(0, end + 1);
        }
    }
    ::close(out[0]);
    run.code = support::WaitForExit(demo, 10s);
    return run;
}

TEST(FieldvaneDemo, OpeningADateRunsTheStorageCycleAndShowsBothFilesFrames)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    support::SimProcess sim({"--model", "QW760", "--elements", "4"});
    ASSERT_TRUE(sim.started());
    SiteRun run("fieldvane-demo");
    const fs::path shot = support::ScreenshotFolder() / "fieldvane-sites.png";
    fs::remove(shot);
    // The context step returns once the storage has started (command 0, a call that does nothing, comes
    // after it, not inside the busy dialog); 开始分析 (301) shows once the report has started, that is once
    // the cycle has stopped the storage.
    const TimedRun demo =
        RunTimed(x, run.root,
                 DemoArgs(sim.port(),
                          {"shot:" + shot.string(), "context:TestFileList=20150723/查看内容(&V)", "command:0",
                           "press:开始分析"},
                          {"--dump", "FrameTable"}));
    ASSERT_EQ(demo.code, 0) << demo.out;

    // The site list: the date row with both files.
    const QImage sites(QString::fromStdString(shot.string()));
    EXPECT_FALSE(sites.isNull());

    const std::vector<std::string> expected{":STORe:STOP",
                                            ":STORe:RESET",
                                            ":STORe:SMODe",
                                            ":STORe:NUMeric:MOTor:ALL",
                                            ":STORe:NUMeric:USER:ALL",
                                            ":STORe:NUMeric:HARMonic:ALL",
                                            ":STORe:WAVE:ALL",
                                            ":RATE",
                                            ":DISPlay:WAVE:TIME:STARt",
                                            ":DISPlay:WAVE:TIME:END",
                                            ":STORe:WAVE:U1",
                                            ":STORe:WAVE:U2",
                                            ":STORe:WAVE:U3",
                                            ":STORe:WAVE:U4",
                                            ":STORe:START",
                                            ":STORe:STOP"};
    const std::vector<std::string> cycle = CycleCommands(Ask(sim.port(), ":SIMulator:HISTory?"));
    ASSERT_GE(cycle.size(), expected.size()) << demo.out;
    EXPECT_EQ(std::vector<std::string>(cycle.begin(), cycle.begin() + expected.size()), expected);
    // What the instrument took beyond its defaults: the user and harmonic values and every element's
    // voltage waveform stored.
    EXPECT_EQ(Ask(sim.port(), ":STORe:NUMeric:USER:ALL?"), "1");
    EXPECT_EQ(Ask(sim.port(), ":STORe:NUMeric:HARMonic:ALL?"), "1");
    EXPECT_EQ(Ask(sim.port(), ":STORe:WAVE:U4?"), "1");
    // The report started 10 s after the storage did.
    EXPECT_GE(demo.Between("step context:", "press 开始分析"), 10.0) << demo.out;
    // Both files' frames, in order, as the script wrote them.
    const std::vector<QStringList> rows = support::DumpRows(demo.out, "FrameTable");
    ASSERT_FALSE(rows.empty()) << demo.out;
    EXPECT_EQ(rows.front().mid(0, 4).join(QLatin1Char('|')),
              QStringLiteral("帧序列|帧时间|Urms1[V]|Irms1[A]"));
    QStringList shown;
    for (size_t k = 1; k < rows.size(); ++k)
        shown << QStringList{rows[k].value(0), rows[k].value(2), rows[k].value(3)}.join(QLatin1Char('\t'));
    const QString script =
        QString::fromStdString(support::CommandOutput("/usr/bin/python3 " FIELDVANE_EXPECTED_FRAMES " 20"));
    EXPECT_EQ(shown, script.trimmed().split(QLatin1Char('\n')));
}

// An instrument that refuses the manual start mode drops the link instead of answering (a setting has no
// reply): the cycle ends at that step with its text in the warning, sends no storage setting after it,
// and the report starts all the same.
TEST(FieldvaneDemo, ARefusedStartModeEndsTheCycleWithItsWarning)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    support::SimProcess sim(
        {"--model", "QW760", "--elements", "4", "--fault", "kind=refuse,target=storemode"});
    ASSERT_TRUE(sim.started());
    SiteRun run("fieldvane-refused-mode");
    const TimedRun demo = RunTimed(
        x, run.root,
        DemoArgs(sim.port(), {"context:TestFileList=20150723/查看内容(&V)", "command:0", "press:开始分析"},
                 {"--dump", "FrameTable"}));
    ASSERT_EQ(demo.code, 0) << demo.out;
    std::vector<std::string> boxes;
    for (const auto& [line, at] : demo.lines)
        if (line.rfind("box ", 0) == 0)
            boxes.push_back(line);
    EXPECT_EQ(boxes, std::vector<std::string>{"box 提示: 设置存储模式失败"}) << demo.out;
    const std::vector<std::string> expected{":STORe:STOP", ":STORe:RESET", ":STORe:SMODe"};
    EXPECT_EQ(CycleCommands(Ask(sim.port(), ":SIMulator:HISTory?")), expected);
    // The instrument stays in the mode it had and stores nothing.
    EXPECT_EQ(Ask(sim.port(), ":STORe:NUMeric:USER:ALL?"), "0");
    EXPECT_EQ(support::DumpRows(demo.out, "FrameTable").size(), 21u) << demo.out;
}

} // namespace

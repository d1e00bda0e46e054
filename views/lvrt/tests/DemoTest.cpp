// The load test as a person runs it: LiveViewDemo opens 负载视图 of Sagrider on the simulated QW750, the
// form's "加载文件" is answered with a raw-wave recording written by make_rawwave.py (a dip at 1.0 s for
// 0.5 s to 20 %), "启动测试" parses it behind the progress window. The curve list then holds the test's
// curves (72 rows: every curve but the half-cycle power factor), the chart the parsed waves; the window
// goes to the build folder's screenshots/lvrt-demo-load.png. The no-load view's list holds nine rows.
// Online, the view records a dip on the simulated QW750 (its storage folder served by the instruments' FTP
// peer), downloads and parses it; its kept copies and its report are judged by lvrt_ref.py on the
// simulator's raw-wave CSV of the same dip: screenshots/lvrt-demo-online.png. A recording whose file never
// arrives whole ends the test with the download's message, unparsed.
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/ini/PrivateProfile.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"
#include "views/lvrt/analysis/LvrtRecords.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<QStringList> Rows(const std::string& out, const std::string& name)
{
    std::vector<QStringList> rows;
    bool in = false;
    for (const QString& line : QString::fromStdString(out).split(QLatin1Char('\n'))) {
        if (in && line == QStringLiteral("dump end"))
            return rows;
        if (in)
            rows.push_back(line.split(QLatin1Char('\t')));
        else if (line == QString::fromStdString("dump " + name))
            in = true;
    }
    return {};
}

// The curve rows of a dumped list: lines indented below a group (curves sit one level or two down).
int CurveRows(const std::vector<QStringList>& rows)
{
    int n = 0;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const bool next = k + 1 < rows.size();
        const auto depth = [](const QStringList& r) {
            const QString text = r.value(0).isEmpty() ? r.value(1) : r.value(0);
            int d = 0;
            while (d < text.size() && text[d] == QLatin1Char(' '))
                ++d;
            return d;
        };
        // A row is a curve when the row after it is not deeper (it has no children).
        if (!next || depth(rows[k + 1]) <= depth(rows[k]))
            ++n;
    }
    return n;
}

fs::path Root(const char* name)
{
    const fs::path root = support::DataRoot(name);
    fs::create_directories(root);
    fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    return root;
}

TEST(LvrtDemo, TheLoadTestParsesALoadedRecording)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = Root("lvrt-demo");
    const fs::path csv = root / "dip.csv";
    ASSERT_EQ(std::system(("/usr/bin/python3 " LVRT_MAKE_RAWWAVE " " + csv.string() +
                           " --seconds 2.6 --dip 1.0,0.5,20 --iq 10 --q-delay 30 --p-ramp 100")
                              .c_str()),
              0);
    const fs::path shot = fs::path(LVRT_SCREENSHOTS) / "lvrt-demo-load.png";
    fs::create_directories(shot.parent_path());
    fs::remove(shot);
    const support::DemoRun run = support::RunLiveViewDemo(
        x, root,
        {"--model", "QW750", "--plugin", "Sagrider", "--view", "负载视图", "--import", csv.string(),
         "--press", "加载文件", "--command", "1100", "--seconds", "20", "--screenshot", shot.string(),
         "--dump", "WaveShowControlView"},
        {}, std::chrono::seconds(200));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(run.Says("files open: 1")) << run.out;
    EXPECT_EQ(run.out.find("box "), std::string::npos) << run.out; // no message: the parse succeeded
    EXPECT_TRUE(run.Says("screenshot " + shot.string() + " written")) << run.out;
    const auto rows = Rows(run.out, "WaveShowControlView");
    ASSERT_FALSE(rows.empty()) << run.out;
    EXPECT_EQ(CurveRows(rows), 72) << run.out;
    // The recording stays where the user keeps it.
    EXPECT_TRUE(fs::exists(csv));
}

TEST(LvrtDemo, TheNoLoadViewListsNineCurves)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = Root("lvrt-demo-noload");
    const support::DemoRun run =
        support::RunLiveViewDemo(x, root,
                                 {"--model", "QW750", "--plugin", "Sagrider", "--view", "空载视图",
                                  "--command", "1103", "--seconds", "3", "--dump", "WaveShowControlView"});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(CurveRows(Rows(run.out, "WaveShowControlView")), 9) << run.out;
}

std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::map<std::string, double> Values(const std::string& out)
{
    std::map<std::string, double> values;
    for (const QString& line : QString::fromStdString(out).split(QLatin1Char('\n')))
        if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0)
            values[line.left(eq).toStdString()] = line.mid(eq + 1).toDouble();
    return values;
}

// The records a QW750 record file holds: its header counts them at byte 440.
std::uint32_t Records(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char bytes[4] = {};
    in.seekg(440);
    in.read(reinterpret_cast<char*>(bytes), 4);
    return in ? bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24 : 0;
}

// An online load test's surroundings: the data folder, the instrument's storage folder served by the
// instruments' FTP peer on the simulator's address (127.0.0.1) at a port of its own, a folder for the copies.
struct OnlineRig {
    support::XServer x;
    fs::path root, store, saved;
    pid_t ftp = -1;
    static constexpr const char* kDip = "--dip 1.0,0.5,20 --dip-iq 10 --dip-q-delay 30 --p-ramp 200";

    explicit OnlineRig(const char* name) : root(Root(name)), store(root / "store"), saved(root / "saved")
    {
        fs::remove_all(store);
        fs::remove_all(saved);
        fs::create_directories(store);
        fs::create_directories(saved);
        int port = 0;
        ftp = support::SpawnListening({"/usr/bin/python3", FTP_SERVER_SCRIPT, "--root", store.string(),
                                       "--user", "vexu", "--password", "vexu", "--address", "127.0.0.1",
                                       "--port", "0"},
                                      port);
        const std::string ftpIni = (root / "Config" / "Ftp.ini").string();
        WritePrivateProfileString("FTP", "User", "vexu", ftpIni.c_str());
        WritePrivateProfileString("FTP", "Password", "vexu", ftpIni.c_str());
        WritePrivateProfileString("FTP", "Port", std::to_string(port).c_str(), ftpIni.c_str());
        // A small wave cache: the disk of a test machine is shared.
        WritePrivateProfileString("LVRT", "CacheMiB", "24", (root / "Config" / "App.ini").string().c_str());
    }
    ~OnlineRig()
    {
        if (ftp > 0) {
            ::kill(ftp, SIGTERM);
            ::waitpid(ftp, nullptr, 0);
        }
    }
    bool ready() const { return !x.display().empty() && ftp > 0; }

    // 在线测试; the wiring picture 3P4W for element 1; the ratings typed (or, with simPort, the form's own
    // and a simulator already running on that port), 5 s of recording, 保存; 启动测试; then the steps given.
    support::DemoRun Run(const std::string& simArgs, const std::vector<std::string>& steps,
                         const std::vector<std::string>& tail, int simPort = 0)
    {
        const std::vector<std::string> simulator =
            simPort ? std::vector<std::string>{"--address", "127.0.0.1", "--port", std::to_string(simPort)}
                    : std::vector<std::string>{"--sim-args", "--update-ms 20 --samples 1000 --store-dir " +
                                                                 store.string() + " " + kDip + simArgs};
        std::vector<std::string> ratings = {"--do", "text:1023=230", "--do", "text:1024=6.9",
                                            "--do", "text:1025=9",   "--do", "text:1026=300"};
        if (simPort)
            ratings.clear();
        std::vector<std::string> args = {"--model", "QW750"};
        args.insert(args.end(), simulator.begin(), simulator.end());
        const std::vector<std::string> form = {
            "--plugin", "Sagrider",   "--view", "负载视图",   "--save", (saved / "test").string(),
            "--do",     "click:1060", "--do",   "click:1047", "--do",   "click:10077"};
        args.insert(args.end(), form.begin(), form.end());
        args.insert(args.end(), ratings.begin(), ratings.end());
        for (const char* step : {"--do", "text:1027=5", "--do", "click:1042", "--press", "启动测试"})
            args.push_back(step);
        args.insert(args.end(), steps.begin(), steps.end());
        args.insert(args.end(), tail.begin(), tail.end());
        return support::RunLiveViewDemo(x, root, args, {}, std::chrono::seconds(300));
    }
};

// Does `act` with the recording's first file as soon as the storage has made it (it writes a hidden file
// and renames it when the file is closed), on a thread of its own.
class OnTheFirstFile {
public:
    OnTheFirstFile(const fs::path& folder, std::function<void(const fs::path& file)> act)
        : m_folder(folder), m_act(std::move(act))
    {
        m_watch = ::inotify_init1(IN_CLOEXEC);
        if (m_watch >= 0)
            ::inotify_add_watch(m_watch, folder.c_str(), IN_CREATE | IN_MOVED_TO);
        if (::pipe2(m_stop, O_CLOEXEC) == 0)
            m_thread = std::thread([this] { Watch(); });
    }
    ~OnTheFirstFile()
    {
        if (m_thread.joinable()) {
            [[maybe_unused]] const ssize_t n = ::write(m_stop[1], "x", 1);
            m_thread.join();
        }
        for (int fd : {m_watch, m_stop[0], m_stop[1]})
            if (fd >= 0)
                ::close(fd);
    }
    bool done() const { return m_done; }

private:
    void Watch()
    {
        for (;;) {
            pollfd fds[2] = {{m_watch, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || fds[1].revents)
                return;
            alignas(inotify_event) char events[4096];
            const ssize_t n = ::read(m_watch, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                const std::string name = event->len ? event->name : "";
                if (!name.starts_with(".") && name.ends_with("_0001.qwd")) {
                    m_act(m_folder / name);
                    m_done = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    fs::path m_folder;
    std::function<void(const fs::path&)> m_act;
    int m_watch = -1;
    int m_stop[2] = {-1, -1};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Lays the FTP peer's ".cut" mark beside the recording's first file, so that every transfer of that file
// is dropped before its first byte.
struct CutTheFirstFile : OnTheFirstFile {
    explicit CutTheFirstFile(const fs::path& folder)
        : OnTheFirstFile(folder, [](const fs::path& file) { std::ofstream(file.string() + ".cut").flush(); })
    {
    }
    bool cut() const { return done(); }
};

// The exported report of an online test against lvrt_ref.py's evaluation of the simulator's raw-wave twin
// of as many updates of the same dip, judged with the given settings. The twin holds the recording's own
// samples (500 points a record, one every 20 us, reckoned alike) and the reference judges them at the
// positions the record files' analysis takes, so the report's figures are the reference's to their
// rounding: five decimals, of samples kept as single-precision floats in the files and as seven digits in
// the CSV.
void ExpectReportLikeReference(const fs::path& docx, const fs::path& root, std::uint64_t updates,
                               const std::string& dip, const std::string& settings, const std::string& out)
{
    const std::string csv = (root / "dip.csv").string();
    ASSERT_EQ(
        std::system((std::string(LVRT_QWSIM) + " --model QW750 --update-ms 20 --samples 1000 --updates " +
                     std::to_string(updates) + " " + dip + " --write-rawwave " + csv + " >/dev/null")
                        .c_str()),
        0);
    // The report prints the evaluation of the marks the parse found.
    const auto ref =
        Values(Shell("/usr/bin/python3 " LVRT_REF " " + csv + " " + settings + " --evaluated --records 500"));
    ASSERT_TRUE(ref.count("StartLowTime"));
    ASSERT_GT(ref.at("StartLowTime"), 0);
    const QJsonObject marks =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(Shell("/usr/bin/python3 " LVRT_READ_REPORT " '" + docx.string() + "'")))
            .object()
            .value("bookmarks")
            .toObject();
    auto number = [&](const char* mark) { return marks.value(mark).toString().toDouble(); };
    const struct {
        const char* mark;
        double expected;
    } checks[] = {
        {"StartLowTime", ref.at("StartLowTime")},
        {"EndLowTime", ref.at("EndLowTime")},
        {"KeepTimes", ref.at("KeepTimes") * 1000},
        {"QRespondTime", ref.at("QRespondTime") * 1000},
        {"PRestoreTime", ref.at("PRestoreTime")},
        {"BeforeDropU1", ref.at("BeforeDropU1")},
        {"OnDropU1", ref.at("OnDropU1")},
        {"AfterDropU1", ref.at("AfterDropU1")},
        {"BetweenUa", ref.at("BetweenUa")},
        {"BetweenIa", ref.at("BetweenIa")},
        {"BeforeDropP", ref.at("BeforeDropP") / 1000},
        {"BetweenP", ref.at("BetweenP") / 1000},
        {"IQRespondAve", ref.at("IQRespondAve")},
        {"PRespondSpeed", ref.at("PRespondSpeed")},
    };
    for (const auto& c : checks) {
        ASSERT_TRUE(marks.contains(c.mark)) << c.mark << "\n" << out;
        EXPECT_NEAR(number(c.mark), c.expected, 1e-5 + 1e-5 * std::fabs(c.expected)) << c.mark;
    }
}

TEST(LvrtDemo, AnOnlineTestRecordsDownloadsParsesAndKeepsItsFiles)
{
    OnlineRig rig("lvrt-demo-online");
    ASSERT_TRUE(rig.ready());
    const fs::path root = rig.root, saved = rig.saved;
    const char* const dip = OnlineRig::kDip;
    const fs::path shot = fs::path(LVRT_SCREENSHOTS) / "lvrt-demo-online.png";
    fs::create_directories(shot.parent_path());
    fs::remove(shot);
    // 保存测试文件 once the parse has ended (the save question gets saved/test); the report exported from the
    // report options (saved/test.docx).
    const support::DemoRun run =
        rig.Run("", {"--press", "保存测试文件", "--command", "1104", "--press", "导出报表", "--do", "close"},
                {"--seconds", "1", "--screenshot", shot.string(), "--dump", "WaveShowControlView"});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(run.Says("status 连接设备成功!")) << run.out;
    EXPECT_TRUE(run.Says("box 操作提示: 配置信息已保存。")) << run.out;
    EXPECT_TRUE(run.Says("box 完成: 保存数据成功")) << run.out;
    EXPECT_TRUE(run.Says("box 成功: 导出报表完成")) << run.out;
    EXPECT_EQ(run.out.find("no button"), std::string::npos) << run.out;
    EXPECT_EQ(CurveRows(Rows(run.out, "WaveShowControlView")), 72) << run.out;
    EXPECT_TRUE(run.Says("screenshot " + shot.string() + " written")) << run.out;

    // The copies: the chosen name followed by each downloaded file's name from its last underscore (the
    // instrument numbers its files _0001, _0002, ...).
    std::set<std::string> names;
    std::uint64_t updates = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(saved / "test", ignored)) {
        names.insert(entry.path().filename().string());
        updates += Records(entry.path());
    }
    ASSERT_FALSE(names.empty()) << run.out;
    int n = 0;
    for (const std::string& name : names) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "test_%04d.qwd", ++n);
        EXPECT_EQ(name, expected);
    }
    // About 5 s of 20 ms updates; how far past the 5 s the instrument went on storing depends on the machine.
    EXPECT_GE(updates, 250u);

    // The report against the reference's judgement of as many updates of the same dip.
    ExpectReportLikeReference(saved / "test.docx", root, updates, dip,
                              "--rate-u 230 --rate-p 6.9 --rate-q 9 --drop-u 300", run.out);
}

// The route of a person trying the suite on the simulated QW750 of the run command: the dip is played live
// by ":SIMulator:DIP" on the running simulator, and the online load test keeps the form's settings as a
// fresh data folder has them (no LVRT.ini): the dip is found, and the exported report is the reference's
// judgement with those settings (220 V, 35 kW, 10 A, 0.9 x sqrt(3) x 220 V = 342.946 V between lines).
TEST(LvrtDemo, ADipPlayedOnTheRunningSimulatorIsFoundWithTheShippedSettings)
{
    OnlineRig rig("lvrt-demo-live-dip");
    ASSERT_TRUE(rig.ready());
    fs::remove(rig.root / "Config" / "LVRT.ini");
    support::SimProcess sim(
        {"--model", "QW750", "--update-ms", "20", "--samples", "1000", "--store-dir", rig.store.string()});
    ASSERT_TRUE(sim.started());
    // The dip of the other online tests, with 12 A of reactive current: the form's 10 A is its threshold.
    const std::string plan = "1.0,0.5,20,12,30,200";
    const std::string answer =
        Shell("/usr/bin/python3 -c \"import socket,sys; s=socket.create_connection(('127.0.0.1', " +
              std::to_string(sim.port()) + ")); s.sendall(b':SIMulator:DIP " + plan +
              "\\n:SIMulator:DIP?\\n'); print(s.makefile().readline().strip())\"");
    ASSERT_EQ(answer, "1,0.5,20,12,30,200\n");
    // 保存测试文件 waits for the parse's end, as in the test above.
    const support::DemoRun run =
        rig.Run("", {"--press", "保存测试文件", "--command", "1104", "--press", "导出报表", "--do", "close"},
                {"--seconds", "1"}, sim.port());
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(run.Says("box 成功: 导出报表完成")) << run.out;
    EXPECT_FALSE(run.Says("box 提示: " + Utility::wstringToString(kNoDipText))) << run.out;
    std::uint64_t updates = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(rig.saved / "test", ignored))
        updates += Records(entry.path());
    EXPECT_GE(updates, 250u);
    ExpectReportLikeReference(rig.saved / "test.docx", rig.root, updates,
                              "--dip 1.0,0.5,20 --dip-iq 12 --dip-q-delay 30 --p-ramp 200",
                              "--rate-u 220 --rate-p 35 --rate-q 10 --drop-u 342.94606", run.out);
}

// The instrument's link is lost while the test ends its recording: the storage has closed its file, the
// query behind its reset (the test's second :RATE?) gets no answer, and the instrument's control port goes
// away, so the device disconnects; its storage is still served and the download has the files. The test
// goes on to parse them and show their waves, as without the loss.
TEST(LvrtDemo, ALinkLostAsTheRecordingEndsStillParsesTheDownloadedRecording)
{
    OnlineRig rig("lvrt-demo-online-lost");
    ASSERT_TRUE(rig.ready());
    support::SimProcess sim({"--model", "QW750", "--update-ms", "20", "--samples", "1000", "--store-dir",
                             rig.store.string(), "--dip", "1.0,0.5,20", "--fault",
                             "kind=silent,target=rate,after=1"});
    ASSERT_TRUE(sim.started());
    OnTheFirstFile lose(rig.store, [&](const fs::path&) { sim.stop(); });
    const fs::path shot = fs::path(LVRT_SCREENSHOTS) / "lvrt-demo-online-lost.png";
    fs::remove(shot);
    // 保存测试文件 waits for the parse's end.
    const support::DemoRun run = rig.Run(
        "", {"--press", "保存测试文件"},
        {"--seconds", "1", "--screenshot", shot.string(), "--dump", "WaveShowControlView"}, sim.port());
    EXPECT_TRUE(lose.done());
    EXPECT_EQ(run.code, 0) << run.out;
    // The link goes before the save: heard lost by the device, or, where the test ended first, let go by the
    // test, which gives its instrument back at its end (the device then never hears the loss).
    std::size_t lost = run.out.find("的连接已中断");
    if (lost == std::string::npos)
        lost = run.out.find("status 设备连接已断开!");
    ASSERT_NE(lost, std::string::npos) << run.out;
    EXPECT_LT(lost, run.out.find("press 保存测试文件")) << run.out;
    EXPECT_TRUE(run.Says("box 完成: 保存数据成功")) << run.out;
    EXPECT_EQ(run.out.find("no button"), std::string::npos) << run.out;
    EXPECT_EQ(CurveRows(Rows(run.out, "WaveShowControlView")), 72) << run.out;
    std::uint64_t updates = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(rig.saved / "test", ignored))
        updates += Records(entry.path());
    EXPECT_GE(updates, 250u);
}

TEST(LvrtDemo, AnOnlineTestWhoseFileNeverArrivesIsNotParsed)
{
    // The 5 s recording is one file (of up to 50 MiB), and the instrument drops every transfer of it.
    OnlineRig rig("lvrt-demo-online-cut");
    ASSERT_TRUE(rig.ready());
    CutTheFirstFile cut(rig.store);
    // After the failed download the view is back on its settings: 离线测试 shows again.
    const support::DemoRun run = rig.Run("", {"--do", "click:1061"}, {"--seconds", "0"});
    EXPECT_TRUE(cut.cut());
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(run.Says("box 提示: 下载文件异常，终止测试！")) << run.out;
    // Nothing but that: no parse of the files that came (no refusal, no result), no second message.
    std::size_t boxes = 0;
    for (std::size_t at = run.out.find("\nbox "); at != std::string::npos;
         at = run.out.find("\nbox ", at + 1))
        ++boxes;
    EXPECT_EQ(boxes, 2u) << run.out; // 配置信息已保存。 and the download's
    EXPECT_EQ(run.out.find("no button"), std::string::npos) << run.out;
}

} // namespace

// The standby-power test as a person runs it: LiveViewDemo opens 待机功耗测试视图 on a simulated QW46 that
// plays sim/scenarios/standby.json, 测试配置 with the region 欧洲 (230 V, 50 Hz), 20 s of stability and 40 s
// of power test with the direct method, OK (the advice answered OK), 开始. The tables and the log's
// violations the panel shows equal standby_reference.py's judging of the scenario's readings (written apart
// from the C++); the meter's rate is back at what it was, set twice in all; screenshots/standby-power.png.
#include "base/ProgramFolder.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/DemoDump.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One query on a fresh link to the simulator (the demo's link has closed): its reply line.
std::string Ask(std::uint16_t port, const std::string& query)
{
    return support::SimCommand("127.0.0.1", port, query);
}

// The log as text? printed it: from "text 5159 [" to the closing "]".
std::vector<std::string> LogLines(const std::string& out)
{
    const std::string start = "text 5159 [";
    const size_t from = out.find(start);
    if (from == std::string::npos)
        return {};
    const size_t end = out.find("]\n", out.find("< 已停止功耗测试 >", from));
    std::istringstream in(out.substr(from + start.size(), end - from - start.size()));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// The meter's 7 significant digits, as its replies carry them.
double Meter(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6E", v);
    return std::strtod(text, nullptr);
}

// standby_reference.py's input for the scenario's run of 20 s of stability and 40 s of power test: every
// update's readings as the instrument gave them (thdExcursions updates of 2.5 % THD from the 9th on), the
// energy and the integration time of each power update (0 without integration).
std::string ScenarioJson(int method, double u, double cf, double s, double i, int thdExcursions, double wp,
                         bool integrating)
{
    std::ostringstream j;
    j.precision(17);
    j << "{\"rated_u\":230,\"rated_f\":50,\"method\":" << method
      << ",\"stability_s\":20,\"power_s\":40,\"stability\":[";
    for (int k = 0; k < 20; ++k)
        j << (k ? "," : "") << "{\"U\":" << u << ",\"f\":50,\"cf\":" << cf
          << ",\"thd\":" << (k >= 8 && k < 8 + thdExcursions ? 2.5 : 0.8) << "}";
    j << "],\"power\":[";
    for (int k = 0; k < 40; ++k)
        j << (k ? "," : "") << "{\"P\":0.8,\"cf\":" << cf << ",\"lambda\":0.3,\"U\":" << u << ",\"I\":" << i
          << ",\"f\":50,\"S\":" << s << ",\"WP\":" << wp << ",\"time\":" << (integrating ? 1 + k : 0) << "}";
    j << "]}";
    return j.str();
}

std::string RunReference(const std::string& json, const std::string& name);

std::string Reference(int thdExcursions)
{
    // The scenario's readings: 231 V, 50 Hz, crest factor 1.41 (peak over rms), 0.8 W at lambda 0.3.
    const double u = 231, s = Meter(0.8 / 0.3), i = Meter(0.8 / 0.3 / 231), cf = Meter(1.41 * 231) / 231;
    return RunReference(ScenarioJson(0, u, cf, s, i, thdExcursions, 0, false), "standby.json");
}

// standby_reference.py's lines for a test given as its JSON input.
std::string RunReference(const std::string& json, const std::string& name)
{
    const fs::path input = support::DataRoot("gaugepane-ref") / name;
    fs::create_directories(input.parent_path());
    std::ofstream(input) << json;
    return support::CommandOutput("/usr/bin/python3 " GAUGEPANE_REFERENCE " " + input.string());
}

// An X server, a simulated instrument of that model playing the standby scenario and a fresh data folder
// with the program's Config.
struct DemoRig {
    // fault: a fault rule the simulator starts armed with (empty: none).
    DemoRig(const char* model, const char* folder, const std::string& fault = {})
        : sim(SimArgs(model, fault)), root(support::DataRoot(folder))
    {
        fs::create_directories(root);
        fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config",
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
    }

    // LiveViewDemo's steps up to 开始: the view on the simulator, 测试配置 with the region 欧洲 and choices,
    // the two durations in seconds, OK; then the further steps.
    std::vector<std::string> Steps(const char* model, std::vector<std::string> choices, int stability,
                                   int power, const std::vector<std::string>& then) const
    {
        std::vector<std::string> steps = {"--model",   model,
                                          "--address", "127.0.0.1",
                                          "--port",    std::to_string(sim.port()),
                                          "--plugin",  "Gaugepane",
                                          "--view",    "待机功耗测试视图",
                                          "--do",      "command:6001",
                                          "--do",      "select:5023=欧洲"};
        for (const std::string& choice : choices)
            steps.insert(steps.end(), {"--do", choice});
        for (const std::string& step : std::initializer_list<std::string>{
                 "text:5135=0", "text:5137=" + std::to_string(stability), "text:5139=0",
                 "text:5140=" + std::to_string(power), "click:5114", "command:6002"})
            steps.insert(steps.end(), {"--do", step});
        steps.insert(steps.end(), then.begin(), then.end());
        return steps;
    }

    static std::vector<std::string> SimArgs(const char* model, const std::string& fault)
    {
        std::vector<std::string> args = {"--model", model, "--scenario", GAUGEPANE_SCENARIO};
        if (!fault.empty())
            args.insert(args.end(), {"--fault", fault});
        return args;
    }

    support::XServer x;
    support::SimProcess sim;
    fs::path root;
};

// The updates of 2.5 % THD the log names.
int ThdExcursions(const std::vector<std::string>& log)
{
    int lines = 0;
    for (const std::string& line : log)
        if (line.find("总谐波畸变率超过标准的0%-2%限定    [2.500000%]") != std::string::npos)
            ++lines;
    return lines;
}

// Compares the reference's table cells ("S|P row column text") with the dumped tables; near gives the
// tolerance of a cell compared as a number (negative: compared as text). The other lines are returned.
std::vector<std::string> CompareTables(const std::string& reference,
                                       const std::vector<QStringList>& stability,
                                       const std::vector<QStringList>& power,
                                       const std::function<double(char table, int row, int column)>& near)
{
    std::istringstream ref(reference);
    std::vector<std::string> rest;
    int cells = 0;
    for (std::string line; std::getline(ref, line);) {
        char table = 0;
        int r = -1, c = -1, used = 0;
        if (std::sscanf(line.c_str(), "%c %d %d %n", &table, &r, &c, &used) != 3 ||
            (table != 'S' && table != 'P')) {
            rest.push_back(line);
            continue;
        }
        const auto& rows = table == 'S' ? stability : power;
        EXPECT_LT(static_cast<size_t>(r + 1), rows.size()) << line;
        EXPECT_LT(c, rows[r + 1].size()) << line;
        if (static_cast<size_t>(r + 1) >= rows.size() || c >= rows[r + 1].size())
            continue;
        const QString expected = QString::fromStdString(line.substr(static_cast<size_t>(used))).trimmed();
        if (const double tolerance = near(table, r, c); tolerance >= 0)
            EXPECT_NEAR(rows[r + 1][c].toDouble(), expected.toDouble(), tolerance) << line;
        else
            EXPECT_EQ(rows[r + 1][c], expected) << line;
        ++cells;
    }
    EXPECT_EQ(cells, 4 * 7 + 9 * 7);
    return rest;
}

} // namespace

TEST(GaugepaneDemo, TheStandbyTestOnAMeterEqualsTheReferenceAndRestoresTheRate)
{
    DemoRig rig("QW46", "gaugepane-demo");
    ASSERT_FALSE(rig.x.display().empty());
    ASSERT_TRUE(rig.sim.started());
    const std::string rateBefore = Ask(rig.sim.port(), ":RATE?");
    ASSERT_EQ(Ask(rig.sim.port(), ":SIMulator:HISTory:CLEar;:RATE?"), rateBefore);
    const fs::path shot = support::ScreenshotFolder() / "standby-power.png";
    fs::remove(shot);
    // The 报表 button is usable only once the power test has ended by itself: pressing it waits for the end;
    // the report dialog it opens is closed again.
    const support::DemoRun run =
        support::RunLiveViewDemo(rig.x, rig.root,
                                 rig.Steps("QW46", {}, 20, 40,
                                           {"--do", "wait:20000", "--press", "报表", "--do", "close", "--do",
                                            "text?:5159", "--do", "text?:5152", "--seconds", "1", "--dump",
                                            "5161", "--dump", "5162", "--screenshot", shot.string()}),
                                 {}, 240s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(
        run.Says("box 设置测试时间提示: 标准建议:       电源稳定性测量时间应不小于5分钟     "
                 "直接抄表法功耗测量时间应不小于10分钟  测试结果将不可信,是否仍使用当前配置进行测试?"));
    EXPECT_TRUE(run.Says("text 5152 [功耗测试完成]"));

    // The THD excursion: three updates of 2.5 % inside the stability phase, each a logged violation.
    const std::vector<std::string> log = LogLines(run.out);
    const int thdLines = ThdExcursions(log);
    EXPECT_EQ(thdLines, 3);

    const auto stability = support::DumpRows(run.out, "5161");
    const auto power = support::DumpRows(run.out, "5162");
    ASSERT_EQ(stability.size(), 5u);
    ASSERT_EQ(power.size(), 10u);
    std::vector<std::string> violations;
    for (const std::string& line :
         CompareTables(Reference(thdLines), stability, power, [](char, int, int) { return -1.0; }))
        if (line.rfind("L ", 0) == 0)
            violations.push_back(line.substr(2));
    // Every violation the reference finds is in the log, in order.
    std::vector<std::string> logged;
    for (const std::string& l : log)
        if (l.size() > 11 && l[0] == '[' && l[9] == ']' && l[10] == '\t' && l[11] != '<')
            logged.push_back(l.substr(11));
    EXPECT_EQ(logged, violations);

    // The rate is what it was before the start, set twice: 1 s for the test, then back.
    EXPECT_EQ(Ask(rig.sim.port(), ":RATE?"), rateBefore);
    std::istringstream history(Ask(rig.sim.port(), ":SIMulator:HISTory?"));
    int rates = 0;
    for (std::string header; history >> header;)
        rates += header == ":RATE";
    EXPECT_EQ(rates, 2);
    EXPECT_TRUE(fs::exists(shot));
}

// The same test on a simulated QW760 with the energy method: the analyser integrates the scenario's 0.8 W
// from the start of the power phase; the result is 3600 x WP / time of the last update taken, as python
// computes it from the energy the table shows and the time the bar shows.
TEST(GaugepaneDemo, TheEnergyMethodOnAnAnalyserGivesTheIntegratedPowerOverItsTime)
{
    DemoRig rig("QW760", "gaugepane-demo-qw760");
    ASSERT_FALSE(rig.x.display().empty());
    ASSERT_TRUE(rig.sim.started());
    const std::string rateBefore = Ask(rig.sim.port(), ":RATE?");
    const fs::path shot = support::ScreenshotFolder() / "standby-power-qw760.png";
    fs::remove(shot);
    const support::DemoRun run = support::RunLiveViewDemo(
        rig.x, rig.root,
        rig.Steps("QW760", {"select:5107=能量累积法", "select:5105=30mA"}, 20, 40,
                  {"--do",       "wait:20000", "--press",    "报表", "--do",         "close",      "--do",
                   "text?:5159", "--do",       "text?:5152", "--do", "text?:5156",   "--seconds",  "1",
                   "--dump",     "5161",       "--dump",     "5162", "--screenshot", shot.string()}),
        {}, 240s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.Says("text 5152 [功耗测试完成]"));
    EXPECT_TRUE(run.Says("text 5156 [00:00:40]"));
    const auto stability = support::DumpRows(run.out, "5161");
    const auto power = support::DumpRows(run.out, "5162");
    ASSERT_EQ(stability.size(), 5u);
    ASSERT_EQ(power.size(), 10u);

    // The energy of the last update taken: its integration had run for 40 s (the time it reports, whole
    // seconds) and less than 41 s, at 0.8 W.
    const double wp = power[4][1].toDouble();
    EXPECT_GE(wp, 0.8 * 40 / 3600 - 0.5e-7);
    EXPECT_LT(wp, 0.8 * 41 / 3600 + 0.5e-7);

    // The analyser's readings of the scenario: 231 V at 50 Hz with the scenario's crest factor 1.41 and THD
    // (0.8 %, its three 2.5 % updates logged inside the stability phase), 0.8 W at lambda 0.3; the last
    // update's energy as the table shows it.
    const std::vector<std::string> log = LogLines(run.out);
    const int thdLines = ThdExcursions(log);
    EXPECT_EQ(thdLines, 3);
    const double u = 231, cf = 1.41, s = 0.8 / 0.3, i = s / u;
    const std::string json = ScenarioJson(2, u, cf, s, i, thdLines, wp, true);
    // 3600 x WP / time from the shown energy, good to the rounding of its seven decimals.
    CompareTables(RunReference(json, "standby-qw760.json"), stability, power, [](char table, int r, int c) {
        return table == 'P' && r == 8 && c == 1 ? 3600 * 0.5e-7 / 40 : -1.0;
    });
    // Nothing else was out of bounds: the log holds the phases' own lines and the three THD excursions, the
    // power phase's end stamped with the integration time.
    // The analyser's clock starts at the rate the test sets, 2.5 % from its 10th second to its 13th. The one
    // update the view leaves out after its start is the analyser's first at the new rate, or one measured
    // just before it when the acquisition thread read that one after the start: the excursion is then
    // stamped a second later.
    const std::string thd = "\t总谐波畸变率超过标准的0%-2%限定    [2.500000%]";
    const int first = log.size() > 2 && log[2].rfind("[00:00:11]", 0) == 0 ? 11 : 10;
    auto at = [](int second) { return "[00:00:" + std::to_string(second) + "]"; };
    const std::vector<std::string> expectedLog = {"[开始记录]",        "< 电源稳定性测试开始 >",
                                                  at(first) + thd,     at(first + 1) + thd,
                                                  at(first + 2) + thd, "[00:00:20]\t< 已停止电源稳定性测试 >",
                                                  "< 功耗测试开始 >",  "[00:00:40]\t< 已停止功耗测试 >"};
    EXPECT_EQ(log, expectedLog);
    EXPECT_EQ(Ask(rig.sim.port(), ":RATE?"), rateBefore);
    EXPECT_TRUE(fs::exists(shot));
}

// On the analyser's 5 A range the standby current (11.5 mA) is under range, so the power factor is no
// valid reading: the first power update stops the test with that item's warning, after a stability phase
// that ran through.
TEST(GaugepaneDemo, AnAnalyserReadingUnderRangeStopsThePowerTestWithTheItemsWarning)
{
    DemoRig rig("QW760", "gaugepane-demo-range");
    ASSERT_FALSE(rig.x.display().empty());
    ASSERT_TRUE(rig.sim.started());
    // 测试配置 is usable again once the test has stopped: pressing it waits for the stop.
    const support::DemoRun run = support::RunLiveViewDemo(
        rig.x, rig.root,
        rig.Steps("QW760", {"select:5105=5A"}, 5, 40,
                  {"--do", "wait:2000", "--press", "测试配置", "--do", "text?:5159", "--seconds", "1"}),
        {}, 240s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.Says(
        "box 异常提示: QW760-IP:127.0.0.1: [IEC62301待机功耗测试] 终端设备测量数据“功率因数(LAMBDA)”异常; "
        "测试已停止,请先确认已正确接入被测设备且网络正常!"));
    EXPECT_NE(run.out.find("[00:00:05]\t< 已停止电源稳定性测试 >"), std::string::npos);
}

// The analyser sends its invalid-value code in the active power: the stability phase, which does not read
// it, runs through; the first power update (none is skipped with the energy method) stops the test with
// the power's warning, and the integration the test started is stopped and reset.
TEST(GaugepaneDemo, AnAnalyserSendingTheInvalidValueCodeStopsThePowerTestWithTheItemsWarning)
{
    DemoRig rig("QW760", "gaugepane-demo-invalid");
    ASSERT_FALSE(rig.x.display().empty());
    ASSERT_TRUE(rig.sim.started());
    ASSERT_EQ(Ask(rig.sim.port(), ":SIMulator:INVAlid 1,p;:SIMulator:INVAlid?"), "1,p");
    // 测试配置 is usable again once the test has stopped: pressing it waits for the stop.
    const support::DemoRun run =
        support::RunLiveViewDemo(rig.x, rig.root,
                                 rig.Steps("QW760", {"select:5107=能量累积法", "select:5105=30mA"}, 5, 40,
                                           {"--do", "wait:2000", "--press", "测试配置", "--do", "text?:5159",
                                            "--do", "text?:5152", "--seconds", "1"}),
                                 {}, 240s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.Says(
        "box 异常提示: QW760-IP:127.0.0.1: [IEC62301待机功耗测试] 终端设备测量数据“有功功率(P)”异常; "
        "测试已停止,请先确认已正确接入被测设备且网络正常!"));
    EXPECT_NE(run.out.find("[00:00:05]\t< 已停止电源稳定性测试 >"), std::string::npos);
    EXPECT_NE(run.out.find("[00:00:00]\t< 已停止功耗测试 >"), std::string::npos);
    EXPECT_TRUE(run.Says("text 5152 [已停止功耗测试]"));
    EXPECT_EQ(Ask(rig.sim.port(), ":INTEGrate:STATe?"), "RESET");
}

// The analyser stops answering its updates in the middle of the stability phase: the device says its link
// is lost, the test stops with the network warning once, after it, the stability phase is logged stopped,
// and 测试配置 is usable again.
TEST(GaugepaneDemo, ALinkLostWhileTheTestRunsStopsItWithTheNetworkWarning)
{
    DemoRig rig("QW760", "gaugepane-demo-lost", "kind=drop,target=hdr,after=8,count=0");
    ASSERT_FALSE(rig.x.display().empty());
    ASSERT_TRUE(rig.sim.started());
    const support::DemoRun run =
        support::RunLiveViewDemo(rig.x, rig.root,
                                 rig.Steps("QW760", {"select:5105=30mA"}, 20, 40,
                                           {"--do", "wait:2000", "--press", "测试配置", "--do", "text?:5159",
                                            "--do", "text?:5152", "--seconds", "1"}),
                                 {}, 240s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0);
    const std::string warning =
        "box 异常提示: QW760-IP:127.0.0.1: [IEC62301待机功耗测试] 终端设备测量数据异常; "
        "测试已停止,请确认网络是否正常!";
    const size_t shown = run.out.find(warning + "\n");
    ASSERT_NE(shown, std::string::npos);
    EXPECT_EQ(run.out.find(warning + "\n", shown + 1), std::string::npos) << "the warning came twice";
    EXPECT_LT(run.out.find("的连接已中断"), shown) << "the device's own word on its link comes first";
    EXPECT_NE(run.out.find("< 已停止电源稳定性测试 >"), std::string::npos);
    EXPECT_TRUE(run.Says("text 5152 [已停止电源稳定性测试]"));
}

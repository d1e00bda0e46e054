// The tool as the user runs it, on an X display of its own against the simulated QW750: the export writes
// a file other XML readers accept, holding what the simulator answers to its own queries, under one
// ".xml"; the import of that file puts a changed instrument back; screenshots of the dialog and of the
// progress window mid-export go to the build folder's screenshots.
#include "base/ProgramFolder.h"
#include "tests/support/SimProcess.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct HostRun {
    std::string output;
    int code = -1;
};

HostRun RunHost(const support::XServer& x, int port, const std::vector<std::string>& steps)
{
    const fs::path root = fs::path(std::getenv("ORVIX_DATA_DIR")) / ("host" + std::to_string(port));
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    std::vector<std::string> args = {Utility::GetProgramFolder() + "/SettlekeeperHost",
                                     "--model",
                                     "QW750",
                                     "--address",
                                     "127.0.0.1",
                                     "--port",
                                     std::to_string(port)};
    for (const std::string& step : steps) {
        args.push_back("--do");
        args.push_back(step);
    }
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t host = support::Spawn(args,
                                      {x.setting(), "ORVIX_DATA_DIR=" + root.string(), "QT_QPA_PLATFORM=xcb",
                                       "XDG_RUNTIME_DIR=" + (root / "run").string(),
                                       "ASAN_OPTIONS=strict_string_checks=0:detect_leaks=1:halt_on_error=1",
                                       "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS},
                                      out[1]);
    ::close(out[1]);
    HostRun run;
    char buffer[1024];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    run.code = support::WaitForExit(host, 90s);
    return run;
}

// Commands and queries on a connection of the test's own (the simulator serves one link at a time).
std::vector<std::string> Talk(int port, const std::vector<std::string>& commands)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::vector<std::string> replies;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        for (const std::string& c : commands) {
            const std::string line = c + ";";
            if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                break;
            if (c.find('?') == std::string::npos)
                continue;
            std::string reply;
            char ch;
            while (::read(fd, &ch, 1) == 1 && ch != '\n')
                reply.push_back(ch);
            replies.push_back(reply);
        }
    ::close(fd);
    return replies;
}

std::vector<double> Numbers(const std::string& list)
{
    std::vector<double> out;
    std::stringstream in(list);
    std::string piece;
    while (std::getline(in, piece, ','))
        out.push_back(std::strtod(piece.c_str(), nullptr));
    return out;
}

} // namespace

TEST(SettlekeeperHost, ExportsWhatTheInstrumentAnswersAndImportsItBack)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    support::SimProcess sim({"--model", "QW750"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Talk(port, {":RATE 2s", ":INPut:SCALing:PT:ELEMent3 4.5", ":INPut:VOLTage:RANGe:ELEMent2 30V",
                ":HARMonics:CONFigure:ELEMent5 2", ":INPut:FILTer:CURRent:LINE:ELEMent4 800Hz"});

    const fs::path dir = fs::path(std::getenv("ORVIX_DATA_DIR")) / "onekey";
    fs::create_directories(dir);
    const std::string shots = SETTLEKEEPER_SHOTS_DIR;
    const HostRun run = RunHost(x, port,
                                {"shot:" + shots + "/onekey_dialog.png", "file:" + (dir / "cfg").string(),
                                 "click:7224", "shot:" + shots + "/onekey_progress.png", "wait:保存配置成功!",
                                 "file:" + (dir / "again.xml").string(), "click:7224", "click:7061"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("tool 终端配置 (仪器配置管理) families 8 icon 1"), std::string::npos)
        << run.output;
    std::size_t saved = 0;
    for (std::size_t at = 0;
         (at = run.output.find("box 一键导出配置提示: 保存配置成功!", at)) != std::string::npos; ++at)
        ++saved;
    EXPECT_EQ(saved, 2u) << run.output;
    EXPECT_TRUE(fs::exists(dir / "cfg.xml"));
    EXPECT_TRUE(fs::exists(dir / "again.xml"));
    EXPECT_FALSE(fs::exists(dir / "again.xml.xml"));

    // Other readers take the file: xmllint and Python's ElementTree, the pages in their order.
    const std::string file = (dir / "cfg.xml").string();
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);
    EXPECT_EQ(
        std::system(("/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1])"
                     ".getroot(); sys.exit(0 if [c.tag for c in r] == ['WirePage', 'ScalingPage', "
                     "'SyncPage', 'UpdateRatePage', 'RangePage', 'FilterPage', 'HarmicPage'] and all(len(g) "
                     "== 7 for g in r.find('RangePage')) else 1)\" '" +
                     file + "'")
                        .c_str()),
        0);

    // Each value as the simulator answers its own query.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str()));
    const pugi::xml_node root = doc.child("OneKeyCfg");
    const auto answers =
        Talk(port, {":RATE?", ":INPut:SCALing:PT:ELEMent3?", ":INPut:VOLTage:RANGe:ELEMent2?",
                    ":HARMonics:CONFigure:ELEMent5?", ":INPut:FILTer:CURRent:DIGital:ELEMent4?",
                    ":INPut:CURRent:CONFig:ELEMent1?", ":HARMonics:NORMal:ORDer?"});
    ASSERT_EQ(answers.size(), 7u);
    EXPECT_EQ(answers[0], "2S");
    EXPECT_STREQ(root.child("UpdateRatePage").attribute("updateRate").value(), "2000");
    EXPECT_DOUBLE_EQ(Numbers(root.child("ScalingPage").attribute("PTValue").value()).at(2),
                     std::strtod(answers[1].c_str(), nullptr));
    EXPECT_DOUBLE_EQ(Numbers(root.child("RangePage").attribute("VRange").value()).at(1),
                     std::strtod(answers[2].c_str(), nullptr));
    EXPECT_EQ(Numbers(root.child("HarmicPage").attribute("harmGroup").value()).at(4), std::stoi(answers[3]));
    EXPECT_DOUBLE_EQ(Numbers(root.child("FilterPage").attribute("CDigitalFilter").value()).at(3),
                     std::strtod(answers[4].c_str(), nullptr));
    EXPECT_EQ(Numbers(root.child("FilterPage").attribute("CLineFilter").value()).at(3), -1);
    EXPECT_EQ(
        std::string(
            root.child("RangePage").child("CRangeCfgS").first_child().attribute("CRangeCfgVec").value()),
        "1.00000,2.00000,5.00000,10.00000,20.00000,50.00000")
        << answers[5];
    EXPECT_EQ(answers[6], std::string(root.child("HarmicPage").attribute("minOrder").value()) + "," +
                              root.child("HarmicPage").attribute("maxOrder").value());

    // Changed from outside, then the file imported: the instrument answers the exported values again.
    Talk(port, {":RATE 100ms", ":INPut:SCALing:PT:ELEMent3 1", ":INPut:VOLTage:RANGe:ELEMent2 600V",
                ":HARMonics:CONFigure:ELEMent5 1", ":INPut:FILTer:CURRent:LINE:ELEMent4 OFF"});
    const HostRun import = RunHost(x, port, {"file:" + file, "click:7223", "click:7061"});
    ASSERT_EQ(import.code, 0) << import.output;
    EXPECT_NE(import.output.find("box 一键导入配置提示: 导入并配置终端完成!"), std::string::npos)
        << import.output;
    EXPECT_EQ(Talk(port, {":RATE?", ":INPut:SCALing:PT:ELEMent3?", ":INPut:VOLTage:RANGe:ELEMent2?",
                          ":HARMonics:CONFigure:ELEMent5?", ":INPut:FILTer:CURRent:DIGital:ELEMent4?",
                          ":INPut:CURRent:CONFig:ELEMent1?", ":HARMonics:NORMal:ORDer?"}),
              answers);
}

TEST(SettlekeeperHost, AnExportAfterAFailedImportWritesTheInstrumentNotTheFile)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    // An instrument that refuses every range setting: an import stops at its range step, before the
    // harmonic groups go out.
    support::SimProcess sim({"--model", "QW750", "--fault", "kind=refuse,target=range"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    const fs::path dir = fs::path(std::getenv("ORVIX_DATA_DIR")) / "failedimport";
    fs::create_directories(dir);

    // The instrument's own file with other harmonic groups.
    const HostRun first = RunHost(x, port, {"file:" + (dir / "mine").string(), "click:7224", "click:7061"});
    ASSERT_EQ(first.code, 0) << first.output;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((dir / "mine.xml").c_str()));
    doc.child("OneKeyCfg").child("HarmicPage").attribute("harmGroup").set_value("2,2,2,2,2,2,2");
    ASSERT_TRUE(doc.save_file((dir / "other.xml").c_str()));

    // Read (by an export), then the import that fails, then an export again.
    const HostRun run =
        RunHost(x, port,
                {"file:" + (dir / "before").string(), "click:7224", "wait:保存配置成功!",
                 "file:" + (dir / "other.xml").string(), "click:7223", "wait:设置量程配置失败!",
                 "file:" + (dir / "after").string(), "click:7224", "click:7061"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("box 异常提示: 设置量程配置失败!"), std::string::npos) << run.output;
    const auto answers = Talk(port, {":HARMonics:CONFigure:ELEMent1?"});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], "1");
    ASSERT_TRUE(doc.load_file((dir / "after.xml").c_str()));
    EXPECT_STREQ(doc.child("OneKeyCfg").child("HarmicPage").attribute("harmGroup").value(), "1,1,1,1,1,1,1");
}

TEST(SettlekeeperHost, TheScalingSyncAndRatePagesSendAChangeAtOnceAndTheNextExportWritesIt)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    support::SimProcess sim({"--model", "QW750", "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Talk(port, {":RATE 1s", ":SIMulator:HISTory:CLEar"});
    const fs::path dir = fs::path(std::getenv("ORVIX_DATA_DIR")) / "pages";
    fs::create_directories(dir);
    const std::string shots = SETTLEKEEPER_SHOTS_DIR;
    const HostRun run = RunHost(x, port,
                                {"click:7222",
                                 "page:同步源配置",
                                 "select:7133=单元2",
                                 "select:7132=I3",
                                 "select:7133=所有单元",
                                 "shot:" + shots + "/onekey_sync.png",
                                 "page:更新率配置",
                                 "select:7049=自定义",
                                 "read:7052",
                                 "read:7051",
                                 "type:7051=9",
                                 "click:7050",
                                 "type:7051=20001",
                                 "click:7050",
                                 "type:7051=300",
                                 "click:7050",
                                 "shot:" + shots + "/onekey_rate.png",
                                 "page:传感器配置",
                                 "select:7104=单元2",
                                 "click:2007",
                                 "type:7105=2.5",
                                 "click:7108",
                                 "shot:" + shots + "/onekey_scaling.png",
                                 "finish",
                                 "file:" + (dir / "edited").string(),
                                 "click:7224",
                                 "click:7061"});
    ASSERT_EQ(run.code, 0) << run.output;
    std::size_t refused = 0;
    for (std::size_t at = 0; (at = run.output.find("box 设置提示: 无效设置,请正确设置更新率(10ms~20000ms)!",
                                                   at)) != std::string::npos;
         ++at)
        ++refused;
    EXPECT_EQ(refused, 2u) << run.output;
    // The custom entry shows the rate in force (1 s) in milliseconds.
    EXPECT_NE(run.output.find("text 7052: 1000ms\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("text 7051: 1000\n"), std::string::npos) << run.output;

    // After the host, the simulator's own queries: the changes went out once each.
    const auto answers = Talk(port, {":INPut:SYNChronize:ELEMent2?", ":INPut:SYNChronize:ELEMent1?", ":RATE?",
                                     ":SIMulator:HISTory?", ":INPut:SCALing:PT:ELEMent2?"});
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_DOUBLE_EQ(std::strtod(answers[4].c_str(), nullptr), 2.5);
    EXPECT_EQ(answers[0], "I3");
    EXPECT_EQ(answers[1], "I1"); // the other elements keep theirs
    EXPECT_EQ(answers[2], "300MS");
    std::size_t rates = 0;
    for (std::size_t at = 0; (at = answers[3].find(":RATE ", at)) != std::string::npos; ++at)
        ++rates;
    EXPECT_EQ(rates, 1u) << answers[3]; // 9 and 20001 sent nothing

    // The export writes what the pages showed.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((dir / "edited.xml").c_str()));
    const pugi::xml_node root = doc.child("OneKeyCfg");
    EXPECT_STREQ(root.child("UpdateRatePage").attribute("updateRate").value(), "300");
    EXPECT_EQ(Numbers(root.child("SyncPage").attribute("syncType").value()).at(1), 5); // I3
    EXPECT_DOUBLE_EQ(Numbers(root.child("ScalingPage").attribute("PTValue").value()).at(1), 2.5);
    // The PT switch turned on the page counts for the export's common switch and its warning, as the
    // instrument now answers the switches.
    std::vector<std::string> queries;
    for (int e = 1; e <= 4; ++e)
        for (const char* kind : {"VOLTage", "CURRent"})
            queries.push_back(":INPut:SCALing:STATe:" + std::string(kind) + ":ELEMent" + std::to_string(e) +
                              "?");
    const auto states = Talk(port, queries);
    ASSERT_EQ(states.size(), 8u);
    bool common = true;
    for (const std::string& state : states)
        common = common && (state == "1" || state == "ON");
    EXPECT_EQ(root.child("ScalingPage").attribute("scalSwitchState").as_int(), common ? 1 : 0);
    for (std::size_t i = 0; i < states.size(); ++i) {
        const bool on = states[i] == "1" || states[i] == "ON";
        const std::string line = "单元" + std::to_string(i / 2 + 1) + (i % 2 ? " CT" : " PT") +
                                 "缩放开关:" + (on ? "开" : "关") + ",导入后为" + (common ? "开" : "关");
        EXPECT_EQ(run.output.find(line) != std::string::npos, on != common) << line << "\n" << run.output;
    }
}

// Counts of a text in the host's output.
std::size_t CountOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at)
        ++n;
    return n;
}

TEST(SettlekeeperHost, TheWiringPageGroupsElementsAndRefusesGroupsItCannotForm)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    // Seven elements wired 3P4W, 3P4W, 1P2W; element 7's board of a range of its own.
    support::SimProcess sim({"--model", "QW750"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Talk(port, {":INPut:CURRent:RANGe:DIRect:ELEMent7 10A", ":SIMulator:HISTory:CLEar"});
    const std::string shots = SETTLEKEEPER_SHOTS_DIR;
    const fs::path dir = fs::path(std::getenv("ORVIX_DATA_DIR")) / "wiring";
    fs::create_directories(dir);
    const HostRun run =
        RunHost(x, port,
                {"click:7222", "page:接线配置",
                 // refused, nothing sent: a group from the last element, one over
                 // unequal ranges, and the chooser left without a choice
                 "click:2007", "pick:3", "click:2006", "pick:1", "click:2001", "pick:none",
                 // 1P3W at element 1, then 3P4W at element 3
                 "click:2000", "pick:1", "click:2002", "pick:3", "shot:" + shots + "/onekey_wiring.png",
                 "finish", "file:" + (dir / "wired").string(), "click:7224", "click:7061"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "box 设置错误: 该输入单位是最后一个单元,不能选择为接线组的第一个单元！"),
              1u)
        << run.output;
    EXPECT_EQ(
        CountOf(run.output, "box 设置错误: 接线组单独设置开关为【关】时，类型不一致的板卡不能设置为接线组！"),
        1u)
        << run.output;

    const auto answers = Talk(port, {":INPut:WIRing?", ":SIMulator:HISTory?"});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], "1P3W,3P4W,1P2W,1P2W");
    EXPECT_EQ(CountOf(answers[1], ":INPut:WIRing "), 2u) << answers[1]; // the two accepted groupings only

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((dir / "wired.xml").c_str()));
    EXPECT_EQ(Numbers(doc.child("OneKeyCfg").child("WirePage").attribute("wiringVec").value()),
              (std::vector<double>{1, 1, 3, 3, 3, 0, 0}));
}

TEST(SettlekeeperHost, TheRangePageSetsRangesAndConfigurationsPerElementAndForAll)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const std::string shots = SETTLEKEEPER_SHOTS_DIR;
    const fs::path dir = fs::path(std::getenv("ORVIX_DATA_DIR")) / "ranges";
    fs::create_directories(dir);
    {
        // Seven elements, element 2 on the standard board, the others on the 50 A one.
        support::SimProcess sim({"--model", "QW750", "--cards", "50A,5A,50A,50A,50A,50A,50A"});
        ASSERT_TRUE(sim.started());
        const int port = sim.port();
        Talk(port, {":SIMulator:HISTory:CLEar"});
        const HostRun run = RunHost(x, port,
                                    {"click:7222", "page:量程配置", "select:7054=所有单元", "select:7056=30V",
                                     // element 1's current ranges without 50A
                                     "select:7062=单元1", "click:7087", "click:7099",
                                     // all elements over mixed boards: refused, nothing sent
                                     "select:7062=所有单元", "click:7082", "click:7099",
                                     "shot:" + shots + "/onekey_range.png", "finish",
                                     "file:" + (dir / "ranges").string(), "click:7224", "click:7061"});
        ASSERT_EQ(run.code, 0) << run.output;
        EXPECT_EQ(CountOf(run.output, "box 设置提示: 板卡类型不一致,无法设置所有单元!"), 1u) << run.output;
        std::vector<std::string> queries;
        for (int e = 1; e <= 7; ++e)
            queries.push_back(":INPut:VOLTage:RANGe:ELEMent" + std::to_string(e) + "?");
        queries.push_back(":INPut:CURRent:CONFig:ELEMent1?");
        queries.push_back(":SIMulator:HISTory?");
        const auto answers = Talk(port, queries);
        ASSERT_EQ(answers.size(), 9u);
        std::string configured = answers[7]; // the instrument's list is ';'-separated
        std::replace(configured.begin(), configured.end(), ';', ',');
        for (int e = 0; e < 7; ++e)
            EXPECT_DOUBLE_EQ(std::strtod(answers[static_cast<std::size_t>(e)].c_str(), nullptr), 30.0) << e;
        EXPECT_EQ(Numbers(configured), (std::vector<double>{1, 2, 5, 10, 20})) << answers[7];
        EXPECT_EQ(CountOf(answers[8], ":INPut:CURRent:CONFig"), 1u) << answers[8];

        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((dir / "ranges.xml").c_str()));
        const pugi::xml_node page = doc.child("OneKeyCfg").child("RangePage");
        EXPECT_EQ(Numbers(page.attribute("VRange").value()), std::vector<double>(7, 30.0));
        EXPECT_EQ(Numbers(page.child("CRangeCfgS").first_child().attribute("CRangeCfgVec").value()),
                  Numbers(configured));
    }
}

TEST(SettlekeeperHost, TheFilterPageSetsTheDigitalFilterAndFrequencyFiltersAndRefusesOtherTexts)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    support::SimProcess sim({"--model", "QW750", "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Talk(port, {":SIMulator:HISTory:CLEar"});
    const std::string shots = SETTLEKEEPER_SHOTS_DIR;
    const fs::path dir = fs::path(std::getenv("ORVIX_DATA_DIR")) / "filters";
    fs::create_directories(dir);
    const HostRun run = RunHost(x, port,
                                {"click:7222", "page:滤波器配置",
                                 // element 1's voltage digital filter: chosen (at the edit's 100 Hz),
                                 // then at 2000 Hz
                                 "select:7119=100Hz-100kHz", "type:2002=2000", "click:2006",
                                 // refused, nothing sent: a point, and a frequency below the filter's
                                 "type:2002=2.5", "click:2006", "type:2002=50", "click:2006",
                                 // the current frequency filter of all elements
                                 "select:7120=所有单元", "select:7127=500Hz", "select:7118=所有单元",
                                 "select:7118=单元1", "shot:" + shots + "/onekey_filter.png", "finish",
                                 "file:" + (dir / "filtered").string(), "click:7224", "click:7061"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "box 设置提示: 无效设置!"), 2u) << run.output;

    std::vector<std::string> queries = {":INPut:FILTer:VOLTage:DIGital:ELEMent1?",
                                        ":INPut:FILTer:VOLTage:LINE:ELEMent1?", ":SIMulator:HISTory?"};
    for (int e = 1; e <= 4; ++e)
        queries.push_back(":INPut:FILTer:CURRent:FREQuency:ELEMent" + std::to_string(e) + "?");
    const auto answers = Talk(port, queries);
    ASSERT_EQ(answers.size(), 7u);
    EXPECT_DOUBLE_EQ(std::strtod(answers[0].c_str(), nullptr), 2000.0);
    EXPECT_EQ(CountOf(answers[2], ":INPut:FILTer:VOLTage:LINE:ELEMent1 "), 2u) << answers[2];
    for (int e = 3; e < 7; ++e)
        EXPECT_EQ(answers[static_cast<std::size_t>(e)], "500HZ") << e;

    // The export writes what the page showed: the digital filter in hertz, each element's frequency filter.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((dir / "filtered.xml").c_str()));
    const pugi::xml_node page = doc.child("OneKeyCfg").child("FilterPage");
    EXPECT_EQ(Numbers(page.attribute("VLineFilter").value()).at(0), -1);
    EXPECT_DOUBLE_EQ(Numbers(page.attribute("VDigitalFilter").value()).at(0),
                     std::strtod(answers[0].c_str(), nullptr));
    const std::vector<double> freq = Numbers(page.attribute("CFreqFilter").value());
    ASSERT_EQ(freq.size(), 7u);
    EXPECT_EQ(std::vector<double>(freq.begin(), freq.begin() + 4), std::vector<double>(4, 2.0)); // 500Hz
}

TEST(SettlekeeperHost, TheHarmonicPageSetsOrdersSourcesAndGroupsAndRefusesOrdersOutOfRange)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    support::SimProcess sim({"--model", "QW750", "--cards", "50A,5A,50A,50A,5A,50A,50A"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Talk(port, {":SIMulator:HISTory:CLEar"});
    const std::string shots = SETTLEKEEPER_SHOTS_DIR;
    const fs::path dir = fs::path(std::getenv("ORVIX_DATA_DIR")) / "harmonics";
    fs::create_directories(dir);
    const HostRun run =
        RunHost(x, port,
                {"click:7222", "page:谐波配置",
                 // refused, nothing sent
                 "type:7135=0", "click:7140", "type:7135=501", "click:7140", "type:7135=12.5", "click:7140",
                 // the highest normal order, the formula and the correction, PLL2's source
                 "type:7135=500", "click:7140", "select:7136=1/基波", "check:7224", "select:7146=I3",
                 // every element to PLL2, then element 3 alone to PLL1
                 "select:7153=所有单元", "select:7154=PLL2", "select:7153=单元3", "select:7154=PLL1",
                 "shot:" + shots + "/onekey_harmonic.png", "finish", "file:" + (dir / "harmonics").string(),
                 "click:7224", "click:7061"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "box 异常提示: 谐波次数最大下标范围为1-500次!"), 2u) << run.output;
    EXPECT_EQ(CountOf(run.output, "box 设置提示: 无效设置!"), 1u) << run.output;

    std::vector<std::string> queries = {":HARMonics:NORMal:ORDer?", ":HARMonics2:PLLSource?",
                                        ":HARMonics:HRMFre:STATe?", ":SIMulator:HISTory?"};
    for (int e = 1; e <= 7; ++e)
        queries.push_back(":HARMonics:CONFigure:ELEMent" + std::to_string(e) + "?");
    const auto answers = Talk(port, queries);
    ASSERT_EQ(answers.size(), 11u);
    EXPECT_EQ(answers[0], "1,500");
    EXPECT_EQ(answers[1], "I3");
    EXPECT_EQ(CountOf(answers[3], ":HARMonics:NORMal:ORDer "), 1u)
        << answers[3]; // 0, 501 and 12.5 sent nothing
    std::vector<std::string> groups(answers.begin() + 4, answers.end());
    EXPECT_EQ(groups, (std::vector<std::string>{"2", "2", "1", "2", "2", "2", "2"}));

    // The export writes what the page showed, each element's group too.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((dir / "harmonics.xml").c_str()));
    const pugi::xml_node page = doc.child("OneKeyCfg").child("HarmicPage");
    EXPECT_STREQ(page.attribute("maxOrder").value(), "500");
    EXPECT_STREQ(page.attribute("thdTypeExpress").value(), "1");
    EXPECT_STREQ(page.attribute("baseWaveSwitchState").value(), "1") << answers[2];
    EXPECT_STREQ(page.attribute("PLL2Source").value(), "5");
    EXPECT_EQ(Numbers(page.attribute("harmGroup").value()), (std::vector<double>{2, 2, 1, 2, 2, 2, 2}));
}

TEST(SettlekeeperHost, OnFourElementsOfMixedCardsTheWiringPageCutsAGroupAndRefusesUnequalRanges)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    // Elements 1 to 3 wired 3P4W on standard boards, element 4 single on a 50 A board at a range of its own.
    support::SimProcess sim({"--model", "QW750", "--elements", "4", "--cards", "5A,5A,5A,50A"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Talk(port, {":INPut:CURRent:RANGe:DIRect:ELEMent4 10A", ":SIMulator:HISTory:CLEar"});
    const fs::path dir = fs::path(std::getenv("ORVIX_DATA_DIR")) / "wiring4";
    fs::create_directories(dir);
    const HostRun run = RunHost(x, port,
                                {"click:7222", "page:接线配置",
                                 // 1P3W over elements 3 and 4: their ranges differ, refused
                                 "click:2002", "pick:1",
                                 // 1P3W at element 2 of the 3P4W group: element 1 stands alone
                                 "click:2001", "pick:1", "finish", "file:" + (dir / "wired").string(),
                                 "click:7224", "click:7061"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(
        CountOf(run.output, "box 设置错误: 接线组单独设置开关为【关】时，类型不一致的板卡不能设置为接线组！"),
        1u)
        << run.output;
    const auto answers = Talk(port, {":INPut:WIRing?", ":SIMulator:HISTory?"});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], "1P2W,1P3W,1P2W");
    EXPECT_EQ(CountOf(answers[1], ":INPut:WIRing "), 1u) << answers[1];
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((dir / "wired.xml").c_str()));
    // One code for each of the instrument's four elements, as a read stores them, so that the file goes back.
    const pugi::xml_node page = doc.child("OneKeyCfg").child("WirePage");
    EXPECT_EQ(Numbers(page.attribute("wiringVec").value()), (std::vector<double>{0, 1, 1, 0}));
    Talk(port, {":INPut:WIRing 3P4W,1P2W"});
    const HostRun import =
        RunHost(x, port, {"file:" + (dir / "wired.xml").string(), "click:7223", "click:7061"});
    ASSERT_EQ(import.code, 0) << import.output;
    EXPECT_EQ(Talk(port, {":INPut:WIRing?"}), std::vector<std::string>{"1P2W,1P3W,1P2W"}) << import.output;
}

TEST(SettlekeeperHost, ACurrentRangeForAllElementsSkipsTheElementsWhoseTableLacksItsRow)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    // Element 1 measures on its sensor (eight ranges), the others directly on 50 A boards (six); their
    // ranges differ, so the list keeps element 1's sensor ranges under "所有单元".
    support::SimProcess sim({"--model", "QW750", "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Talk(port, {":INPut:CURRent:EXTSensor:ELEMent1 ON", ":SIMulator:HISTory:CLEar"});
    const HostRun run = RunHost(x, port,
                                {"click:7222", "page:量程配置", "select:7055=所有单元", "select:7057=10V",
                                 "wait:单元2,单元3,单元4没有该量程,未设置!", "finish", "click:7061"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "box 异常提示: 单元2,单元3,单元4没有该量程,未设置!"), 1u) << run.output;
    const auto answers =
        Talk(port, {":INPut:CURRent:RANGe:EXTSensor:ELEMent1?", ":INPut:CURRent:RANGe:DIRect:ELEMent2?",
                    ":INPut:CURRent:RANGe:DIRect:ELEMent4?", ":SIMulator:HISTory?"});
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_DOUBLE_EQ(std::strtod(answers[0].c_str(), nullptr), 10.0);
    // The skipped elements keep their 5 A and heard no range.
    EXPECT_DOUBLE_EQ(std::strtod(answers[1].c_str(), nullptr), 5.0);
    EXPECT_DOUBLE_EQ(std::strtod(answers[2].c_str(), nullptr), 5.0);
    EXPECT_EQ(CountOf(answers[3], ":INPUT:CURRENT:RANGE:ELEMent"), 1u) << answers[3]; // element 1's only
}

// The headers of the commands in a history that set something (every query ends in '?').
std::vector<std::string> SetsIn(const std::string& history)
{
    std::vector<std::string> sets;
    std::stringstream in(history);
    std::string header;
    while (in >> header)
        if (header.find('?') == std::string::npos)
            sets.push_back(header);
    return sets;
}

// Every input the pages refuse: what is typed or chosen, the box it shows, and nothing sent to the
// instrument, by the simulator's history of that row alone (cleared before it, read after it on the tool's
// own link).
TEST(SettlekeeperHost, EveryRefusedInputShowsItsTextAndSendsNothing)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    // Element 2 on the standard board, the others on the 50 A one; elements 1 and 2 at different ranges,
    // element 1's PT factor switched on and its voltage line filter the digital one.
    support::SimProcess sim({"--model", "QW750", "--cards", "50A,5A,50A,50A,50A,50A,50A"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Talk(port, {":INPut:CURRent:RANGe:DIRect:ELEMent1 10A", ":INPut:CURRent:RANGe:DIRect:ELEMent2 1A",
                ":INPUT:SCALing:STATe:VOLTage:ELEMENT1 ON", ":INPut:FILTer:VOLTage:LINE:ELEMent1 800Hz"});
    struct Refusal {
        const char* what;
        std::vector<std::string> steps;
        const char* box;
    };
    const char* const rate = "设置提示: 无效设置,请正确设置更新率(10ms~20000ms)!";
    const char* const order = "异常提示: 谐波次数最大下标范围为1-500次!";
    const std::vector<Refusal> refusals = {
        {"a group starting at the last element",
         {"page:接线配置", "click:2007", "pick:3"},
         "设置错误: 该输入单位是最后一个单元,不能选择为接线组的第一个单元！"},
        {"a group over unequal ranges with the independent switch off",
         {"click:2000", "pick:1"},
         "设置错误: 接线组单独设置开关为【关】时，类型不一致的板卡不能设置为接线组！"},
        {"a PT factor with two points",
         {"page:传感器配置", "paste:7105=1.2.5", "click:7108"},
         "设置提示: 无效设置!"},
        {"a sensor ratio with a sign", {"paste:7112=-5", "click:7113"}, "设置提示: 无效设置!"},
        {"the custom rate 9", {"page:更新率配置", "select:7049=自定义", "type:7051=9", "click:7050"}, rate},
        {"the custom rate 20001", {"type:7051=20001", "click:7050"}, rate},
        {"the custom rate 12.5", {"type:7051=12.5", "click:7050"}, rate},
        {"the current configuration for all elements over mixed boards",
         {"page:量程配置", "select:7062=所有单元", "click:7082", "click:7099"},
         "设置提示: 板卡类型不一致,无法设置所有单元!"},
        {"a digital filter frequency with a point",
         {"page:滤波器配置", "type:2002=2.5", "click:2006"},
         "设置提示: 无效设置!"},
        {"a digital filter frequency below the filter's",
         {"type:2002=50", "click:2006"},
         "设置提示: 无效设置!"},
        {"a digital filter frequency carrying a second command",
         {"paste:2002=2000;*RST", "click:2006"},
         "设置提示: 无效设置!"},
        {"the highest order 0", {"page:谐波配置", "type:7135=0", "click:7140"}, order},
        {"the highest order 501", {"type:7135=501", "click:7140"}, order},
        {"an empty highest order", {"type:7135=", "click:7140"}, order},
        {"the highest order 12.5", {"type:7135=12.5", "click:7140"}, "设置提示: 无效设置!"},
    };
    const std::string clear = "raw::SIMulator:HISTory:CLEar";
    std::vector<std::string> steps = {"click:7222"};
    for (const Refusal& r : refusals) {
        steps.push_back(clear);
        steps.insert(steps.end(), r.steps.begin(), r.steps.end());
        steps.push_back("raw::SIMulator:HISTory?");
    }
    // The history sees what a page sends on that link: an accepted rate is in it.
    steps.insert(steps.end(), {clear, "page:更新率配置", "type:7051=300", "click:7050",
                               "raw::SIMulator:HISTory?", "finish", "click:7061"});
    const HostRun run = RunHost(x, port, steps);
    ASSERT_EQ(run.code, 0) << run.output;

    // The output from each clearing to the next: the row's boxes and its history.
    std::vector<std::string> rows;
    const std::string mark = "raw :SIMulator:HISTory:CLEar";
    for (std::size_t at = run.output.find(mark); at != std::string::npos;) {
        const std::size_t next = run.output.find(mark, at + mark.size());
        rows.push_back(run.output.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    ASSERT_EQ(rows.size(), refusals.size() + 1) << run.output;
    auto history = [](const std::string& row) {
        const std::string query = "raw :SIMulator:HISTory? -> ";
        const std::size_t at = row.find(query);
        if (at == std::string::npos)
            return std::string("(none)");
        const std::size_t start = at + query.size();
        const std::string line = row.substr(start, row.find('\n', start) - start);
        return line.substr(0, line.rfind(" (")); // the result code after it
    };
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        const Refusal& r = refusals[i];
        EXPECT_EQ(CountOf(rows[i], "box "), 1u) << r.what << "\n" << rows[i];
        EXPECT_EQ(CountOf(rows[i], std::string("box ") + r.box + "\n"), 1u) << r.what << "\n" << rows[i];
        EXPECT_NE(history(rows[i]), "(none)") << r.what;
        EXPECT_EQ(SetsIn(history(rows[i])), std::vector<std::string>{}) << r.what << "\n" << history(rows[i]);
    }
    EXPECT_EQ(SetsIn(history(rows.back())), std::vector<std::string>{":RATE"}) << rows.back();
    EXPECT_EQ(Talk(port, {":RATE?"}), std::vector<std::string>{"300MS"});
}

// A source or a sensor switch chosen for all elements reaches the export for every element, also where the
// range page shows nothing (mixed boards).
TEST(SettlekeeperHost, ASettingForAllElementsReachesTheExportOfEachElement)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    support::SimProcess sim({"--model", "QW750", "--cards", "50A,5A,50A,50A,50A,50A,50A"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    const fs::path dir = fs::path(std::getenv("ORVIX_DATA_DIR")) / "forall";
    fs::create_directories(dir);
    const HostRun run = RunHost(x, port,
                                {"click:7222", "page:同步源配置", "select:7133=所有单元", "select:7132=NONE",
                                 "page:量程配置", "select:7055=所有单元", "click:7059", "finish",
                                 "file:" + (dir / "all").string(), "click:7224", "click:7061"});
    ASSERT_EQ(run.code, 0) << run.output;
    std::vector<std::string> queries;
    for (int e = 1; e <= 7; ++e)
        queries.push_back(":INPut:SYNChronize:ELEMent" + std::to_string(e) + "?");
    for (int e = 1; e <= 7; ++e)
        queries.push_back(":INPut:CURRent:EXTSensor:ELEMent" + std::to_string(e) + "?");
    const auto answers = Talk(port, queries);
    ASSERT_EQ(answers.size(), 14u);
    EXPECT_EQ(std::vector<std::string>(answers.begin(), answers.begin() + 7),
              std::vector<std::string>(7, "NONE"));
    EXPECT_EQ(std::vector<std::string>(answers.begin() + 7, answers.end()), std::vector<std::string>(7, "1"));

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((dir / "all.xml").c_str()));
    const pugi::xml_node root = doc.child("OneKeyCfg");
    EXPECT_EQ(Numbers(root.child("SyncPage").attribute("syncType").value()),
              std::vector<double>(7, 15)); // NONE
    EXPECT_EQ(Numbers(root.child("RangePage").attribute("ExtSwitchState").value()),
              std::vector<double>(7, 1));
}

// Each run of the sheet reads the instrument afresh: a rate changed between two runs shows in the second.
TEST(SettlekeeperHost, ASecondRunOfTheSheetShowsTheInstrumentAsItIsThen)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    support::SimProcess sim({"--model", "QW750", "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Talk(port, {":RATE 500ms"});
    const HostRun run = RunHost(x, port,
                                {"click:7222", "page:更新率配置", "read:7052", "finish", "raw::RATE 2s",
                                 "click:7222", "page:更新率配置", "read:7052", "finish", "click:7061"});
    ASSERT_EQ(run.code, 0) << run.output;
    const std::size_t first = run.output.find("text 7052: 500ms\n");
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("text 7052: 2s\n", first), std::string::npos) << run.output;
}

// "所有单元" over elements that differ shows no common value: no selection and an empty setting in force
// (the filter page's edit back at 100), while a side whose elements agree is still shown; over elements
// that agree it shows their value.
TEST(SettlekeeperHost, AllElementsShowACommonValueOnlyWhereTheElementsAgree)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    support::SimProcess sim({"--model", "QW750", "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    // Element 3 differs from the others in its voltage range, source and harmonic group, element 2 in its
    // voltage line filter; the current line filters and the frequency filters agree.
    Talk(port, {":INPut:VOLTage:RANGe:ELEMent3 300V", ":INPut:SYNChronize:ELEMent3 U1",
                ":HARMonics:CONFigure:ELEMent3 2", ":INPut:FILTer:VOLTage:LINE:ELEMent2 800Hz",
                ":INPut:FILTer:CURRent:LINE:ALL 1MHz", ":INPut:FILTer:VOLTage:FREQuency:ALL 1kHz"});
    const HostRun run = RunHost(x, port,
                                {"click:7222",
                                 "page:同步源配置",
                                 "select:7133=所有单元",
                                 "read:7132",
                                 "read:7131",
                                 "page:量程配置",
                                 "select:7054=所有单元",
                                 "read:7056",
                                 "read:7096",
                                 "page:滤波器配置",
                                 "select:7118=所有单元",
                                 "read:7119",
                                 "read:7115",
                                 "read:2002",
                                 "read:7125",
                                 "read:7124",
                                 "select:7120=所有单元",
                                 "read:7122",
                                 "read:7116",
                                 "page:谐波配置",
                                 "select:7153=所有单元",
                                 "read:7154",
                                 "finish",
                                 "click:7061"});
    ASSERT_EQ(run.code, 0) << run.output;
    for (const char* shown : {"text 7132: \n", "text 7131: \n", "text 7056: \n", "text 7096: \n",
                              "text 7119: \n", "text 7115: \n", "text 2002: 100\n", "text 7125: 1MHz\n",
                              "text 7124: 1MHz\n", "text 7122: 1kHz\n", "text 7116: 1kHz\n", "text 7154: \n"})
        EXPECT_NE(run.output.find(shown), std::string::npos) << shown << run.output;
}

// The file keeps one scaling switch for all elements, on only when every element's PT and CT switch was.
// The export names each switch that an import will set otherwise; the import sets the common switch on
// every element and names what it changed on the instrument, whatever the set-up saved had: it cannot
// tell a switch the file lost (element 2's, exported on, found off and left off) from one it kept.
TEST(SettlekeeperHost, TheCommonScalingSwitchIsNamedAtExportAndItsChangesAtImport)
{
    struct Case {
        const char* name;
        std::vector<std::string> saved; // the instrument's set-up, exported
        std::vector<std::string> later; // changed from outside before the import
    };
    const Case cases[] = {
        {"mixed",
         {":INPut:SCALing:STATe:ALL OFF", ":INPut:SCALing:STATe:VOLTage:ELEMent2 ON",
          ":INPut:SCALing:STATe:CURRent:ELEMent5 ON"},
         {}},
        {"lostunseen",
         {":INPut:SCALing:STATe:ALL OFF", ":INPut:SCALing:STATe:VOLTage:ELEMent2 ON"},
         {":INPut:SCALing:STATe:ALL OFF"}},
        {"offsaved", {":INPut:SCALing:STATe:ALL OFF"}, {":INPut:SCALing:STATe:VOLTage:ELEMent3 ON"}},
        {"allon", {":INPut:SCALing:STATe:ALL ON"}, {":INPut:SCALing:STATe:VOLTage:ELEMent2 OFF"}},
    };
    const auto has = [](const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    };
    const auto onOff = [](bool on) { return std::string(on ? "开" : "关"); };
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::SimProcess sim({"--model", "QW750"});
        ASSERT_TRUE(sim.started());
        const int port = sim.port();
        // Every element's two switches as the instrument answers them, "PT1" .. "CT7" to on or off.
        const auto switches = [port] {
            std::vector<std::string> queries;
            for (int e = 1; e <= 7; ++e)
                for (const char* kind : {"VOLTage", "CURRent"})
                    queries.push_back(":INPut:SCALing:STATe:" + std::string(kind) + ":ELEMent" +
                                      std::to_string(e) + "?");
            const auto answers = Talk(port, queries);
            std::map<std::string, bool> out;
            for (std::size_t i = 0; i < answers.size(); ++i)
                out[(i % 2 ? "CT" : "PT") + std::to_string(i / 2 + 1)] =
                    answers[i] == "1" || answers[i] == "ON";
            return out;
        };
        // "PT2" as the tool names it: "单元2 PT缩放开关".
        const auto name = [](const std::string& which) {
            return "单元" + which.substr(2) + " " + which.substr(0, 2) + "缩放开关";
        };
        Talk(port, c.saved);
        const std::map<std::string, bool> saved = switches();
        ASSERT_EQ(saved.size(), 14u);
        bool common = true;
        for (const auto& [which, on] : saved)
            common = common && on;

        const fs::path dir = fs::path(std::getenv("ORVIX_DATA_DIR")) / ("switches-" + std::string(c.name));
        fs::create_directories(dir);
        const HostRun save = RunHost(x, port, {"file:" + (dir / "cfg").string(), "click:7224", "click:7061"});
        ASSERT_EQ(save.code, 0) << save.output;
        ASSERT_TRUE(has(save.output, "box 一键导出配置提示: 保存配置成功!")) << save.output;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((dir / "cfg.xml").c_str()));
        EXPECT_EQ(doc.child("OneKeyCfg").child("ScalingPage").attribute("scalSwitchState").as_int(),
                  common ? 1 : 0);
        // The export names each switch of the set-up that will come back as the common one is, and only
        // those.
        bool differ = false;
        for (const auto& [which, on] : saved) {
            const std::string line = name(which) + ":" + onOff(on) + ",导入后为" + onOff(common);
            EXPECT_EQ(has(save.output, line), on != common) << line << "\n" << save.output;
            differ = differ || on != common;
        }
        EXPECT_EQ(has(save.output, "配置文件只能保存一个共同的缩放开关(" + onOff(common) + ")"), differ)
            << save.output;

        Talk(port, c.later);
        const std::map<std::string, bool> before = switches();
        const HostRun load =
            RunHost(x, port, {"file:" + (dir / "cfg.xml").string(), "click:7223", "click:7061"});
        ASSERT_EQ(load.code, 0) << load.output;
        EXPECT_TRUE(has(load.output, "box 一键导入配置提示: 导入并配置终端完成!")) << load.output;
        // Every switch came back as the common one, and the import names each one it changed on the
        // instrument, as a change of the instrument and never as a loss of the set-up saved.
        const std::map<std::string, bool> after = switches();
        bool changed = false;
        for (const auto& [which, on] : after) {
            EXPECT_EQ(on, common) << which;
            const std::string line = name(which) + ":原为" + onOff(before.at(which)) + ",现为" + onOff(on);
            EXPECT_EQ(has(load.output, line), before.at(which) != on) << line << "\n" << load.output;
            changed = changed || before.at(which) != on;
        }
        EXPECT_FALSE(has(load.output, "未能按原样恢复")) << load.output;
        // What the import set is said unless the file had every switch on and nothing changed.
        EXPECT_EQ(has(load.output, "已将各单元的PT和CT缩放开关设为" + onOff(common)), !common || changed)
            << load.output;
        EXPECT_EQ(has(load.output, "终端上以下缩放开关已改变:"), changed) << load.output;
        EXPECT_EQ(has(load.output, "终端上的缩放开关没有改变"), !common && !changed) << load.output;
    }
}

// A file dialog that opens before the host was given its answer fails the run with the dialog's title:
// the import asks at once, a second export (the set-up read by the first) too.
TEST(SettlekeeperHost, AFileDialogWithoutAnAnswerFailsTheRunWithItsTitle)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    support::SimProcess sim({"--model", "QW750"});
    ASSERT_TRUE(sim.started());
    const std::string dir = (fs::path(std::getenv("ORVIX_DATA_DIR")) / "").string();
    const struct {
        std::vector<std::string> steps;
        const char* title;
    } cases[] = {
        {{"click:7223", "file:" + dir + "late.xml", "click:7061"}, "打开"},
        {{"file:" + dir + "first", "click:7224", "wait:保存配置成功!", "click:7224", "file:" + dir + "late",
          "click:7061"},
         "另存为"},
    };
    for (const auto& c : cases) {
        const HostRun run = RunHost(x, sim.port(), c.steps);
        EXPECT_NE(run.code, 0) << run.output;
        EXPECT_NE(run.output.find("file dialog " + std::string(c.title) + " not answered"), std::string::npos)
            << run.output;
    }
}

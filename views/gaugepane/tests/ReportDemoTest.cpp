// The standby-power report as a person makes it: LiveViewDemo runs the standby test on a simulated QW46
// playing sim/scenarios/standby.json (direct method), 报表 opens 报表配置, the cover is typed into the
// cover dialog, items are unticked (screenshots/standby-report-dialog.png), 预览报表 shows the document
// (screenshots/standby-report-preview.png), 导出报表 saves it. python-docx reads the saved document back:
// its bookmarks equal the panel's tables and report_reference.py's values computed from the scenario file;
// without the template in the data folder the document is written as tables of the ticked rows.
// LibreOffice reads the document too.
#include "views/gaugepane/tests/ReportDocument.h"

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

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::map<std::string, std::string> NameValues(const std::string& text, const std::string& prefix)
{
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) {
            const size_t eq = line.find('=');
            out[line.substr(prefix.size(), eq - prefix.size())] = line.substr(eq + 1);
        }
    return out;
}

struct ReportRun {
    support::DemoRun demo;
    fs::path root;
    fs::path document;
};

// The standby test (欧洲, 20 s + 40 s, direct, 关机模式, 0.5 A, 1.25 W), then the report steps.
ReportRun StandbyThenReport(const std::string& name, bool withTemplate,
                            const std::vector<std::string>& reportSteps)
{
    support::XServer x;
    EXPECT_FALSE(x.display().empty());
    support::SimProcess sim({"--model", "QW46", "--scenario", GAUGEPANE_SCENARIO});
    EXPECT_TRUE(sim.started());
    ReportRun run;
    run.root = support::DataRoot(name);
    fs::remove_all(run.root);
    fs::create_directories(run.root);
    fs::copy(Utility::GetProgramFolder() + "/Config", run.root / "Config",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    if (!withTemplate)
        fs::remove(run.root / "Config/Gaugepane/IEC62301 Dossier.dotx");
    // The cover dialog keeps its values in a registry of the run's own.
    ::setenv("XDG_CONFIG_HOME", (run.root / "xdg").c_str(), 1);
    run.document = run.root / "out" / "r.docx";
    fs::create_directories(run.document.parent_path());
    std::vector<std::string> args = {
        "--model",  "QW46",      "--address", "127.0.0.1",        "--port", std::to_string(sim.port()),
        "--plugin", "Gaugepane", "--view",    "待机功耗测试视图", "--save", run.document.string()};
    for (const char* step : {"command:6001", "select:5023=欧洲", "select:5024=关机模式", "text:5019=0.5",
                             "text:5020=1.25", "text:5135=0", "text:5137=20", "text:5139=0", "text:5140=40",
                             "click:5114", "command:6002", "wait:20000"}) {
        args.push_back("--do");
        args.push_back(step);
    }
    // 报表 is usable once the power test has ended by itself: pressing it waits for the end.
    args.push_back("--press");
    args.push_back("报表");
    for (const std::string& step : reportSteps) {
        args.push_back("--do");
        args.push_back(step);
    }
    for (const char* tail : {"--seconds", "1", "--dump", "5161", "--dump", "5162"})
        args.push_back(tail);
    run.demo = support::RunLiveViewDemo(x, run.root, args, {}, 280s);
    std::printf("%s", run.demo.out.c_str());
    return run;
}

// LibreOffice headless, on a profile of its own, turns the document into text: the text, empty on failure.
std::string AsText(const fs::path& document)
{
    const fs::path folder = document.parent_path() / "text";
    fs::create_directories(folder);
    const std::string command = "soffice -env:UserInstallation=file://" + (folder / "profile").string() +
                                " --headless --convert-to txt:Text --outdir '" + folder.string() + "' '" +
                                document.string() + "' >/dev/null 2>&1; echo $?";
    if (support::CommandOutput(command) != "0\n")
        return {};
    std::ifstream in(folder / (document.stem().string() + ".txt"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::vector<std::pair<std::string, std::string>> kCover = {
    {"5003", "标准实验室"}, {"5005", "三号厅"},  {"5026", "张三 李四"}, {"5029", "QW46"},
    {"5006", "350.5"},      {"5009", "23"},      {"5012", "0.15"},      {"5015", "电饭煲"},
    {"5014", "SN-0042"},    {"5016", "某电器厂"}};

} // namespace

TEST(GaugepaneReportDemo, TheExportedReportCarriesTheTestByTheTemplatesBookmarks)
{
    const fs::path shot = support::ScreenshotFolder() / "standby-report-preview.png";
    const fs::path dialogShot = support::ScreenshotFolder() / "standby-report-dialog.png";
    fs::remove(shot);
    fs::remove(dialogShot);
    std::vector<std::string> steps;
    for (const auto& [id, text] : kCover)
        steps.push_back("text:" + id + "=" + text);
    for (const char* step : {"click:6010", "click:6020", "click:6030"})
        steps.push_back(step);
    steps.push_back("shot:" + dialogShot.string());
    for (const char* step : {"click:5120", "wait:1500"})
        steps.push_back(step);
    steps.push_back("shot:" + shot.string());
    for (const char* step : {"close", "click:5122", "click:1"})
        steps.push_back(step);
    const ReportRun run = StandbyThenReport("report-template", true, steps);
    ASSERT_EQ(run.demo.code, 0);
    EXPECT_TRUE(run.demo.Says("box 保存提示: 报表已成功保存!"));
    EXPECT_EQ(run.demo.out.find("缺失部分安装文件"), std::string::npos);
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_TRUE(fs::exists(dialogShot));

    const std::map<std::string, std::string> marks = gaugepane_tests::ReadReport(run.document).bookmarks;
    // From the scenario file alone.
    std::map<std::string, std::string> expected =
        NameValues(support::CommandOutput("/usr/bin/python3 " GAUGEPANE_REPORT_REFERENCE
                                          " " GAUGEPANE_SCENARIO " 230 50 0.5 1.25 关机模式 40"),
                   "");
    ASSERT_EQ(expected.size(), 35u);
    for (const char* unticked : {"stableCFLowerValue", "powerResultStr", "vaValue"})
        expected[unticked] = "";
    for (const auto& [name, text] : expected) {
        ASSERT_TRUE(marks.count(name)) << name;
        EXPECT_EQ(marks.at(name), text) << name;
    }
    // As the panel shows them.
    const auto stability = support::DumpRows(run.demo.out, "5161");
    const auto power = support::DumpRows(run.demo.out, "5162");
    ASSERT_EQ(stability.size(), 5u);
    ASSERT_EQ(power.size(), 10u);
    const struct {
        const char* bookmark;
        const std::vector<QStringList>& table;
        int row, column;
    } shown[] = {
        {"stableCFValue", stability, 1, 1},   {"stableCFResultStr", stability, 1, 6},
        {"stableVTHCValue", stability, 2, 1}, {"stableVTHCResultStr", stability, 2, 6},
        {"stableVoltage", stability, 3, 1},   {"stableVResultStr", stability, 3, 6},
        {"stableFreq", stability, 4, 1},      {"stableFreqResultStr", stability, 4, 6},
        {"powerLastValue", power, 1, 1},      {"powerMinValue", power, 1, 2},
        {"powerMaxValue", power, 1, 3},       {"vcfLastValue", power, 2, 1},
        {"vcfMinValue", power, 2, 2},         {"vcfMaxValue", power, 2, 3},
        {"vcfResultStr", power, 2, 6},        {"rpfPowerLastValue", power, 3, 1},
        {"vrmsValue", power, 5, 1},           {"applyFerq", power, 6, 1},
        {"armsValue", power, 7, 1},           {"avgPowerValue", power, 9, 1},
    };
    for (const auto& s : shown)
        EXPECT_EQ(QString::fromStdString(marks.at(s.bookmark)), s.table[s.row][s.column]) << s.bookmark;
    // The cover as typed, its numbers "%.5f".
    const std::map<std::string, std::string> cover = {{"labName", "标准实验室"},
                                                      {"labPosition", "三号厅"},
                                                      {"person", "张三 李四"},
                                                      {"devName", "QW46"},
                                                      {"lightSensor", "350.50000"},
                                                      {"temperature", "23.00000"},
                                                      {"airSpeed", "0.15000"},
                                                      {"mdevName", "电饭煲"},
                                                      {"mdevSerialNumber", "SN-0042"},
                                                      {"mdevManufacturer", "某电器厂"},
                                                      {"reportTitle", "IEC62301 待机功耗测试报告"}};
    for (const auto& [name, text] : cover)
        EXPECT_EQ(marks.at(name), text) << name;

    const std::string text = AsText(run.document);
    EXPECT_NE(text.find("IEC62301 待机功耗测试报告"), std::string::npos) << text;
    EXPECT_NE(text.find("0.8000000"), std::string::npos);
}

// Without the template: the box, then tables; "全选" of the monitoring data unticked with U and the result
// ticked again puts those two rows into the instrument table; the ticks are kept in DossierCfg.ini.
TEST(GaugepaneReportDemo, WithoutTheTemplateTheReportIsTablesOfTheTickedRows)
{
    const ReportRun run =
        StandbyThenReport("report-tables", false,
                          {"click:5089", "click:6027", "click:6031", "click:6010", "click:5122", "click:1"});
    ASSERT_EQ(run.demo.code, 0);
    EXPECT_TRUE(run.demo.Says("box 提示: 缺失部分安装文件,生成报表格式将变得异常"));
    EXPECT_TRUE(run.demo.Says("box 保存提示: 报表已成功保存!"));

    const std::map<std::string, std::string> expected =
        NameValues(support::CommandOutput("/usr/bin/python3 " GAUGEPANE_REPORT_REFERENCE
                                          " " GAUGEPANE_SCENARIO " 230 50 0.5 1.25 关机模式 40"),
                   "");
    const auto tables = gaugepane_tests::ReadReport(run.document).tables;
    ASSERT_EQ(tables.size(), 4u);
    EXPECT_EQ(tables[1],
              (std::vector<std::string>{"项目|数据", "额定电压(V)|230", "额定频率(Hz)|50",
                                        "额定电流(A)|" + expected.at("rated_current"),
                                        "额定功率(W)|" + expected.at("rated_power"), "测试模式|关机模式"}));
    ASSERT_EQ(tables[2].size(), 12u); // the header and eleven of the twelve
    for (const std::string& row : tables[2])
        EXPECT_EQ(row.find("电压峰值因数下界"), std::string::npos);
    ASSERT_EQ(tables[3].size(), 13u);
    EXPECT_EQ(tables[3][10], "能量积累|" + expected.at("accumnEnergy"));
    EXPECT_EQ(tables[3][11], "有效电压值(V)|" + expected.at("vrmsValue"));
    EXPECT_EQ(tables[3][12], "平均功率值(w)|" + expected.at("avgPowerValue"));

    const std::string ticks = support::CommandOutput(
        "/usr/bin/python3 -c \"import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; "
        "c.read(sys.argv[1], encoding='utf-8'); s=c['SAVE_ITEM_CFG']; "
        "print(s['ItemIndex10'], s['ItemIndex27'], s['ItemIndex28'], s['ItemIndex31'], s['All4'], s['All6'], "
        "len(s))\" '" +
        (run.root / "Config/Gaugepane/IEC62301 DossierCfg.ini").string() + "'");
    EXPECT_EQ(ticks, "0 1 0 1 0 0 39\n");
    EXPECT_FALSE(AsText(run.document).empty());
}

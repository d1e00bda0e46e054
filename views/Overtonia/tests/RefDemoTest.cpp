// The whole harmonic test as a person runs it: LiveViewDemo opens 新测试视图 on the simulated QW760, whose
// scenario puts unit 1's order 5 above class A's limit and bursts its order 21 one update in four; the
// standard's settings come from a file python wrote, the test starts, runs its lead-in and 80 frames and
// is saved. The limit table the view shows equals what iec61000_3_2_ref.py, which knows the standard's
// tables itself, judges on the saved file: every status, every number to 1e-6. Screenshots of the window
// go to the build folder's screenshots/overtonia-demo-<class>.png.
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/DemoDump.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"
#include "views/kit/harmonic/core/tests/TestFiles.h"
#include "views/kit/harmonic/tests/ComparisonDemo.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Case {
    int klass;
    const char* name;
    const char* verdict; // of the saved file
};

// Unit 1: 230 V, 1000 W at 0.9 (I1 = 4.83 A), order 3 at 1.0 A, order 5 at 1.3 A (class A limit 1.14 A,
// class B 1.71 A) unless fifth says otherwise, order 21 at 0.05 A with 0.2 A one update in four; unit 2
// draws 200 W, no harmonics.
std::string Scenario(double fifth = 1.3)
{
    std::ostringstream s;
    s << R"({"segments": [{"t": 0, "U": [230, 230], "P": [1000, 200], "lambda": [0.9, 1.0],)"
      << R"( "harm": {"3": [1.0, 0], "5": [)" << fifth << R"(, 0], "21": [0.05, 0]}})";
    for (int k = 1; k <= 300; ++k)
        s << ",\n {\"t\": " << k << R"(, "harm": {"21": [0.2]}}, {"t": )" << k
          << R"(.25, "harm": {"21": [0.05]}})";
    s << "]}\n";
    return s.str();
}

// A data folder of the test's own with the program folder's configuration, the scenario and the
// standard's settings file python writes for the class and the duration (s).
fs::path Prepare(const std::string& name, int klass, int seconds, const std::string& scenario, fs::path& cfg,
                 fs::path& scenarioFile)
{
    const fs::path root = overtonia::demo::NewDataFolder(name);
    scenarioFile = root / (name + ".json");
    std::ofstream(scenarioFile) << scenario;
    cfg = root / "standard.cfg_3_2";
    EXPECT_EQ(std::system(("/usr/bin/python3 " OVERTONIA_MAKE_CFG " " + cfg.string() + " --class " +
                           std::to_string(klass) + " --time " + std::to_string(seconds))
                              .c_str()),
              0);
    return root;
}

// The run of a whole test in 新测试视图 up to its saving under name: the arguments before the steps that
// look at the results.
std::vector<std::string> TestRun(const fs::path& root, const std::string& name, const fs::path& scenario,
                                 const fs::path& cfg)
{
    return overtonia::demo::TestRun("Overtonia", root, name, scenario, cfg);
}

class OvertoniaDemo : public ::testing::TestWithParam<Case> {};

TEST_P(OvertoniaDemo, TheShownLimitTableIsTheStandardsJudgementOfTheSavedTest)
{
    const Case c = GetParam();
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    fs::path cfg, scenario;
    const fs::path root = Prepare(std::string("overtonia-") + c.name, c.klass, 20, Scenario(), cfg, scenario);
    const fs::path shot = support::ScreenshotFolder() / (std::string("overtonia-demo-") + c.name + ".png");
    fs::remove(shot);
    std::vector<std::string> args = TestRun(root, c.name, scenario, cfg);
    // The table beside the readings.
    args.insert(args.end(), {"--command", "402", "--command", "302", "--seconds", "1", "--dump", "6012",
                             "--screenshot", shot.string()});
    const support::DemoRun run = support::RunLiveViewDemo(x, root, args, {}, 240s);
    std::printf("---- %s ----\n%s", c.name, run.out.c_str());
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.Says("files open: 1"));
    EXPECT_TRUE(run.Says(std::string("name 保存文件: ") + c.name));
    const std::string saved = overtonia::demo::SavedPath(run.out);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(fs::path(saved).filename(), std::string(c.name) + ".ihd_3_2");

    // 80 frames of the enabled units, 4136 bytes each per unit; the verdict in the header.
    std::ifstream file(saved, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 3176u);
    int units = 0;
    for (int k = 0; k < 7; ++k)
        units += bytes[76 + 4 * k] == 1 ? 1 : 0;
    EXPECT_EQ(bytes.size(), 3176u + 80u * units * 4136u) << units << " units";
    const std::string verdict =
        QString::fromStdWString(MBCS2Unicode(std::string(bytes.data() + 28, 16).c_str())).toStdString();
    EXPECT_EQ(verdict, c.verdict);

    const std::vector<QStringList> shown = support::DumpRows(run.out, "6012");
    const std::string ref =
        support::CommandOutput("/usr/bin/python3 " OVERTONIA_REF " '" + saved + "' --verdict");
    const std::vector<QStringList> judged = support::DumpRows(ref, "6012");
    ASSERT_EQ(judged.size(), 1u + units * 40u) << ref;
    ASSERT_EQ(shown.size(), judged.size()) << run.out;
    for (size_t r = 0; r < shown.size(); ++r) {
        ASSERT_EQ(shown[r].size(), judged[r].size()) << r;
        for (int k = 0; k < shown[r].size(); ++k) {
            bool a = false, b = false;
            const double u = shown[r][k].toDouble(&a), v = judged[r][k].toDouble(&b);
            if (a && b && shown[r][k].contains(QLatin1Char('.')))
                EXPECT_NEAR(u, v, 1e-6) << "row " << r << " column " << k;
            else
                EXPECT_EQ(shown[r][k].trimmed(), judged[r][k].trimmed()) << "row " << r << " column " << k;
        }
    }
    EXPECT_NE(ref.find(std::string("verdict test ") + c.verdict), std::string::npos) << ref;
    EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
}

// Two saved class B tests, unit 1's order 5 at 1.0 A and at 1.2 A, added in 对比测试视图 with 添加其他测试,
// ticked as the user clicks their boxes and analysed: means and deviations are what repeat_ref.py reads from
// the two files, the limit class B's. The comparison document is exported, and the demo ends although the
// export's progress stays open for its "确定". Screenshot: screenshots/overtonia-demo-compare.png.
TEST(OvertoniaDemoCompare, TwoSavedTestsAddedTickedAndComparedAsTheReferenceReadsThem)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    std::vector<std::string> saved;
    fs::path root;
    for (const auto& [name, fifth] : {std::pair{"cmp1", 1.0}, std::pair{"cmp2", 1.2}}) {
        fs::path cfg, scenario;
        root = Prepare("overtonia-compare", 1, 2, Scenario(fifth), cfg, scenario);
        saved.push_back(overtonia::demo::SaveTest(x, root, TestRun(root, name, scenario, cfg)));
        ASSERT_FALSE(saved.back().empty());
    }
    const support::DemoRun run = overtonia::demo::CompareElsewhere(x, root, {"Overtonia", "6030", "6031"},
                                                                   saved, "overtonia-demo-compare.png");
    ASSERT_EQ(run.code, 0);
    const std::vector<QStringList> shown = support::DumpRows(run.out, "6031");
    const std::vector<QStringList> ref =
        support::DumpRows("dump ref\nheader\n" +
                              support::CommandOutput("/usr/bin/python3 " OVERTONIA_REPEAT_REF " '" +
                                                     saved[0] + "' '" + saved[1] + "'") +
                              "dump end\n",
                          "ref");
    ASSERT_EQ(ref.size(), 40u); // the header first
    ASSERT_EQ(shown.size(), 40u) << run.out;
    for (size_t r = 1; r < ref.size(); ++r) {
        ASSERT_EQ(shown[r].size(), 5) << r;
        ASSERT_EQ(ref[r].size(), 4) << r;
        EXPECT_EQ(shown[r][0], ref[r][0]);
        EXPECT_NEAR(shown[r][1].toDouble(), ref[r][1].toDouble(), 1e-6)
            << "order " << ref[r][0].toStdString();
        EXPECT_EQ(shown[r][3], ref[r][2]) << "order " << ref[r][0].toStdString();
        EXPECT_EQ(shown[r][4], ref[r][3]) << "order " << ref[r][0].toStdString();
    }
    EXPECT_EQ(shown[4][2].toStdString(), "1.710000"); // order 5: 1.5 x 1.14 A
}

// The analyser's link is lost while the test records (the simulator drops every update's query after the
// lead-in and some 30 frames): "网络已断开,是否分析当前数据？" answered Yes (an answer:yes step) analyses
// the frames recorded until then; the test is saved, and its unit report exported from 报表 (401, 导出),
// with every unit and the limit table ticked, after which the demo ends by itself, the report options closed
// for it. The report's limit table is what
// iec61000_3_2_ref.py judges on the saved file.
TEST(OvertoniaDemoLostLink, AYesToTheLostLinksQuestionAnalysesWhatWasRecordedAndItsReportIsExported)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    fs::path cfg, scenario;
    const fs::path root = Prepare("overtonia-lost", 0, 20, Scenario(), cfg, scenario);
    const std::vector<std::string> args = {
        "--model",    "QW760",
        "--plugin",   "Overtonia",
        "--view",     "新测试视图",
        "--sim-args", "--scenario " + scenario.string() + " --fault kind=drop,target=ex,after=70,count=0",
        "--save",     (root / "lost").string(),
        "--command",  "101",
        "--import",   cfg.string(),
        "--press",    "导入标准配置",
        "--command",  "102",
        "--press",    "开始",
        "--do",       "answer:yes",
        "--press",    "确定",
        "--command",  "402",
        "--command",  "401",
        "--click",    "6202",
        "--click",    "6179",
        "--press",    "导出",
        "--seconds",  "1"};
    const support::DemoRun run = support::RunLiveViewDemo(x, root, args, {}, 240s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0) << "the demo did not end by itself";
    EXPECT_TRUE(run.Says("box IEC61000-3-2分析: 网络已断开,是否分析当前数据？"));
    EXPECT_TRUE(run.Says("answer yes"));
    EXPECT_EQ(run.out.find("no button"), std::string::npos);
    const std::string saved = overtonia::demo::SavedPath(run.out);
    ASSERT_FALSE(saved.empty());
    // The frames recorded before the loss: fewer than the test's 80 of its 20 s.
    std::ifstream file(saved, std::ios::binary);
    std::vector<char> head(3176);
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    uint32_t frames = 0;
    std::memcpy(&frames, head.data() + 16, 4);
    EXPECT_GT(frames, 0u);
    EXPECT_LT(frames, 80u);
    const fs::path document = root / "lost_单元1.docx";
    ASSERT_TRUE(fs::exists(document)) << run.out;
    const std::string checked = support::CommandOutput("/usr/bin/python3 " OVERTONIA_CHECK_REPORT " '" +
                                                       document.string() + "' '" + saved + "' 1");
    EXPECT_NE(checked.find("\ncells ok\n"), std::string::npos) << checked;
}

// Class A fails at order 5 (1.3 A against 1.14 A); B (1.71 A) passes; C above 25 W fails at order 5
// (10 % of 4.83 A) and D (the lesser of class A's and 1.9 mA/W x 1000 W) at order 5 as well.
INSTANTIATE_TEST_SUITE_P(Classes, OvertoniaDemo,
                         ::testing::Values(Case{0, "A", "失败"}, Case{1, "B", "成功"}, Case{2, "C", "失败"},
                                           Case{3, "D", "失败"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

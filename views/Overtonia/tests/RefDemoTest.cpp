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

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
// class B 1.71 A), order 21 at 0.05 A with 0.2 A one update in four; unit 2 draws 200 W, no harmonics.
std::string Scenario()
{
    std::ostringstream s;
    s << R"({"segments": [{"t": 0, "U": [230, 230], "P": [1000, 200], "lambda": [0.9, 1.0],)"
      << R"( "harm": {"3": [1.0, 0], "5": [1.3, 0], "21": [0.05, 0]}})";
    for (int k = 1; k <= 300; ++k)
        s << ",\n {\"t\": " << k << R"(, "harm": {"21": [0.2]}}, {"t": )" << k
          << R"(.25, "harm": {"21": [0.05]}})";
    s << "]}\n";
    return s.str();
}

// The path the view says it saved to ("box 保存文件: 保存文件成功！保存路径为: <path>").
std::string SavedPath(const std::string& out)
{
    return support::TextAfter(out, "保存文件成功！保存路径为:");
}

class OvertoniaDemo : public ::testing::TestWithParam<Case> {};

TEST_P(OvertoniaDemo, TheShownLimitTableIsTheStandardsJudgementOfTheSavedTest)
{
    const Case c = GetParam();
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path root = support::DataRoot(std::string("overtonia-") + c.name);
    fs::create_directories(root);
    // The data folder's configuration as the run command gives it: the program folder's.
    fs::copy(Utility::GetProgramFolder() + "/Config", root / "Config",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    const fs::path scenario = root / "scenario.json";
    std::ofstream(scenario) << Scenario();
    const fs::path cfg = root / "standard.cfg_3_2";
    ASSERT_EQ(std::system(("/usr/bin/python3 " OVERTONIA_MAKE_CFG " " + cfg.string() + " --class " +
                           std::to_string(c.klass) + " --time 20")
                              .c_str()),
              0);
    const fs::path shot = support::ScreenshotFolder() / (std::string("overtonia-demo-") + c.name + ".png");
    fs::remove(shot);
    const support::DemoRun run =
        support::RunLiveViewDemo(x, root, {"--model",      "QW760",
                                           "--plugin",     "Overtonia",
                                           "--view",       "新测试视图",
                                           "--sim-args",   "--scenario " + scenario.string(),
                                           "--save",       (root / c.name).string(),
                                           "--command",    "101",
                                           "--import",     cfg.string(),
                                           "--press",      "导入标准配置",
                                           "--command",    "102",
                                           "--press",      "开始",
                                           "--press",      "确定",
                                           "--command",    "402",
                                           "--command",    "302", // the table beside the readings
                                           "--seconds",    "1",
                                           "--dump",       "6012",
                                           "--screenshot", shot.string()},
                                 {}, 240s);
    std::printf("---- %s ----\n%s", c.name, run.out.c_str());
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.Says("files open: 1"));
    EXPECT_TRUE(run.Says(std::string("name 保存文件: ") + c.name));
    const std::string saved = SavedPath(run.out);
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

// Class A fails at order 5 (1.3 A against 1.14 A); B (1.71 A) passes; C above 25 W fails at order 5
// (10 % of 4.83 A) and D (the lesser of class A's and 1.9 mA/W x 1000 W) at order 5 as well.
INSTANTIATE_TEST_SUITE_P(Classes, OvertoniaDemo,
                         ::testing::Values(Case{0, "A", "失败"}, Case{1, "B", "成功"}, Case{2, "C", "失败"},
                                           Case{3, "D", "失败"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

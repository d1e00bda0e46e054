// The whole 3-12 test as a person runs it: LiveViewDemo opens 新测试视图 on the simulated QW760 with units 1
// and 2, the standard's settings come from a settings file, the test runs its 10-second preparation and
// its 20 s (80 frames) and is saved. Unit 2 draws order 5 at 25 % of its 20 A fundamental, unit 1 little:
// the test fails on unit 2 alone, and the results table the view shows equals what iec61000_3_12_ref.py
// judges on the saved file. Short tests at supply voltages around the ±2 % bounds: the test fails above
// and below them and passes inside. Screenshots of the table and the average view go to the build
// folder's screenshots/iec312-demo-*.png.
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/DemoDump.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"
#include "views/kit/harmonic/core/tests/TestFiles.h"
#include "views/kit/harmonic/tests/ComparisonDemo.h"
#include "views/iec61000_3_12/core/TestSettings.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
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
    const char* name;
    double u;               // supply voltage of both units
    double fifth;           // unit 2's order 5, amperes (of 20 A)
    int seconds;            // test duration
    const char* result;     // the saved file's result
    bool steadyThd = false; // unit 1 draws the steady load whose THD chooses the Rsce
};

// Both units draw 4600 W at 1.0 from the supply (I1 = 20 A): unit 1 orders 3, 5, 7, 11, 13 at 1 %, 5 %, 3 %,
// 1.5 % and 1 %; unit 2 order 5 as the case says and 1 %, 2 %, 1 %, 0.5 % at the others. With steadyThd,
// unit 1 draws orders 3 to 13 at 20, 10.5, 7, 3.5, 3 and 2 %: its THD of 24.18 % needs Rsce 42.4, more
// than any order's average, so THD is judged against its own line's value at the Rsce it chose, within
// which every order also lies.
std::string Scenario(const Case& c)
{
    std::ostringstream s;
    s << R"({"segments": [{"t": 0, "U": [)" << c.u << ", " << c.u
      << R"(], "P": [4600, 4600], "lambda": [1.0, 1.0], )";
    if (c.steadyThd)
        s << R"("harm": {"3": [4.0, 0.2], "5": [2.1, )" << c.fifth
          << R"(], "7": [1.4, 0.4], "9": [0.7, 0], "11": [0.6, 0.2], "13": [0.4, 0.1]}}]})";
    else
        s << R"("harm": {"3": [0.2, 0.2], "5": [1.0, )" << c.fifth
          << R"(], "7": [0.6, 0.4], "11": [0.3, 0.2], "13": [0.2, 0.1]}}]})";
    s << "\n";
    return s.str();
}

std::vector<std::string> Dump(const std::string& out, const std::string& name)
{
    std::vector<std::string> rows;
    std::istringstream in(out);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (inside && line == "dump end")
            return rows;
        if (inside)
            rows.push_back(line);
        else if (line == "dump " + name)
            inside = true;
    }
    return {};
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The run of a whole test in 新测试视图 up to its saving, on the scenario file and the settings file:
// the arguments before the steps that look at the results.
std::vector<std::string> TestRun(const fs::path& root, const std::string& name, const fs::path& scenario,
                                 const fs::path& cfg)
{
    return overtonia::demo::TestRun("IECTOTOvertonia", root, name, scenario, cfg, {"--do", "click:6159"});
}

// A data folder of the test's own with the program folder's configuration, the case's scenario and the
// standard's part as a settings file: rated 230 V, automatic table choice, the given duration.
fs::path Prepare(const std::string& name, const Case& c, fs::path& scenario, fs::path& cfg)
{
    const fs::path root = overtonia::demo::NewDataFolder(name);
    scenario = root / (std::string(c.name) + ".json");
    std::ofstream(scenario) << Scenario(c);
    iec312::TestSettings settings;
    settings.standard.durationS = c.seconds;
    const auto block = settings.Encode();
    cfg = root / "standard.cfg_3_12";
    std::ofstream(cfg, std::ios::binary).write(reinterpret_cast<const char*>(block.data()), block.size());
    return root;
}

class Iec312Demo : public ::testing::TestWithParam<Case> {};

TEST_P(Iec312Demo, TheShownResultsTableIsTheReferenceJudgementOfTheSavedTest)
{
    const Case c = GetParam();
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    fs::path scenario, cfg;
    const fs::path root = Prepare(std::string("iec312-") + c.name, c, scenario, cfg);
    const fs::path table =
        support::ScreenshotFolder() / (std::string("iec312-demo-") + c.name + "-table.png");
    const fs::path average =
        support::ScreenshotFolder() / (std::string("iec312-demo-") + c.name + "-average.png");
    const fs::path live = support::ScreenshotFolder() / (std::string("iec312-demo-") + c.name + "-live.png");
    fs::remove(table);
    fs::remove(average);
    fs::remove(live);
    std::vector<std::string> args = TestRun(root, c.name, scenario, cfg);
    args.insert(args.end(), {"--do",         "shot:" + live.string(),
                             "--command",    "301",
                             "--command",    "302",
                             "--do",         "shot:" + table.string(),
                             "--command",    "302",
                             "--command",    "303",
                             "--do",         "select:6042=单元2",
                             "--command",    "402",
                             "--seconds",    "1",
                             "--dump",       "6012",
                             "--screenshot", average.string()});
    const support::DemoRun run = support::RunLiveViewDemo(x, root, args, {}, 240s);
    std::printf("---- %s ----\n%s", c.name, run.out.c_str());
    ASSERT_EQ(run.code, 0);
    const std::string saved = overtonia::demo::SavedPath(run.out);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(fs::path(saved).filename(), std::string(c.name) + ".ihd_3_12");

    // The frames after the preparation, 4136 bytes per unit each; the result in the header.
    std::ifstream file(saved, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 3000u);
    EXPECT_EQ(bytes[72], 1);
    EXPECT_EQ(bytes[76], 1);
    EXPECT_EQ(bytes.size(), 3000u + 4u * c.seconds * 2u * 4136u);
    const std::string result =
        QString::fromStdWString(MBCS2Unicode(std::string(bytes.data() + 24, 16).c_str())).toStdString();
    EXPECT_EQ(result, c.result);

    const std::vector<std::string> shown = Dump(run.out, "6012");
    const std::string ref =
        support::CommandOutput("/usr/bin/python3 " IEC312_REF " '" + saved + "' --verdict");
    const std::vector<std::string> judged = Dump(ref, "6012");
    ASSERT_EQ(judged.size(), 1u + 2u * 15u) << ref;
    EXPECT_EQ(shown, judged) << run.out << ref;
    EXPECT_NE(ref.find(std::string("verdict test ") + c.result), std::string::npos) << ref;
    if (c.steadyThd) {
        // Unit 1's THD chose the Rsce its own line needs: the limit is the THD itself, which is within it.
        const auto thd = std::find_if(shown.begin(), shown.end(),
                                      [](const std::string& r) { return r.starts_with("  THD\t"); });
        ASSERT_NE(thd, shown.end());
        std::vector<std::string> cells;
        std::istringstream cols(*thd);
        for (std::string cell; std::getline(cols, cell, '\t');)
            cells.push_back(cell);
        ASSERT_EQ(cells.size(), 11u) << *thd;
        EXPECT_EQ(cells[2], cells[3]); // the Rsce its maximum needs is the Rsce for the limits
        EXPECT_EQ(cells[4], cells[8]); // limit 1 is its maximum
        EXPECT_EQ(cells[7], "是");
        EXPECT_EQ(cells[10], "是");
    }
    if (std::string(c.name) == "fifth") {
        // Unit 2's order 5 at 25 % needs Rsce (25 - 10) / 0.04 = 375, more than its THD's line needs;
        // clamped to 350 it is judged against 0.04 x 350 + 10 = 24 % and the bound 36 %.
        const auto unit2 = std::find(shown.begin(), shown.end(), std::string("单元2\t\t\t\t\t\t\t\t\t\t"));
        ASSERT_NE(unit2, shown.end());
        const auto row5 =
            std::find_if(unit2, shown.end(), [](const std::string& r) { return r.starts_with("  5\t"); });
        ASSERT_NE(row5, shown.end());
        std::vector<std::string> cells;
        std::istringstream cols(*row5);
        for (std::string cell; std::getline(cols, cell, '\t');)
            cells.push_back(cell);
        ASSERT_EQ(cells.size(), 11u) << *row5;
        EXPECT_EQ(cells[1], "375.0000");
        EXPECT_EQ(cells[3], "350.0000");
        EXPECT_EQ(cells[4], "24.0000");
        EXPECT_EQ(cells[5], "36.0000");
        EXPECT_EQ(cells[7], "否");
    }
    EXPECT_FALSE(QImage(QString::fromStdString(table.string())).isNull());
    EXPECT_FALSE(QImage(QString::fromStdString(average.string())).isNull());
    EXPECT_FALSE(QImage(QString::fromStdString(live.string())).isNull());
}

// Two saved tests of the same conditions, at 230 V and at 234 V (unit 1's fundamental 20 A and 19.66 A for
// its 4600 W), added in 对比测试视图 with 添加其他测试, ticked as the user clicks their boxes and analysed:
// the deviations table is what iec61000_3_12_ref.py reads from the two files (order 1 about 0.86 % either
// side). The comparison document is exported, and the demo ends although the export's progress stays open for
// its "确定". Screenshot: screenshots/iec312-demo-compare.png.
TEST(Iec312Demo, TwoSavedTestsAddedTickedAndComparedAsTheReferenceReadsThem)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    std::vector<std::string> saved;
    fs::path root;
    for (const Case& c : {Case{"cmp1", 230.0, 1.0, 1, "成功"}, Case{"cmp2", 234.0, 1.2, 1, "成功"}}) {
        fs::path scenario, cfg;
        root = Prepare("iec312-compare", c, scenario, cfg);
        saved.push_back(overtonia::demo::SaveTest(x, root, TestRun(root, c.name, scenario, cfg)));
        ASSERT_FALSE(saved.back().empty());
    }
    const support::DemoRun run = overtonia::demo::CompareElsewhere(
        x, root, {"IECTOTOvertonia", "6010", "6011"}, saved, "iec312-demo-compare.png");
    ASSERT_EQ(run.code, 0);
    std::vector<std::string> shown = Dump(run.out, "6011");
    ASSERT_FALSE(shown.empty()) << run.out;
    shown.erase(shown.begin()); // the header
    const std::vector<std::string> ref = Lines(support::CommandOutput(
        "/usr/bin/python3 " IEC312_REF " --compare '" + saved[0] + "' '" + saved[1] + "'"));
    ASSERT_EQ(ref.size(), 40u);
    EXPECT_EQ(shown, ref);
    EXPECT_NE(ref[0], "1\t20.000000\t0.00 %\t0.00 %") << "the two tests do not differ";
}

// "fifth": unit 2's order 5 at 25 % fails it; "thd" passes on a steady THD that chooses the Rsce; the supply
// cases keep both units low, so only the voltage decides (230 V rated: 225.4 .. 234.6 V).
INSTANTIATE_TEST_SUITE_P(Tests, Iec312Demo,
                         ::testing::Values(Case{"fifth", 230.0, 5.0, 20, "失败"},
                                           Case{"thd", 230.0, 0.4, 20, "成功", true},
                                           Case{"u2253", 225.3, 0.4, 1, "失败"},
                                           Case{"u2347", 234.7, 0.4, 1, "失败"},
                                           Case{"u2345", 234.5, 0.4, 1, "成功"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

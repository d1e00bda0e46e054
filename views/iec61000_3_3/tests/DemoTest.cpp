// The flicker test as a person runs it: LiveViewDemo opens the new-test view on a simulated QW760 of four
// units whose profile puts unit 1's Pst of period 4 at 1.2, 参数配置 with units 2 and 4 cleared, 开始测试;
// the 12 periods of 3 updates run to their end by themselves, the tip is answered, 保存本次测试 saves under
// the name the demo gives. The number view's final table equals flicker_ref.py's on the saved file, which
// is 796 + U x 8192 + F x U x 88 bytes; DMAX视图 then shows the dmax of every update below the table
// (screenshots/glimmer33-demo-numbers.png). 报表 then exports the reports of units 1 and 3 into the folder
// the demo answers, which report_check.py reads against the saved file, and Esc closes the report options.
#include "tests/support/CommandOutput.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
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

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The rows the demo dumped of that table, its header row left out.
std::vector<std::string> Dumped(const std::string& out, const std::string& name)
{
    std::vector<std::string> rows;
    bool in = false, header = false;
    for (const std::string& line : Lines(out)) {
        if (in && line == "dump end")
            return rows;
        if (in && !header)
            header = true;
        else if (in)
            rows.push_back(line);
        else if (line == "dump " + name)
            in = true;
    }
    return {};
}

// Unit 1's block of the reference's final tables: from its limits row to its Plt row.
std::vector<std::string> ReferenceRows(const std::string& ref)
{
    std::vector<std::string> rows;
    bool in = false;
    for (const std::string& line : Lines(ref)) {
        if (line == "单元1")
            in = true;
        else if (in && line.rfind("U(V):", 0) == 0)
            break;
        else if (in)
            rows.push_back(line);
    }
    return rows;
}

} // namespace

TEST(Glimmer33Demo, ATestStartedFromItsSettingsEndsByItselfAndItsTableEqualsTheReferenceOnTheSavedFile)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path root = support::DataRoot("glimmer33-demo");
    fs::create_directories(root);
    const fs::path profile = root / "profile.txt";
    std::ofstream(profile) << "# element period pst dc dmax dt\n"
                              "1 4 1.2 0.6 1.5 0.2\n"
                              "3 2 0.5 3.3 4.0 0.1\n"
                              "plt 1 0.5\n"
                              "plt 3 0.4\n";
    const fs::path shot = support::ScreenshotFolder() / "glimmer33-demo-numbers.png";
    fs::remove(shot);
    const fs::path reports = root / "reports";
    fs::create_directories(reports);
    const fs::path reportShot = support::ScreenshotFolder() / "glimmer33-demo-report.png";
    fs::remove(reportShot);
    // The steps after 开始测试 wait for the start's own waits for the analyser; 确定 is the tip's, pressed
    // once the test has ended by itself.
    const support::DemoRun run = support::RunLiveViewDemo(
        x, root, {"--model",      "QW760",
                  "--elements",   "4",
                  "--plugin",     "Glimmerpane3_3",
                  "--sim-args",   "--flicker-period-updates 3 --flicker-profile " + profile.string(),
                  "--save",       (root / "demo").string(),
                  "--do",         "command:1200",
                  "--do",         "click:9051",
                  "--do",         "click:9053",
                  "--press",      "开始测试",
                  "--press",      "确定",
                  "--do",         "command:1204",
                  "--do",         "wait:1000",
                  "--do",         "command:306",
                  "--folder",     reports.string(),
                  "--press",      "报表",
                  "--do",         "click:9050",
                  "--do",         "click:9052",
                  "--press",      "导出报表",
                  "--press",      "确定",
                  "--do",         "shot:" + reportShot.string(),
                  "--do",         "close",
                  "--seconds",    "1",
                  "--dump",       "9550",
                  "--screenshot", shot.string()},
        {}, 240s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.Says("name 保存文件名: demo"));
    const fs::path saved = root / "app_data/IEC61000/TempFile_3_3/DataList/demo.f33";
    ASSERT_TRUE(run.Says("box 数据保存成功: 数据保存路径为：" + saved.string()));
    ASSERT_TRUE(fs::exists(saved));
    const std::string file = " '" + saved.string() + "'";
    EXPECT_EQ(support::CommandOutput("/usr/bin/python3 " GLIMMER33_REF " --verdict" + file),
              "单元1\t失败\n单元3\t通过\n");
    EXPECT_EQ(support::CommandOutput("/usr/bin/python3 " GLIMMER33_REF " --size" + file),
              std::to_string(fs::file_size(saved)) + "\n");
    const std::uintmax_t frames = (fs::file_size(saved) - 796 - 4 * 8192) / (4 * 88);
    EXPECT_EQ(fs::file_size(saved), 796 + 4 * 8192 + frames * 4 * 88);
    const std::vector<std::string> reference =
        ReferenceRows(support::CommandOutput("/usr/bin/python3 " GLIMMER33_REF + file));
    ASSERT_EQ(reference.size(), 14u); // limits, 12 periods, Plt
    EXPECT_EQ(Dumped(run.out, "9550"), reference);
    EXPECT_TRUE(fs::exists(shot));

    // The reports: <report name>_Element_<unit>.docx of the two units, each read against the saved file.
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(reports))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    ASSERT_EQ(written.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const std::string suffix = "_Element_" + std::string(k == 0 ? "1" : "3") + ".docx";
        ASSERT_GE(written[k].size(), suffix.size());
        EXPECT_EQ(written[k].substr(written[k].size() - suffix.size()), suffix);
        EXPECT_EQ(support::CommandOutput("/usr/bin/python3 " GLIMMER33_REPORT_CHECK + file +
                                         (k == 0 ? " 1 '" : " 3 '") + (reports / written[k]).string() + "'"),
                  "ok\n");
    }
    EXPECT_TRUE(fs::exists(reportShot));
}

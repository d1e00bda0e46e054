// The power-meter report view in LiveViewDemo under an X server of the test's own, as a user drives it: two
// segments of a QW46 recording (GBK, CR LF) picked in reverse order, the analysis and the filters. The
// stored configuration checks U of element 1 against 210.25 to 211.75 V, so frames 1, 9 and 10 of the ten
// are abnormal (U1 = 210 + f / 4 in frame f from 0); frames 2 and 8 sit on the limits and are normal. The
// window after the analysis, the item list opened on 常规's 单元1, goes to the build folder's
// screenshots/pm-report.png.
#include "base/ProgramFolder.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/DemoProgram.h"
#include "views/kit/report/tests/ReportDemo.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct RunFolder : tabulon_tests::DemoFolder {
    explicit RunFolder(const std::string& name) : DemoFolder(name)
    {
        StoreConfiguration("Config/Current/pm_display.xml", "pm_display.xml",
                           "U1:true:0.0000:0.0000:V:false:U", "U1:true:210.2500:211.7500:V:true:U");
        const std::string command = std::string("/usr/bin/python3 ") + PM_RECORDING_SCRIPT + " --out '" +
                                    (root / "rec").string() + "' --segments 2 --frames 5";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string file(const std::string& name) const { return (root / "rec" / name).string(); }
};

std::string RunDemo(const support::XServer& x, const RunFolder& folder, std::vector<std::string> extra)
{
    std::vector<std::string> args{"--model", "QW46", "--plugin", "PMTabulon"};
    args.insert(args.end(), extra.begin(), extra.end());
    const support::DemoRun run = support::RunLiveViewDemo(x, folder.root, args);
    EXPECT_EQ(run.code, 0) << run.out;
    return run.out;
}

// The first cells (frame numbers) of the dumped table's rows.
std::vector<std::string> DumpedFrames(const std::string& out)
{
    return tabulon_tests::DumpedFirstCells(out, "4038");
}

using Frames = std::vector<std::string>;

TEST(PMTabulonDemo, AnalysedRecordingWithARedCellInTheScreenshot)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    RunFolder folder("shot");
    const fs::path shot = tabulon_tests::FreshScreenshot("pm-report.png");
    const std::string out =
        RunDemo(x, folder,
                {"--import", folder.file("PM_CSV_Data_2.csv") + "," + folder.file("PM_CSV_Data_1.csv"),
                 "--do", "expand:4039=常规", "--do", "expand:4039=单元1", "--command", "301", "--seconds",
                 "1", "--screenshot", shot.string(), "--dump", "4038"});
    EXPECT_EQ(DumpedFrames(out), (Frames{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"})) << out;
    EXPECT_NE(out.find("帧序列\t帧时间\tU1[V]\tU2[V]"), std::string::npos) << out;
    EXPECT_NE(out.find("\n10\t2024-3-6  00:00:07:000\t212.250000\t"), std::string::npos) << out;
    QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    // Red text in the table (below the ribbon, in the left pane): the abnormal frames' numbers and cells.
    EXPECT_GT(tabulon_tests::RedPixels(image, 100, image.width() * 7 / 10, 80), 50);
}

// A dump without --seconds: the demo writes it once the commands are done and ends by itself.
TEST(PMTabulonDemo, ADumpWithoutSecondsEndsTheDemo)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    RunFolder folder("dump");
    const support::DemoRun run =
        support::RunLiveViewDemo(x, folder.root,
                                 {"--model", "QW46", "--plugin", "PMTabulon", "--import",
                                  folder.file("PM_CSV_Data_2.csv") + "," + folder.file("PM_CSV_Data_1.csv"),
                                  "--command", "301", "--dump", "4038"},
                                 {}, std::chrono::seconds(60));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(DumpedFrames(run.out).size(), 10u) << run.out;
}

// 202 and 302: trend 1 (U of element 1, red on black) over the ten frames, its caption above it; the window
// goes to the build folder's screenshots/pm-trend.png.
TEST(PMTabulonDemo, TheTrendDrawsTrendOneInRed)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    RunFolder folder("trend");
    const fs::path shot = tabulon_tests::FreshScreenshot("pm-trend.png");
    RunDemo(x, folder,
            {"--import", folder.file("PM_CSV_Data_1.csv") + "," + folder.file("PM_CSV_Data_2.csv"),
             "--command", "202", "--command", "302", "--seconds", "1", "--screenshot", shot.string()});
    QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    // Pure red in the left pane, below the ribbon: the trace of trend 1 and its caption.
    EXPECT_GE(tabulon_tests::RedPixels(image, 100, image.width() * 7 / 10, 60), 200);
}

TEST(PMTabulonDemo, FiltersListAbnormalOrNormalFramesUnderTheirNumbers)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    RunFolder folder("filters");
    const std::string files = folder.file("PM_CSV_Data_1.csv") + "," + folder.file("PM_CSV_Data_2.csv");
    const std::string abnormal = RunDemo(
        x, folder,
        {"--import", files, "--command", "301", "--command", "402", "--seconds", "0", "--dump", "4038"});
    EXPECT_EQ(DumpedFrames(abnormal), (Frames{"1", "9", "10"})) << abnormal;
    const std::string normal = RunDemo(
        x, folder,
        {"--import", files, "--command", "301", "--command", "403", "--seconds", "0", "--dump", "4038"});
    EXPECT_EQ(DumpedFrames(normal), (Frames{"2", "3", "4", "5", "6", "7", "8"})) << normal;
    // A refused load says why.
    const std::string refused = RunDemo(x, folder, {"--import", folder.file("none.csv"), "--seconds", "0"});
    EXPECT_NE(refused.find("box 加载失败: 加载的文件不存在!"), std::string::npos) << refused;
}

TEST(PMTabulonDemo, TheExportWritesTheWorkbook)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    RunFolder folder("export");
    const std::string book = (folder.root / "report.xlsx").string();
    const std::string out = RunDemo(
        x, folder,
        {"--import", folder.file("PM_CSV_Data_1.csv") + "," + folder.file("PM_CSV_Data_2.csv"), "--save",
         book, "--command", "301", "--command", "501", "--click", "4026", "--seconds", "0"});
    EXPECT_NE(out.find("click 4026"), std::string::npos) << out;
    EXPECT_NE(out.find("open " + book), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(book)) << out;
}

// 202, 302, 701 and 导出(&E) with the default choice, then 打开报表(&O) and 取消(&C): the document it opens
// holds the cover and the pages of U, Harm_U and Harm_I, each with its picture.
TEST(PMTabulonDemo, TheTrendReportExportWritesTheDefaultPages)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    RunFolder folder("trend-report");
    const std::string document = (folder.root / "trend.docx").string();
    const std::string out =
        RunDemo(x, folder,
                {"--import", folder.file("PM_CSV_Data_1.csv") + "," + folder.file("PM_CSV_Data_2.csv"),
                 "--save", document, "--command", "202", "--command", "302", "--command", "701", "--click",
                 "1", "--click", "4026", "--click", "2", "--seconds", "0"});
    EXPECT_NE(out.find("open " + document), std::string::npos) << out;
    const std::string pages =
        support::CommandOutput("/usr/bin/python3 " PM_REPORT_READER " '" + document + "'");
    EXPECT_NE(pages.find("B|reportTitle|功率计趋势图报告\n"), std::string::npos) << pages;
    EXPECT_NE(pages.find("PAGE|电压|2|U,单元1|"), std::string::npos) << pages;
    EXPECT_NE(pages.find("PAGE|谐波电压有效值|7|"), std::string::npos) << pages;
    EXPECT_NE(pages.find("PAGE|谐波电流有效值|7|"), std::string::npos) << pages;
    // Three pages, each with its one picture.
    std::istringstream lines(pages);
    int pictured = 0, pageCount = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("PAGE|", 0) == 0) {
            ++pageCount;
            pictured += line.size() > 2 && line.compare(line.size() - 2, 2, "|1") == 0 ? 1 : 0;
        }
    EXPECT_EQ(pageCount, 3) << pages;
    EXPECT_EQ(pictured, 3) << pages;
}

} // namespace

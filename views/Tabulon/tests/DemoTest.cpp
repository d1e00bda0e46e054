// The numeric report view in LiveViewDemo on the simulated QW760 of four elements, under an X server of
// the test's own, as a user drives it: the import dialog's local button, the record files picked in
// reverse order, the analysis and the filters; the window after the abnormal frames are highlighted goes
// to the build folder's screenshots/report-table.png. The stored configuration limits Urms1 to 260 V.
#include "base/ProgramFolder.h"
#include "tests/support/XServer.h"
#include "views/kit/report/tests/ReportDemo.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A data folder of its own for one run: the recording and the stored configuration.
struct RunFolder : tabulon_tests::DemoFolder {
    explicit RunFolder(const std::string& name) : DemoFolder(name)
    {
        StoreConfiguration("Config/Default/display.xml", "display.xml",
                           "Urms1:true:0.0000:0.0000:----:false:false",
                           "Urms1:true:0.0000:260.0000:----:true:false");
        const std::string command = std::string("/usr/bin/python3 ") + TABULON_RECORDING_SCRIPT + " " +
                                    (root / "rec").string() + " --files 2 --frames 10 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string file(const std::string& name) const { return (root / name).string(); }
};

std::string RunDemo(const support::XServer& x, const RunFolder& folder, std::vector<std::string> extra)
{
    std::vector<std::string> args{Utility::GetProgramFolder() + "/LiveViewDemo",
                                  "--model",
                                  "QW760",
                                  "--elements",
                                  "4",
                                  "--plugin",
                                  "Tabulon",
                                  "--click",
                                  "8000"};
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t demo =
        support::Spawn(args,
                       {x.setting(), "ORVIX_DATA_DIR=" + folder.root.string(), "QT_QPA_PLATFORM=xcb",
                        "XDG_RUNTIME_DIR=" + (folder.root / "run").string(),
                        "ASAN_OPTIONS=strict_string_checks=0:detect_leaks=1:halt_on_error=1",
                        "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS},
                       out[1]);
    ::close(out[1]);
    std::string text;
    EXPECT_EQ(support::ReadUntilExit(out[0], demo, 120s, text), 0) << text;
    ::close(out[0]);
    return text;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The first cells of the dumped rows.
std::vector<std::string> DumpedFrames(const std::string& out)
{
    return tabulon_tests::DumpedFirstCells(out, "FrameTable");
}

// The fields of the trend settings file the view left in folder, as python's struct reader names them.
std::string TrendFileFields(const RunFolder& folder)
{
    const fs::path settings = folder.root / "Config" / "Current" / "offline_qw_trend";
    const std::string command = std::string("/usr/bin/python3 ") + TABULON_TREND_FILE + " read " +
                                settings.string() + " > " + (folder.root / "fields.txt").string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream fields(folder.root / "fields.txt");
    std::stringstream text;
    text << fields.rdbuf();
    return text.str();
}

// Frame numbers whose scripted Urms1 (200 + 10 * (k % 10)) lies above 260 V, computed apart.
std::vector<std::string> AboveLimit()
{
    std::vector<std::string> frames;
    for (int k = 0; k < 20; ++k)
        if (200 + 10 * (k % 10) > 260)
            frames.push_back(std::to_string(k + 1));
    return frames;
}

TEST(TabulonDemo, ImportedRecordingShowsItsAbnormalFrames)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    RunFolder folder("abnormal");
    const std::string out =
        RunDemo(x, folder,
                {"--import", folder.file("rec2.qwd") + "," + folder.file("rec1.qwd"), "--command", "301",
                 "--command", "402", "--seconds", "1", "--dump", "FrameTable"});
    EXPECT_EQ(Count(out, "files open: 2"), 1u) << out; // offered once
    EXPECT_EQ(Count(out, "box 完成: 数据导入成功!"), 1u) << out;
    ASSERT_NE(out.find("dump FrameTable"), std::string::npos) << out;
    EXPECT_NE(out.find("帧序列\t帧时间\tUrms1[V]\tIrms1[A]\tP1[kW]"), std::string::npos) << out;
    EXPECT_EQ(DumpedFrames(out), AboveLimit()) << out;
}

TEST(TabulonDemo, HighlightedFramesInTheScreenshot)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    RunFolder folder("highlight");
    const fs::path shot = tabulon_tests::FreshScreenshot("report-table.png");
    const std::string out = RunDemo(x, folder,
                                    {"--import", folder.file("rec2.qwd") + "," + folder.file("rec1.qwd"),
                                     "--command", "301", "--command", "402", "--command", "401", "--seconds",
                                     "1", "--screenshot", shot.string(), "--dump", "FrameTable"});
    EXPECT_NE(out.find("written"), std::string::npos) << out;
    EXPECT_EQ(DumpedFrames(out).size(), 20u) << out; // 401 shows every frame again
    QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    // The frame-number cells of the abnormal frames are drawn red: the frame-number column (the view's
    // left edge, below the ribbon) holds red text.
    EXPECT_GT(tabulon_tests::RedPixels(image, 100, 50, 80), 50);
}

TEST(TabulonDemo, DamagedFilesLeaveNoRecording)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    RunFolder folder("damaged");
    std::ofstream(folder.file("noise.qwd")) << "this is not a record file";
    const std::string out =
        RunDemo(x, folder, {"--import", folder.file("noise.qwd"), "--command", "301", "--seconds", "0"});
    EXPECT_NE(
        out.find("box 出错提示: 数据导入失败! " + folder.file("noise.qwd") + ": shorter than its header"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("box 提示: 当前无有效数据文件,请重新导入文件！"), std::string::npos) << out;
}

} // namespace

namespace {

// The configuration pane beside the analysed table, then 报表: the workbook is written, 打开报表 hands it
// to the desktop; the window goes to screenshots/report-lists.png.
TEST(TabulonDemo, TheListsOfALoadedRecordingAndTheWorkbookExport)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    RunFolder folder("lists");
    const fs::path shot = tabulon_tests::FreshScreenshot("report-lists.png");
    const std::string book = folder.file("报表.xlsx");
    const std::string out =
        RunDemo(x, folder,
                {"--import", folder.file("rec1.qwd") + "," + folder.file("rec2.qwd"), "--save", book,
                 "--command", "301", "--command", "501", "--click", "4026", "--seconds", "1", "--screenshot",
                 shot.string(), "--dump", "4005"});
    EXPECT_NE(out.find("files save: 1"), std::string::npos) << out;
    EXPECT_NE(out.find("click 4026"), std::string::npos) << out;
    EXPECT_NE(out.find("open " + book), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(book));
    // The list's tree: the root and its five categories (only the root is open).
    EXPECT_NE(out.find("常规"), std::string::npos) << out;
    EXPECT_NE(out.find("自定义测量项"), std::string::npos) << out;
    EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
}

} // namespace

namespace {

// 四分屏, then 趋势图 and 开始分析: four trend screens, trend 1 drawn in red over the recording's 20 s on
// the first; the window goes to screenshots/report-trend-demo.png. The settings file the view leaves
// behind holds the four screens for python's struct reader.
TEST(TabulonDemo, TheTrendOfALoadedRecordingOnFourScreens)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    RunFolder folder("trend");
    const fs::path shot = tabulon_tests::FreshScreenshot("report-trend-demo.png");
    const std::string out = RunDemo(x, folder,
                                    {"--import", folder.file("rec1.qwd") + "," + folder.file("rec2.qwd"),
                                     "--ribbon", "601=四分屏", "--command", "202", "--command", "302",
                                     "--seconds", "1", "--screenshot", shot.string()});
    EXPECT_NE(out.find("ribbon 601=四分屏 picked"), std::string::npos) << out;
    EXPECT_NE(out.find("written"), std::string::npos) << out;
    QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    // The red trace (0x0000FF) lies in the upper quarter of the picture below the ribbon.
    EXPECT_GT(tabulon_tests::RedPixels(image, 0, image.width(), 60), 100);

    const fs::path settings = folder.root / "Config" / "Current" / "offline_qw_trend";
    ASSERT_TRUE(fs::exists(settings));
    EXPECT_EQ(fs::file_size(settings), 1256u);
    const std::string fields = TrendFileFields(folder);
    EXPECT_NE(fields.find("screenChoice=3\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find("screenCount=4\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find("n0.shown=1\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find("s0.rank=0\n"), std::string::npos) << fields;
}

// The check boxes 显示标签, 刻度值 and 自动刻度模式 clicked once each (all three start ticked): the settings
// file the view leaves behind has the three turned off.
TEST(TabulonDemo, EachTrendCheckBoxClickTurnsItsSetting)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    RunFolder folder("trendchecks");
    const std::string out =
        RunDemo(x, folder,
                {"--import", folder.file("rec1.qwd") + "," + folder.file("rec2.qwd"), "--ribbon", "605=0",
                 "--ribbon", "606=0", "--ribbon", "607=0", "--seconds", "1"});
    for (const char* id : {"605", "606", "607"})
        EXPECT_NE(out.find(std::string("ribbon ") + id + "=0 picked"), std::string::npos) << out;
    const std::string fields = TrendFileFields(folder);
    for (const char* field : {"labels=0\n", "scaleValues=0\n", "autoScale=0\n"})
        EXPECT_NE(fields.find(field), std::string::npos) << field << fields;
}

} // namespace

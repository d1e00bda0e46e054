// The QW750 numeric report view in LiveViewDemo on the simulated QW750, under an X server of the test's own,
// as a user drives it: --import alone (the demo presses the import dialog's local button), a recording of two
// files and 120 frames that the simulator's storage wrote, the table analysis; what the file-information pane
// shows is dumped, and the window with the table goes to the build folder's screenshots/qw750-report.png.
#include "base/ProgramFolder.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A data folder of its own: the shipped item configuration and the recording.
struct RunFolder {
    explicit RunFolder(const std::string& name, int storageMode = 0, int frames = 120, int files = 2,
                       int samples = 4)
        : root(fs::path(std::getenv("ORVIX_DATA_DIR")) / name)
    {
        fs::remove_all(root);
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        fs::create_directories(root / "Config" / "Current");
        fs::copy_file(Utility::GetProgramFolder() + "/Config/Current/75_display.xml",
                      root / "Config" / "Current" / "75_display.xml");
        EXPECT_EQ(support::SimProcess::runToEnd({"--model", "QW750", "--samples", std::to_string(samples),
                                                 "--write-recording", (root / "rec").string(), "--frames",
                                                 std::to_string(frames), "--files", std::to_string(files),
                                                 "--storage-mode", std::to_string(storageMode),
                                                 "--store-name", "run"}),
                  0);
    }
    std::string file(const std::string& name) const { return (root / "rec" / name).string(); }
    fs::path root;
};

std::string RunDemo(const support::XServer& x, const RunFolder& folder, std::vector<std::string> extra)
{
    std::vector<std::string> args{"--model", "QW750", "--plugin", "Tabulon_Qw75"};
    args.insert(args.end(), extra.begin(), extra.end());
    const support::DemoRun run = support::RunLiveViewDemo(x, folder.root, args);
    EXPECT_EQ(run.code, 0) << run.out;
    return run.out;
}

// The lines of one dump, between "dump <name>" and "dump end".
std::vector<std::string> Dumped(const std::string& out, const std::string& name)
{
    std::vector<std::string> lines;
    const size_t at = out.find("dump " + name + "\n");
    if (at == std::string::npos)
        return lines;
    std::istringstream text(out.substr(at));
    std::string line;
    std::getline(text, line);
    while (std::getline(text, line) && line != "dump end")
        lines.push_back(line);
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

} // namespace

TEST(Qw75TabulonDemo, ImportedRecordingShowsItsTableAndFileInformation)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const RunFolder folder("report");
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    const fs::path shot = shots / "qw750-report.png";
    fs::remove(shot);
    const std::string out =
        RunDemo(x, folder,
                {"--import", folder.file("run_0001.qwd") + "," + folder.file("run_0002.qwd"), "--command",
                 "301", "--seconds", "1", "--screenshot", shot.string(), "--dump", "4039"});
    EXPECT_NE(out.find("import presses 8000"), std::string::npos) << out;
    EXPECT_NE(out.find("box 完成: 数据导入成功!"), std::string::npos) << out;
    const auto info = Dumped(out, "4039");
    EXPECT_TRUE(Has(info, "文件信息(共120帧)\t打开文件所在目录")) << out;
    EXPECT_TRUE(Has(info, "  run_0001.qwd\t"));
    EXPECT_TRUE(Has(info, "  run_0002.qwd\t"));
    EXPECT_TRUE(Has(info, "    数据帧数\t60帧"));
    EXPECT_TRUE(Has(info, "  更新率\t500ms"));
    EXPECT_TRUE(Has(info, "  存储模式\t常规"));
    EXPECT_NE(out.find("screenshot " + shot.string() + " written"), std::string::npos) << out;
    const QImage image(QString::fromStdString(shot.string()));
    EXPECT_FALSE(image.isNull());
}

// 202 and 302 over the normal recording: trend 1 (Urms of element 1, red on the first start) is drawn on
// the black trend screen of the left column, the trend item list beside it; the window goes to
// screenshots/qw750-trend.png.
TEST(Qw75TabulonDemo, TheTrendDrawsTrendOneInRed)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const RunFolder folder("trend");
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    const fs::path shot = shots / "qw750-trend.png";
    fs::remove(shot);
    const std::string out =
        RunDemo(x, folder,
                {"--import", folder.file("run_0001.qwd") + "," + folder.file("run_0002.qwd"), "--command",
                 "202", "--command", "302", "--seconds", "1", "--screenshot", shot.string()});
    EXPECT_NE(out.find("screenshot " + shot.string() + " written"), std::string::npos) << out;
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    // Pure red in the left column, below the ribbon: the trace of trend 1 and its caption.
    int red = 0;
    for (int y = 100; y < image.height(); ++y)
        for (int x0 = 0; x0 < image.width() * 7 / 10; ++x0) {
            const QColor c = image.pixelColor(x0, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++red;
        }
    EXPECT_GE(red, 200);
}

namespace {

// Pixels of the colour (within 60 per channel) in the waveform pane: the left column's lower third.
int PanePixels(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = image.height() * 2 / 3 + 20; y < image.height(); ++y)
        for (int x = 0; x < image.width() * 7 / 10; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
                std::abs(c.blue() - colour.blue()) < 60)
                ++n;
        }
    return n;
}

bool Near(const QColor& c, const QColor& colour)
{
    return std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
           std::abs(c.blue() - colour.blue()) < 60;
}

// Pixels of the colour that a trace draws in the waveform pane's first chart: right of its y axis (whose
// scale and title take the axis channel's colour), below its first caption lines (the legend, `skip`
// pixels from the chart's top) and above the next chart, so that neither an axis nor a caption counts.
int TracePixels(const QImage& image, QColor colour, int skip)
{
    const int left = 56, right = image.width() * 7 / 10;
    auto blackRow = [&](int y, int share) {
        int black = 0;
        for (int x = left; x < right; ++x)
            black += Near(image.pixelColor(x, y), QColor(0, 0, 0)) ? 1 : 0;
        return black * 100 >= (right - left) * share;
    };
    int top = image.height() / 2;
    while (top < image.height() && !blackRow(top, 80))
        ++top;
    int bottom = top;
    while (bottom < image.height() && blackRow(bottom, 50))
        ++bottom;
    int n = 0;
    for (int y = top + skip; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            n += Near(image.pixelColor(x, y), colour) ? 1 : 0;
    return n;
}

QImage Shoot(const std::string& name, int storageMode, std::vector<std::string> commands)
{
    support::XServer x;
    EXPECT_FALSE(x.display().empty());
    const RunFolder folder(name, storageMode, 10, 1, 1024);
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    const fs::path shot = shots / (name + ".png");
    fs::remove(shot);
    std::vector<std::string> args{"--import", folder.file("run_0001.qwd"), "--command", "301"};
    for (const std::string& c : commands) {
        args.push_back("--command");
        args.push_back(c);
    }
    args.insert(args.end(), {"--seconds", "1", "--screenshot", shot.string()});
    const std::string out = RunDemo(x, folder, args);
    EXPECT_NE(out.find("screenshot " + shot.string() + " written"), std::string::npos) << out;
    return QImage(QString::fromStdString(shot.string()));
}

} // namespace

// 301 over a normal recording draws frame 0 in the waveform pane: U1 in red, I1 in green, on black.
TEST(Qw75TabulonDemo, TheWaveformPaneDrawsFrameZerosU1InRedAndI1InGreen)
{
    const QImage image = Shoot("qw750-wave", 0, {});
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(TracePixels(image, QColor(255, 0, 0), 42), 200);
    EXPECT_GE(TracePixels(image, QColor(0, 255, 0), 72), 200);
    EXPECT_GE(PanePixels(image, QColor(0, 0, 0)), 10000);
}

// An FFT recording draws frame 0's spectra, FFT1 in red on black; 32778 switches to bars.
TEST(Qw75TabulonDemo, TheFftPaneDrawsFftOneInRedAsBars)
{
    const QImage image = Shoot("qw750-fft", 1, {"32778"});
    ASSERT_FALSE(image.isNull());
    // The fundamental's bar: 230 V of the 600 V scale.
    EXPECT_GE(TracePixels(image, QColor(255, 0, 0), 42), 40);
    EXPECT_GE(PanePixels(image, QColor(0, 0, 0)), 10000);
}

// An IEC recording draws element 1's P (its first trace) in red; a flicker recording its IFS_1 in red.
TEST(Qw75TabulonDemo, TheIecAndFlickerPanesDrawTheirFirstTraceInRed)
{
    for (const auto& [name, mode] : {std::pair{"qw750-iec", 3}, {"qw750-flicker", 5}}) {
        const QImage image = Shoot(name, mode, {});
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_GE(TracePixels(image, QColor(255, 0, 0), 42), 200) << name;
    }
}

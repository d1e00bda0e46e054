// The cycle view and its module in LiveViewDemo on the simulated QW760, under an X server of the test's
// own: started from the view's ribbon, a measurement of 30 cycles fills the table and ends "Complete"
// with the trends drawn; an instrument of four elements fills the columns of its two groups; a simulator
// whose element 2 delivers one cycle short ends in "Time Out" with element 1 taken; the form menu's soft key
// 1 opens its choice list beside the key. The windows are written to the build folder's screenshots/, and
// the settings file the view and the module saved is read back by xmllint.
#include "tests/support/DemoProgram.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each test program takes its addresses from a range of its own.
constexpr const char* kShortSimAddress = "127.0.3.32";
constexpr const char* kStatusSimAddress = "127.0.3.33";

struct DemoRun {
    std::string out;
    fs::path data;
};

// One run of the demo with these arguments and a screenshot; its output, read until it ends.
DemoRun RunDemo(const support::XServer& x, std::vector<std::string> args, const fs::path& shot,
                const std::string& tag)
{
    DemoRun run;
    run.data = support::DataRoot(tag);
    args.push_back("--screenshot");
    args.push_back(shot.string());
    // Mesa's software renderer stays loaded, so that the leak checker can still read the frames of what it
    // keeps until the process ends (it unloads its driver at exit otherwise).
    const support::DemoRun demo =
        support::RunLiveViewDemo(x, run.data, std::move(args), ORVIX_GL_DRIVER, 150s);
    EXPECT_EQ(demo.code, 0);
    run.out = demo.out;
    return run;
}

// Pixels of exactly that colour in the picture.
int Count(const QImage& picture, QColor colour)
{
    return support::CountPixels(picture, picture.rect(), [&](const QColor& c) { return c == colour; });
}

// What xmllint answers for an XPath expression over the file.
std::string XmlLint(const fs::path& file, const std::string& xpath)
{
    const std::string command = "xmllint --xpath '" + xpath + "' '" + file.string() + "' 2>&1";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        ::pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

TEST(CycleViewScreenshots, ThirtyCyclesCompleteAndTheTrendsDraw)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path shot = support::ScreenshotFolder() / "cycle-view.png";
    const DemoRun run = RunDemo(
        x, {"--model", "QW760", "--plugin", "Periodpane", "--start", "--seconds", "8"}, shot, "complete");
    EXPECT_NE(run.out.find("start 开始"), std::string::npos) << run.out;
    // The module's log: each of the six elements took 30 cycles with status 0.
    for (int e = 1; e <= 6; ++e)
        EXPECT_NE(run.out.find("cycle 通道:" + std::to_string(e) + ",状态:0,大小:30"), std::string::npos)
            << "element " << e << "\n"
            << run.out;
    QImage picture(QString::fromStdString(shot.string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(Count(picture, QColor(255, 204, 0)), 30) << "the state reads Complete in its colour";
    // Every trace colour shows (its legend entries and its curve).
    const QColor traces[] = {{200, 0, 0},   {191, 255, 0}, {0, 128, 255},  {255, 0, 255},
                             {255, 128, 0}, {0, 200, 0},   {216, 160, 252}};
    for (const QColor& colour : traces)
        EXPECT_GT(Count(picture, colour), 50) << colour.name().toStdString();

    // The view and the module saved their settings into the device's display settings, section "cycle".
    fs::path saved;
    for (const auto& entry : fs::recursive_directory_iterator(run.data))
        if (entry.path().filename() == "display.xml" && entry.path().parent_path().filename() == "Current")
            saved = entry.path();
    ASSERT_FALSE(saved.empty()) << "no Config/Current/display.xml under " << run.data;
    EXPECT_EQ(XmlLint(saved, "count(/Displays/Display[@name=\"cycle\"])"), "1");
    const auto stored = [&saved](const std::string& key) {
        return XmlLint(saved, "string(/Displays/Display[@name=\"cycle\"]/Setting[@name=\"" + key + "\"])");
    };
    EXPECT_EQ(stored("cyc_count"), "30");
    // The module's own keys, which it writes as the view closes: the selected column and row, and the
    // trends as the view's record set them (every trend on, the trends following the table's columns).
    EXPECT_EQ(stored("sel_item"), "1");
    EXPECT_EQ(stored("sel_row"), "1");
    EXPECT_EQ(stored("trend_config_type"), "0");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(stored("trend_en_" + std::to_string(i)), "1") << "trend " << i + 1;
}

// The view is attached before the device has read the instrument, whose information then counts four
// elements and two wiring groups where the device's list had six and three: the module, made again when the
// connected device shows the view, takes the instrument's counts. Columns 5 and 6 (the control pane's
// groups ΣA and ΣB) carry the groups' values, and no third group is looked for.
TEST(CycleViewScreenshots, TheModuleTakesTheConnectedInstrumentsElementsAndGroups)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path shot = support::ScreenshotFolder() / "cycle-view-four-elements.png";
    const DemoRun run = RunDemo(x,
                                {"--model", "QW760", "--sim-args", "--elements 4", "--plugin", "Periodpane",
                                 "--start", "--seconds", "8"},
                                shot, "four");
    for (int e = 1; e <= 4; ++e)
        EXPECT_NE(run.out.find("cycle 通道:" + std::to_string(e) + ",状态:0,大小:30"), std::string::npos)
            << "element " << e << "\n"
            << run.out;
    EXPECT_NE(run.out.find("cycle 组:2,大小:30"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("cycle 组:3"), std::string::npos) << run.out;
    QImage picture(QString::fromStdString(shot.string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(Count(picture, QColor(255, 204, 0)), 30) << "the state reads Complete in its colour";
    // The table's columns 5 and 6 (Q and S of the groups) in the table's light text.
    const int values = support::CountPixels(picture, QRect(592, 148, 236, 245),
                                            [](const QColor& c) { return c.value() > 150; });
    EXPECT_GT(values, 3500) << "columns 5 and 6 show no values (their dashes light about 1450 pixels)";
}

TEST(CycleViewScreenshots, AShortElementEndsInTimeOut)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    support::SimProcess sim({"--model", "QW760", "--address", kShortSimAddress, "--port", "9988"});
    ASSERT_TRUE(sim.started());
    support::SimCommand(kShortSimAddress, 9988, ":SIMulator:CBCYcle:FAULt SHORT,2");
    ASSERT_EQ(support::SimCommand(kShortSimAddress, 9988, ":SIMulator:CBCYcle:FAULt?"), "SHORT,2");
    const fs::path shot = support::ScreenshotFolder() / "cycle-view-timeout.png";
    const DemoRun run = RunDemo(x,
                                {"--model", "QW760", "--address", kShortSimAddress, "--port", "9988",
                                 "--plugin", "Periodpane", "--start", "--seconds", "8"},
                                shot, "short");
    EXPECT_NE(run.out.find("cycle 通道:1,状态:0,大小:30"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("cycle 通道:2,状态:0,大小:29"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("cycle 组:"), std::string::npos) << "no group is taken after the time-out";
    QImage picture(QString::fromStdString(shot.string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(Count(picture, QColor(204, 0, 0)), 30) << "the state reads Time Out in its colour";
    EXPECT_EQ(Count(picture, QColor(255, 204, 0)), 0);
}

// The instrument itself reports the time-out: the view never hands a frame to the module and aborts the
// module's measurement from the window's thread.
TEST(CycleViewScreenshots, AnInstrumentTimeOutAbortsWithoutAFrame)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    support::SimProcess sim({"--model", "QW760", "--address", kStatusSimAddress, "--port", "9988"});
    ASSERT_TRUE(sim.started());
    support::SimCommand(kStatusSimAddress, 9988, ":SIMulator:CBCYcle:FAULt STATUS,1,1");
    ASSERT_EQ(support::SimCommand(kStatusSimAddress, 9988, ":SIMulator:CBCYcle:FAULt?"), "STATUS,1,1");
    const fs::path shot = support::ScreenshotFolder() / "cycle-view-instrument-timeout.png";
    const DemoRun run = RunDemo(x,
                                {"--model", "QW760", "--address", kStatusSimAddress, "--port", "9988",
                                 "--plugin", "Periodpane", "--start", "--seconds", "6"},
                                shot, "status");
    EXPECT_NE(run.out.find("start 开始"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("cycle 通道:"), std::string::npos) << "no update reached the module\n" << run.out;
    QImage picture(QString::fromStdString(shot.string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(Count(picture, QColor(204, 0, 0)), 30) << "the state reads Time Out in its colour";
}

TEST(CycleViewScreenshots, FormMenuSoftKey1OpensItsChoiceBesideTheKey)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path shot = support::ScreenshotFolder() / "cycle-form-dialog.png";
    const DemoRun run = RunDemo(
        x, {"--model", "QW760", "--module", "Roundel", "--keys", "24,49", "--seconds", "3"}, shot, "form");
    EXPECT_NE(run.out.find("key 24=1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("key 49=1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("menu title Form"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("softkey 0 Sync Source \n(U1)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("softkey 4 Start flags=0"), std::string::npos) << run.out;
    // The keys read the labels as the module gave them: the '&' of the display type's value stays a
    // character (a push button would take it for a mnemonic marker).
    EXPECT_NE(run.out.find("|Display Type \n(Numeric & Graphic)|Display Setting|"), std::string::npos)
        << run.out;
    const std::string tag = "softkey rect 0 ";
    const auto at = run.out.find(tag);
    ASSERT_NE(at, std::string::npos) << run.out;
    int key[4] = {-1, -1, -1, -1};
    std::sscanf(run.out.c_str() + at + tag.size(), "%d,%d,%d,%d", &key[0], &key[1], &key[2], &key[3]);
    QImage picture(QString::fromStdString(shot.string()));
    ASSERT_FALSE(picture.isNull());
    // The demo's window lies at the screen's origin; the balloon's body lies left of its pointer, at the
    // key's middle height, in the dialogs' background.
    const int mid = (key[1] + key[3]) / 2;
    const int column = key[0] - 4; // the column's left edge is the display's right edge
    EXPECT_EQ(picture.pixelColor(column - (key[2] - key[0]) - 40, mid), QColor(43, 47, 51));
}

} // namespace

// The over-frequency and asymmetry tests as a person runs them: LiveViewDemo opens the test on the
// simulated QW760, whose scenario file drives the unit's power and frequency, with the suite's tick and the
// simulator running ten times as fast. The exported CSV equals what over_frequency_ref.py and
// asymmetry_ref.py (numpy, written apart from the C++) compute from the scenario file and the click times.
// Screenshots go to the build folder's screenshots/ (asymmetry.png, over-frequency.png).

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

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The CSV file as lines of UTF-8 text (the export writes GBK, one line feed per line).
QStringList CsvLines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QStringList lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\n') {
            lines << QString::fromStdWString(MBCS2Unicode(line.c_str()));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines << QString::fromStdWString(MBCS2Unicode(line.c_str()));
    return lines;
}

QStringList RefLines(const std::string& command)
{
    QStringList lines = QString::fromStdString(support::CommandOutput(command)).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

fs::path Root(const std::string& name)
{
    const fs::path root = support::DataRoot(name);
    fs::create_directories(root);
    return root;
}

TEST(OverFrequencyDemo, TheExportedStepsAreTheReferenceOfTheScenarioAndTheClicks)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path root = Root("over-frequency");
    const fs::path csv = root / "over-frequency.csv";
    const fs::path shot = support::ScreenshotFolder() / "over-frequency.png";
    fs::remove(shot);
    // The operator ticks the six steps 100 scenario seconds apart; the scenario changes frequency and power
    // 5 s after each tick.
    std::vector<std::string> args = {"--model",      "QW760",
                                     "--plugin",     "Gridwarden",
                                     "--view",       "1",
                                     "--time-scale", "10",
                                     "--sim-args",   "--scenario " SCENARIOS "/over-frequency.json",
                                     "--save",       csv.string(),
                                     "--do",         "text:1008=10000",
                                     "--do",         "click:1010",
                                     "--command",    "1100"};
    const int clicks[6] = {100, 200, 300, 400, 500, 600};
    for (int k = 0; k < 6; ++k) {
        args.push_back("--at");
        args.push_back(std::to_string(clicks[k]) + "=click:" + std::to_string(1041 + k));
    }
    // After the last step's settling minute: the chart, then the table and its export.
    args.insert(args.end(),
                {"--at", "665=shot:" + shot.string(), "--at", "666=command:1117", "--command", "1118"});
    args.insert(args.end(), {"--dump", "OverFreReportView", "--seconds", "1"});
    const support::DemoRun run = support::RunLiveViewDemo(x, root, args, {}, 240s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0);
    EXPECT_FALSE(run.Says("box 操作提示: 调整不能过快！"));

    const QStringList exported = CsvLines(csv);
    const QStringList ref = RefLines("/usr/bin/python3 " REF_DIR "/over_frequency_ref.py " SCENARIOS
                                     "/over-frequency.json 10000 100 200 300 400 500 600");
    ASSERT_EQ(ref.size(), 7) << ref.join('\n').toStdString();
    EXPECT_EQ(exported, ref) << exported.join('\n').toStdString();
    // Step 2 runs short of its target by more than the tolerance; step 6 asks for the starting power.
    ASSERT_EQ(exported.size(), 7);
    EXPECT_TRUE(exported[2].endsWith(QStringLiteral(",否")));
    EXPECT_TRUE(exported[6].startsWith(QStringLiteral("50Hz,8000.0000 W,8000.0000 W,")));
    EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
}

TEST(OverFrequencyDemo, StepsTooSoonOrWhilePausedAreRefused)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path root = Root("over-frequency-refused");
    const support::DemoRun run = support::RunLiveViewDemo(x, root, {"--model",      "QW760",
                                                                    "--plugin",     "Gridwarden",
                                                                    "--view",       "1",
                                                                    "--time-scale", "10",
                                                                    "--command",    "1100",
                                                                    "--at",         "2=click:1041",
                                                                    "--at",         "61=click:1042",
                                                                    "--command",    "1101",
                                                                    "--do",         "click:1042",
                                                                    "--do",         "checked:1042",
                                                                    "--seconds",    "1"},
                                                          {}, 120s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.Says("box 操作提示: 调整不能过快！"));
    EXPECT_TRUE(run.Says("box 操作提示: 测试未开始，请先启动测试"));
}

TEST(AsymmetryDemo, FailsOnASingleFrameWhileEveryMinuteStaysInside)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path root = Root("asymmetry");
    const fs::path csv = root / "asymmetry.csv";
    const fs::path shot = support::ScreenshotFolder() / "asymmetry.png";
    fs::remove(shot);
    const support::DemoRun run = support::RunLiveViewDemo(
        x, root,
        {"--model", "QW760", "--plugin", "Gridwarden", "--view", "2", "--time-scale", "10", "--sim-args",
         "--scenario " SCENARIOS "/asymmetry.json", "--save", csv.string(), "--command", "1100",
         // The five minutes end near 300 s of the tick; a loaded machine's slower
         // polls leave room up to 600 s before the status is read.
         "--at", "600=text?:1020", "--do", "shot:" + shot.string(), "--command", "1113", "--command", "1119",
         "--dump", "AsymmetryReportView", "--seconds", "1"},
        {}, 240s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("测试结束,测试不通过!"), std::string::npos);

    const QStringList exported = CsvLines(csv);
    QStringList ref = RefLines("/usr/bin/python3 " REF_DIR "/asymmetry_ref.py " SCENARIOS "/asymmetry.json");
    ASSERT_EQ(ref.size(), 12) << ref.join('\n').toStdString();
    EXPECT_EQ(ref.back(), QStringLiteral("verdict,不通过"));
    ref.removeLast();
    EXPECT_EQ(exported, ref) << exported.join('\n').toStdString();
    // Every minute's unbalance stays below the limit; only the largest single frame passes it.
    ASSERT_EQ(exported.size(), 11);
    const QStringList unbalance = exported[8].split(QLatin1Char(','));
    ASSERT_EQ(unbalance.size(), 6);
    for (int m = 1; m <= 5; ++m)
        EXPECT_LT(unbalance[m].split(QLatin1Char(' ')).front().toDouble(), 4600.0) << m;
    EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
}

} // namespace

// The active-power accuracy test as a person runs it: LiveViewDemo opens test 0 of Gridwarden on the
// simulated QW760 playing sim/scenarios/power-accuracy.json (channel 1 follows the staircase of PEmax
// 10000 W, step 6 six per cent of PEmax low in its judged minute; in every step the unit drops out for
// three seconds of the settling minute and spikes for six seconds in the judged minute, exactly 5 % at
// step 3 and 7 % at step 8) with the suite's tick 20 times faster; PEmax 10000 is typed and set, 1100
// starts the test, which ends by itself with "测试结束". The result table agrees with
// power_accuracy_ref.py's reckoning from the scenario file (set points, deviations and verdicts exactly,
// each mean within the range the frames' timing leaves), and 1105 exports it as a GBK CSV file that the
// script reads back with python's csv. The screenshot screenshots/power-accuracy.png shows the
// chart: the set-point staircase magenta, the limits red, the measured power green.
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
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

int Pixels(const QImage& image, QRgb colour)
{
    return support::CountPixels(image, image.rect(), [colour](const QColor& c) { return c.rgb() == colour; });
}

TEST(GridwardenDemo, AccuracyTestOnTheStaircaseEqualsTheReference)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path root = support::DataRoot("gridwarden-demo");
    fs::create_directories(root);
    const fs::path shot = support::ScreenshotFolder() / "power-accuracy.png";
    fs::remove(shot);
    const fs::path exported = root / "accuracy.csv";
    const support::DemoRun run = support::RunLiveViewDemo(
        x, root,
        {"--model", "QW760", "--plugin", "Gridwarden", "--view", "0", "--time-scale", "20", "--sim-args",
         "--scenario " GRIDWARDEN_SCENARIO, "--save", exported.string(), "--do", "text:1008=10000", "--do",
         "click:1010", "--do", "command:1100",
         // Twenty minutes and the states' late starts, in the tick's seconds.
         "--at", "1290=text?:1020", "--do", "shot:" + shot.string(), "--do", "command:1104", "--do",
         "command:1105", "--dump", "CPowerReportView", "--seconds", "1"},
        {}, 240s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.Says("text 1020 [测试结束]"));

    const std::vector<QStringList> shown = support::DumpRows(run.out, "CPowerReportView");
    ASSERT_EQ(shown.size(), 5u); // the header line, then the four rows
    const fs::path shownFile = root / "shown.txt";
    {
        std::ofstream out(shownFile);
        for (size_t r = 1; r < shown.size(); ++r)
            out << shown[r].join(QLatin1Char('\t')).toStdString() << '\n';
    }
    const std::string reference =
        support::CommandOutput("/usr/bin/python3 " GRIDWARDEN_REF " " GRIDWARDEN_SCENARIO " 10000 --csv '" +
                               exported.string() + "' --shown '" + shownFile.string() + "'");
    const QStringList expected =
        QString::fromStdString(reference).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), 6) << reference;
    EXPECT_EQ(expected[4], QStringLiteral("csv ok"));
    EXPECT_EQ(expected[5], QStringLiteral("shown ok"));
    // The rows the reference gives exactly; the means' ranges are the script's to check.
    for (int r : {0, 2, 3})
        EXPECT_EQ(shown[static_cast<size_t>(r) + 1].join(QLatin1Char('\t')), expected[r]) << r;

    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(Pixels(image, qRgb(255, 0, 255)), 200);
    EXPECT_GT(Pixels(image, qRgb(255, 0, 0)), 100);
    EXPECT_GT(Pixels(image, qRgb(0, 255, 0)), 200);
}

} // namespace

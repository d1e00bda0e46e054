// The characteristic-curve test as a user runs it, in LiveViewDemo on the simulator playing
// sim/scenarios/curve.json under an X server of the test's own: PEMax 19000 W, tolerance 50 var, the default
// curve; the table shown (1121) and exported (1122) is judged by curve_ref.py (numpy, apart from the C++
// code) against the scenario file, and the comparison chart (1124) is written to
// screenshots/curve-compare.png, where its characteristic and test points are counted; the running test
// with its live charts is screenshots/curve-live.png.

#include "base/ProgramFolder.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Output(const std::string& command, int& code)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[512];
    size_t n = 0;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    code = pipe ? ::pclose(pipe) : -1;
    return out;
}

TEST(CurveDemo, EveryLevelChangeIsOneRowJudgedAsNumpyJudgesTheScenario)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path root = support::DataRoot("curve-demo");
    fs::create_directories(root);
    const fs::path csv = root / "curve.csv";
    const fs::path shot = support::ScreenshotFolder() / "curve-compare.png";
    const fs::path live = support::ScreenshotFolder() / "curve-live.png";
    fs::remove(shot);
    fs::remove(live);
    // The tick five times over: the 280 frames of the scenario at 250 ms take 14 s. The table is looked at
    // 240 s of the tick after the opening, 960 frames' worth: the last level's verification (frame 250) is
    // in even if each of the device's exchanges takes almost four times its 50 ms.
    const support::DemoRun run =
        support::RunLiveViewDemo(x, root, {"--model",      "QW760",
                                           "--plugin",     "Gridwarden",
                                           "--view",       "3",
                                           "--sim-args",   "--scenario " + std::string(CURVE_SCENARIO),
                                           "--time-scale", "5",
                                           "--save",       csv.string(),
                                           "--do",         "text:1019=50",
                                           "--do",         "click:1010",
                                           "--command",    "1100",
                                           "--at",         "42=shot:" + live.string(),
                                           "--at",         "240=command:1121",
                                           "--command",    "1122",
                                           "--command",    "1124",
                                           "--seconds",    "1",
                                           "--dump",       "CharacterCurveReportView",
                                           "--screenshot", shot.string()},
                                 {}, 240s);
    std::printf("%s", run.out.c_str());
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.Says("files save: 1"));
    // The running test with its live charts, part-way through the fifth level.
    EXPECT_TRUE(fs::exists(live));
    // The shown table: captions, six rows, the two that the curve does not judge as it asks.
    EXPECT_NE(run.out.find("\n1000.00W -> 5000.00W\t5000.0000 W\t0.2632\t"), std::string::npos);
    EXPECT_NE(run.out.find("\t601.7357 var\t0.0000 var\t601.7357 var\t不符合\n"), std::string::npos);
    EXPECT_NE(run.out.find("\n19000.00W -> 20000.00W\t20000.0000 W\t1.0526\t"), std::string::npos);

    int code = 0;
    const std::string judged = Output(
        "/usr/bin/python3 " CURVE_REF " " CURVE_SCENARIO " '" + csv.string() + "' 19000 50 2>&1", code);
    EXPECT_EQ(code, 0) << judged;
    EXPECT_EQ(judged, "ok\n");

    // The comparison chart: the magenta characteristic and the green test points over it.
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    int magenta = 0;
    int green = 0;
    for (int py = 0; py < image.height(); ++py)
        for (int px = 0; px < image.width(); ++px) {
            const QColor c = image.pixelColor(px, py);
            magenta += c.red() > 200 && c.green() < 60 && c.blue() > 200;
            green += c.red() < 60 && c.green() > 200 && c.blue() < 60;
        }
    EXPECT_GT(magenta, 300);
    EXPECT_GT(green, 300);
}

} // namespace

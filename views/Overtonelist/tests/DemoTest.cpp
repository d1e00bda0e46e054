// The view as a person sees it: LiveViewDemo opens it on the simulated QW750 under an X server of the
// test's own, starts it, picks the ribbon's entries for each of the five views and prints the tables; the
// windows go to the build folder's screenshots/overtonelist-*.png. The sub-group list shows the simulator's
// fundamental and its few per cent of odd harmonics, and after 60Hz is chosen the frequency column reads
// 30, 90, 150.
#include "tests/support/DemoProgram.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct DemoRun : support::DemoRun {
    // The rows of the dumped table, header first, cells split.
    std::vector<QStringList> Table() const
    {
        std::vector<QStringList> rows;
        bool in = false;
        for (const QString& line : QString::fromStdString(out).split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("dump end")))
                break;
            if (in)
                rows.push_back(line.split(QLatin1Char('\t')));
            else if (line.startsWith(QStringLiteral("dump ")))
                in = true;
        }
        return rows;
    }
};

DemoRun RunDemo(const support::XServer& x, const std::string& name, std::vector<std::string> args)
{
    const fs::path shot = support::ScreenshotFolder() / ("overtonelist-" + name + ".png");
    fs::remove(shot);
    std::vector<std::string> all = {"--model", "QW750", "--plugin", "Overtonelist", "--start"};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--seconds", "4", "--screenshot", shot.string()});
    const DemoRun run{support::RunLiveViewDemo(x, support::DataRoot(name), all)};
    std::printf("---- %s ----\n%s", name.c_str(), run.out.c_str());
    EXPECT_TRUE(QImage(QString::fromStdString(shot.string())).width() > 0) << shot;
    return run;
}

// The number at the head of a cell ("230.12345V" -> 230.12345).
double Number(const QString& cell)
{
    return std::strtod(cell.toStdString().c_str(), nullptr);
}

} // namespace

TEST(OvertonelistDemo, TheSubgroupListShowsTheSimulatorsHarmonics)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const DemoRun run = RunDemo(x, "subgroups", {"--dump", "SubgroupList"});
    EXPECT_EQ(run.code, 0);
    const auto rows = run.Table();
    ASSERT_GE(rows.size(), 52u);
    EXPECT_EQ(rows[0][0], QStringLiteral("次数"));
    EXPECT_EQ(rows[0][1], QStringLiteral("U1"));
    // Row n + 1 is order n: the fundamental of element 1 is 230 V, its odd harmonics 1.5, 3 and 1 per cent.
    const double u1 = Number(rows[2][1]);
    EXPECT_NEAR(u1, 230.0, 230.0 * 0.005);
    EXPECT_NEAR(Number(rows[4][1]) / u1 * 100, 1.5, 0.01);
    EXPECT_NEAR(Number(rows[6][1]) / u1 * 100, 3.0, 0.01);
    EXPECT_NEAR(Number(rows[8][1]) / u1 * 100, 1.0, 0.01);
    EXPECT_NEAR(Number(rows[3][1]), 0.0, 1e-9);
    // The interharmonic centre frequencies at 50 Hz; the frame's orders end at 50.
    EXPECT_EQ(rows[2][7], QStringLiteral("75"));
    EXPECT_EQ(rows[52][1], QStringLiteral("------"));
    // The interharmonic block ends one row earlier: between orders 49 and 50 there is one, after 50 none.
    EXPECT_EQ(rows[50][8].right(1), QStringLiteral("V"));
    EXPECT_EQ(rows[51][8], QStringLiteral("------"));
}

TEST(OvertonelistDemo, SixtyHertzMovesTheFrequencyColumn)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const DemoRun run = RunDemo(x, "60hz", {"--ribbon", "102=60Hz", "--dump", "SubgroupList"});
    EXPECT_EQ(run.code, 0);
    const auto rows = run.Table();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[1][7], QStringLiteral("30"));
    EXPECT_EQ(rows[2][7], QStringLiteral("90"));
    EXPECT_EQ(rows[3][7], QStringLiteral("150"));
}

TEST(OvertonelistDemo, TheOtherViewsShowTheirValues)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    {
        const DemoRun run = RunDemo(x, "indices", {"--ribbon", "101=谐波/间谐波指标", "--dump", "IndexList"});
        const auto rows = run.Table();
        ASSERT_EQ(rows.size(), 18u);
        EXPECT_EQ(rows[1][0], QStringLiteral("Uthd"));
        // Element 1's voltage distortion: 1.5, 3, 1, 0.5 and 0.3 per cent harmonics.
        EXPECT_NEAR(Number(rows[1][1]), std::sqrt(1.5 * 1.5 + 9 + 1 + 0.25 + 0.09), 0.01);
    }
    {
        const DemoRun run = RunDemo(x, "iec-class-c",
                                    {"--ribbon", "100=IEC61000-3-2", "--ribbon", "101=列表", "--ribbon",
                                     "105=C类设备", "--dump", "IecList"});
        const auto rows = run.Table();
        ASSERT_EQ(rows.size(), 41u);
        EXPECT_EQ(rows[0][2], QStringLiteral("限值"));
        // Class C: the values in per cent of the fundamental.
        EXPECT_EQ(rows[1][1], QStringLiteral("100.0000 V"));
        EXPECT_NEAR(Number(rows[5][1]), 3.0, 0.01);
    }
    EXPECT_EQ(RunDemo(x, "spectrum", {"--ribbon", "101=功率谱", "--ribbon", "106=棒状图"}).code, 0);
    EXPECT_EQ(RunDemo(x, "bars", {"--ribbon", "100=IEC61000-3-2", "--ribbon", "101=图形视图"}).code, 0);
}

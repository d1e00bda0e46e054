// The over-frequency data process fed frame by frame on a standing tick. Each case is a script of step
// acceptances and frames; the expected rows are worked out by hand from the reduction rule (40 % of the
// starting power per hertz above 50.2 Hz, tolerance 10 % of PEMax), never by the code under test.

#include "views/gridwarden/core/OverFreDataProcess.h"

#include "views/gridwarden/core/tests/FakeTick.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using gridwarden::testing::FakeTick;

// One line of a script: at tick, either the operator accepts step (step >= 0, p unused) or a frame with
// P = p arrives (step -1). Frames carry the nominal frequency of the current step.
struct Line {
    std::uint32_t tick;
    int step;
    double p;
};

struct RowCase {
    const char* name;
    double maxPower;
    std::vector<Line> script;
    std::vector<OverFreStepRow> rows;
    std::wstring lastText; // the text of the last frame; empty: not checked
};

void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << c.name;
}

// Records what the observers are told, so that a case can also look at the published records.
struct Recorder : IUpdatePromptMsg {
    void UpdateOverFrequency(const OverFrePromptInfo* info) override { records.push_back(*info); }
    std::vector<OverFrePromptInfo> records;
};

std::vector<OverFrePromptInfo> Play(OverFreDataProcess& process, OverFreSettings& settings, FakeTick& tick,
                                    const std::vector<Line>& script)
{
    Recorder recorder;
    process.AddObserver(&recorder);
    GeneralData data;
    for (const Line& line : script) {
        tick.set(line.tick);
        if (line.step >= 0) {
            settings.step = line.step;
            settings.stepTick = line.tick;
            continue;
        }
        data.values = {line.p, settings.frequencies[settings.step]};
        process.Process(&data);
        EXPECT_EQ(data.consumed, 2);
    }
    process.RemoveObserver(&recorder);
    return recorder.records;
}

class OverFreRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(OverFreRows, KeepTheLargestDeviationOfEachStep)
{
    const RowCase& c = GetParam();
    FakeTick tick(1);
    OverFreSettings settings;
    settings.maxPower = c.maxPower;
    OverFreDataProcess process;
    process.Start(&settings);
    const auto records = Play(process, settings, tick, c.script);
    ASSERT_FALSE(records.empty());
    const OverFrePromptInfo& last = records.back();
    ASSERT_EQ(last.stepRows.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        EXPECT_NEAR(last.stepRows[i].measuredPower, c.rows[i].measuredPower, 1e-9);
        EXPECT_NEAR(last.stepRows[i].targetPower, c.rows[i].targetPower, 1e-9);
        EXPECT_NEAR(last.stepRows[i].deviation, c.rows[i].deviation, 1e-9);
        EXPECT_EQ(last.stepRows[i].withinTolerance, c.rows[i].withinTolerance);
    }
    if (!c.lastText.empty()) {
        EXPECT_EQ(last.text, c.lastText);
    }
}

// Step 1 at 1000 ms; its frames are judged from 61000 ms on. Step 2 at 100000 ms, judged from 160000 ms.
constexpr std::uint32_t kStep1 = 1000;
constexpr std::uint32_t kStep2 = 100000;

INSTANTIATE_TEST_SUITE_P(
    Scripts, OverFreRows,
    ::testing::Values(
        RowCase{"StillSettlingAt59999Ms",
                1000,
                {{kStep1, 1, 0}, {kStep1 + 59999, -1, 800}},
                {},
                L"调节稳定过程，不做统计..."},
        RowCase{
            "JudgedAt60000Ms", 1000, {{kStep1, 1, 0}, {kStep1 + 60000, -1, 800}}, {{800, 800, 0, 1}}, L""},
        // PEMax 1000 W, P0 800 W: 50.7 Hz asks for 800 - 0.4 * 800 * 0.5 = 640 W, limits 540 and 740 W.
        RowCase{"JustInsideTheUpperLimit",
                1000,
                {{kStep1, 1, 0}, {61000, -1, 800}, {kStep2, 2, 0}, {kStep2 + 60000, -1, 739.9}},
                {{800, 800, 0, 1}, {739.9, 640, 99.9, 1}},
                L""},
        RowCase{"ExactlyTenPercentIsOutside",
                1000,
                {{kStep1, 1, 0}, {61000, -1, 800}, {kStep2, 2, 0}, {kStep2 + 60000, -1, 740}},
                {{800, 800, 0, 1}, {740, 640, 100, 0}},
                L""},
        RowCase{"FramesOfTheSettlingMinuteAreNotJudged",
                1000,
                {{kStep1, 1, 0}, {61000, -1, 800}, {kStep2, 2, 0}, {kStep2 + 59999, -1, 100}},
                {{800, 800, 0, 1}},
                L"调节稳定过程，不做统计..."},
        // 580 W deviates by 60 W like 700 W before it: the row keeps its first frame; 570 W (70 W) replaces.
        RowCase{"EqualDeviationDoesNotReplace",
                1000,
                {{kStep1, 1, 0},
                 {61000, -1, 800},
                 {kStep2, 2, 0},
                 {kStep2 + 60000, -1, 700},
                 {kStep2 + 61000, -1, 580}},
                {{800, 800, 0, 1}, {700, 640, 60, 1}},
                L""},
        RowCase{"LargerDeviationReplaces",
                1000,
                {{kStep1, 1, 0},
                 {61000, -1, 800},
                 {kStep2, 2, 0},
                 {kStep2 + 60000, -1, 700},
                 {kStep2 + 61000, -1, 570}},
                {{800, 800, 0, 1}, {570, 640, 70, 1}},
                L""},
        // PEMax 5000 W (tolerance 500 W): a first frame 600 W short fails the step, and a later frame on
        // target does not turn it back into a pass.
        RowCase{"AShortfallIsKeptAsItsSize",
                5000,
                {{kStep1, 1, 0},
                 {61000, -1, 800},
                 {kStep2, 2, 0},
                 {kStep2 + 60000, -1, 40},
                 {kStep2 + 61000, -1, 640}},
                {{800, 800, 0, 1}, {40, 640, 600, 0}},
                L""},
        // The whole walk, P on target at every step: 640, 496 (51.15 Hz: 800 - 0.4 * 800 * 0.95), 640,
        // 800, and 800 again at 50 Hz, where nothing is reduced.
        RowCase{"AllSixSteps",
                1000,
                {{kStep1, 1, 0},
                 {61000, -1, 800},
                 {100000, 2, 0},
                 {160000, -1, 640},
                 {200000, 3, 0},
                 {260000, -1, 496},
                 {300000, 4, 0},
                 {360000, -1, 640},
                 {400000, 5, 0},
                 {460000, -1, 800},
                 {500000, 6, 0},
                 {560000, -1, 790}},
                {{800, 800, 0, 1},
                 {640, 640, 0, 1},
                 {496, 496, 0, 1},
                 {640, 640, 0, 1},
                 {800, 800, 0, 1},
                 {790, 800, 10, 1}},
                L""}));

TEST(OverFreDataProcess, PublishesLimitsAndTheSignedDeviationOfEveryFrame)
{
    FakeTick tick(1);
    OverFreSettings settings;
    settings.maxPower = 1000;
    OverFreDataProcess process;
    process.Start(&settings);
    const auto records = Play(process, settings, tick,
                              {{kStep1, 1, 0},
                               {30000, -1, 800},
                               {61000, -1, 800},
                               {kStep2, 2, 0},
                               {kStep2 + 1000, -1, 700},
                               {kStep2 + 60000, -1, 600}});
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].statisticsOn, 0);
    EXPECT_FLOAT_EQ(records[0].frameCount, 0);
    EXPECT_FLOAT_EQ(records[3].frameCount, 3);
    // While step 2 settles the frame is compared with step 1's target.
    EXPECT_EQ(records[2].statisticsOn, 1);
    EXPECT_DOUBLE_EQ(records[2].deviation, -100);
    EXPECT_DOUBLE_EQ(records[3].targetPower, 640);
    EXPECT_DOUBLE_EQ(records[3].deviation, -40);
    EXPECT_DOUBLE_EQ(records[3].upperLimit, 740);
    EXPECT_DOUBLE_EQ(records[3].lowerLimit, 540);
    EXPECT_DOUBLE_EQ(records[3].frequency, 50.7);
}

TEST(OverFreDataProcess, ANewStartForgetsTheRowsAndTheBasePower)
{
    FakeTick tick(1);
    OverFreSettings settings;
    settings.maxPower = 1000;
    OverFreDataProcess process;
    process.Start(&settings);
    Play(process, settings, tick, {{kStep1, 1, 0}, {61000, -1, 800}});
    ASSERT_EQ(process.promptInfo().stepRows.size(), 1u);

    process.Start(&settings);
    EXPECT_TRUE(process.promptInfo().stepRows.empty());
    EXPECT_EQ(process.promptInfo().statisticsOn, 0);
    EXPECT_EQ(process.basePower(), 0);
    // The frame counter starts again; a second step 1 takes the new power as its base.
    const auto records = Play(process, settings, tick, {{200000, 1, 0}, {260000, -1, 900}});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FLOAT_EQ(records[0].frameCount, 0);
    ASSERT_EQ(records[0].stepRows.size(), 1u);
    EXPECT_DOUBLE_EQ(records[0].stepRows[0].targetPower, 900);
}

TEST(OverFreDataProcess, DoesNothingBeforeItsFirstStart)
{
    OverFreDataProcess process;
    Recorder recorder;
    process.AddObserver(&recorder);
    GeneralData data{{800, 50}, 7};
    process.Process(&data);
    EXPECT_TRUE(recorder.records.empty());
    EXPECT_EQ(data.consumed, 7);
    process.RemoveObserver(&recorder);
}

TEST(OverFreTargetPower, ReducesOnlyAboveTheThreshold)
{
    struct Case {
        double f, target;
    } cases[] = {{50.0, 8000}, {50.2, 8000}, {50.7, 6400}, {51.15, 4960}, {49.8, 8000}};
    for (const Case& c : cases)
        EXPECT_NEAR(OverFreTargetPower(8000, c.f), c.target, 1e-9) << c.f;
}

} // namespace

// The characteristic-curve test's data process driven frame by frame on a fake tick: the ring's rhythm,
// the status texts and progress, the judging of each verification against the curve (expected values
// worked out with numpy apart from the code), restarts and elapsed time across the tick's wrap.

#include "views/gridwarden/core/CharacterCurve.h"
#include "views/gridwarden/core/CurveTestDataProcess.h"
#include "views/gridwarden/core/tests/FakeTick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::vector<CurvePoint> kDefaultCurve = {{0, 1}, {0.2, 1}, {0.5, 1}, {1, 0.9}};

// Keeps a copy of every publication.
class Recorder : public IUpdatePromptMsg {
public:
    void UpdateCurve(const CurvePromptInfo* info) override { seen.push_back(*info); }
    std::vector<CurvePromptInfo> seen;
};

struct Frame {
    double P, Q, S, lambda;
};

class CurveProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        CharacterCurve::Instance().SetPoints(kDefaultCurve);
        settings.maxPower = 19000;
        settings.qDeviation = 50;
        settings.hopThreshold = 950;
        process.AddObserver(&recorder);
    }
    void TearDown() override { process.RemoveObserver(&recorder); }

    void Feed(const Frame& f)
    {
        GeneralData data;
        data.values = {f.P, f.Q, f.S, f.lambda};
        process.Process(&data);
        ASSERT_EQ(data.consumed, 4);
    }
    // Three frames at `before`, the jump to `after` and the ten frames that settle and verify it; returns
    // the judged row.
    CurveTestRow Jump(double before, const Frame& after)
    {
        for (int i = 0; i < 3; ++i)
            Feed({before, 0, before, 1});
        for (int i = 0; i < 11; ++i)
            Feed(after);
        const CurvePromptInfo& info = process.promptInfo();
        EXPECT_EQ(info.rowCount, static_cast<int>(info.rows.size()));
        return info.rows.back();
    }

    gridwarden::testing::FakeTick tick{1000};
    CurveTestSettings settings;
    CurveTestDataProcess process;
    Recorder recorder;
};

std::wstring Phase(const std::wstring& text)
{
    // Strips the dots and the blank after the third.
    std::wstring t = text;
    while (!t.empty() && (t.back() == L'.' || t.back() == L' '))
        t.pop_back();
    return t;
}

TEST_F(CurveProcess, JumpSettlesForEightFramesAndIsJudgedOnTheTenthFrameAfterIt)
{
    process.Start(&settings);
    // Frames 1 to 3 level, frame 4 (k) jumps by 960 W, frames k+1 .. k+10 settle and verify; the values of
    // k+9 and k+10 differ so the row shows which frame was judged.
    std::vector<Frame> frames = {
        {1000, 0, 1000, 1}, {1000, 0, 1000, 1}, {1000, 0, 1000, 1}, {1960, 0, 1960, 1}};
    for (int i = 1; i <= 8; ++i)
        frames.push_back({1960, 1, 1960, 1});
    frames.push_back({1960, 2, 1961, 0.999});   // k+9: accepted by the verification
    frames.push_back({5000, 40, 5001, 0.9998}); // k+10: ends it
    for (const Frame& f : frames)
        Feed(f);

    // One publication per frame, and one more after the verification.
    ASSERT_EQ(recorder.seen.size(), frames.size() + 1);
    const std::wstring watch = L"测试进行中,检测有功功率跳变过程";
    const std::wstring wait = L"测试进行中,已检测到有功功率跳变，即将校验特征曲线";
    const std::wstring verify = L"测试进行中,校验特征曲线值";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Phase(recorder.seen[i].text), watch) << i;
        EXPECT_EQ(recorder.seen[i].waitingAfterHop, 0);
        EXPECT_EQ(recorder.seen[i].verifying, 0);
    }
    // The jump frame adds the row unpublished; its hop text is in the next publication.
    ASSERT_EQ(recorder.seen[4].rows.size(), 1u);
    EXPECT_EQ(recorder.seen[4].rows[0].hopText, L"1000.00W -> 1960.00W");
    EXPECT_EQ(recorder.seen[4].rowCount, 0);
    const int progress[] = {12, 25, 37, 50, 62, 75, 87, 100};
    for (int i = 0; i < 8; ++i) {
        const CurvePromptInfo& p = recorder.seen[4 + i];
        EXPECT_EQ(Phase(p.text), wait) << i;
        EXPECT_EQ(p.progress, progress[i]) << i;
        EXPECT_EQ(p.waitingAfterHop, 1);
        EXPECT_EQ(p.verifying, 0);
    }
    for (int i = 12; i <= 13; ++i) {
        EXPECT_EQ(Phase(recorder.seen[i].text), verify) << i;
        EXPECT_EQ(recorder.seen[i].waitingAfterHop, 0);
        EXPECT_EQ(recorder.seen[i].verifying, 1);
        EXPECT_EQ(recorder.seen[i].rowCount, 0);
    }
    const CurvePromptInfo& judged = recorder.seen[14];
    ASSERT_EQ(judged.rowCount, 1);
    const CurveTestRow& row = judged.rows[0];
    EXPECT_EQ(row.P, 5000);
    EXPECT_EQ(row.Q, 40);
    EXPECT_EQ(row.S, 5001);
    EXPECT_EQ(row.lambda, 0.9998);
    EXPECT_EQ(process.currentState()->kind, ITestState::kJumpWatch);

    // The watch starts again with an empty window: two more frames at 5000 W and a third far off report
    // the next jump on the third frame after the judged one, not earlier.
    recorder.seen.clear();
    Feed({5000, 0, 5000, 1});
    Feed({9000, 0, 9000, 1});
    EXPECT_EQ(process.promptInfo().rows.size(), 1u);
    Feed({9000, 0, 9000, 1});
    ASSERT_EQ(process.promptInfo().rows.size(), 2u);
    EXPECT_EQ(process.promptInfo().rows[1].hopText, L"5000.00W -> 9000.00W");
}

TEST_F(CurveProcess, AChangeOfExactlyTheThresholdIsNoJump)
{
    process.Start(&settings);
    for (double p : {1000.0, 1000.0, 1950.0, 1950.0, 1000.0, 1000.0})
        Feed({p, 0, p, 1});
    EXPECT_TRUE(process.promptInfo().rows.empty());
    EXPECT_EQ(process.currentState()->kind, ITestState::kJumpWatch);
}

struct JudgeCase {
    const char* name;
    std::vector<CurvePoint> curve;
    double maxPower;
    Frame frame;
    int hasCharacteristic;
    double lambdaChar, lambdaDiff, qChar, qDiff;
    int conforms;
};

void PrintTo(const JudgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Judging : public CurveProcess, public ::testing::WithParamInterface<JudgeCase> {};

TEST_P(Judging, RowsCarryTheCharacteristicAndTheVerdict)
{
    const JudgeCase& c = GetParam();
    CharacterCurve::Instance().SetPoints(c.curve);
    settings.maxPower = c.maxPower;
    settings.hopThreshold = 100;
    process.Start(&settings);
    const CurveTestRow row = Jump(0, c.frame);
    EXPECT_EQ(row.hasCharacteristic, c.hasCharacteristic);
    EXPECT_NEAR(row.lambdaChar, c.lambdaChar, 1e-9);
    EXPECT_NEAR(row.lambdaDiff, c.lambdaDiff, 1e-9);
    EXPECT_NEAR(row.qChar, c.qChar, 1e-6);
    EXPECT_NEAR(row.qDiff, c.qDiff, 1e-6);
    EXPECT_EQ(row.conforms, c.conforms);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Judging,
    ::testing::Values(
        JudgeCase{"OnTheCurve",
                  kDefaultCurve,
                  19000,
                  {17100, 7300, 18587, 0.92},
                  1,
                  0.92,
                  0.0,
                  7284.569495929102,
                  15.430504070897769,
                  1},
        JudgeCase{"DeviationEqualToTheToleranceConforms",
                  kDefaultCurve,
                  19000,
                  {5000, 50, 5000.25, 0.99995},
                  1,
                  1.0,
                  0.00005,
                  0.0,
                  50.0,
                  1},
        JudgeCase{"DeviationAboveTheToleranceDoesNot",
                  kDefaultCurve,
                  19000,
                  {5000, -50.5, 5000.25, 0.99995},
                  1,
                  1.0,
                  0.00005,
                  0.0,
                  50.5,
                  0},
        JudgeCase{"AboveTheCurve", kDefaultCurve, 19000, {20000, 9700, 22228, 0.9}, 0, -1, -1, -1, -1, 0},
        JudgeCase{"SinglePoint", {{0.5, 1}}, 19000, {9500, 0, 9500, 1}, 0, -1, -1, -1, -1, 0},
        JudgeCase{"LambdaZeroAtTheOperatingPoint",
                  {{0, 1}, {1, -1}},
                  1000,
                  {500, 500, 500, 0},
                  0,
                  -1,
                  -1,
                  -1,
                  -1,
                  0},
        JudgeCase{"ZeroWidthPieceUsesItsNeighbour",
                  {{0, 1}, {0, 0.8}, {1, 0.9}},
                  1000,
                  {750, 400, 857, 0.875},
                  1,
                  0.875,
                  0.0,
                  414.96250137936613,
                  14.96250137936613,
                  1}),
    [](const ::testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

TEST_F(CurveProcess, ElapsedTimeCountsFromTheStartAcrossTheTickWrap)
{
    tick.set(0xFFFFF000u);
    process.Start(&settings);
    tick.set(0x00000800u); // 0x1800 ms later
    Feed({1000, 0, 1000, 1});
    EXPECT_FLOAT_EQ(process.promptInfo().elapsedSeconds, 6.144f);
}

TEST_F(CurveProcess, RestartClearsRowsAndTimeButNotTheDots)
{
    process.Start(&settings);
    Jump(1000, {5000, 0, 5000, 1});
    ASSERT_EQ(process.promptInfo().rowCount, 1);
    const std::wstring last = recorder.seen.back().text;
    const auto dots = [](const std::wstring& t) { return std::count(t.begin(), t.end(), L'.'); };

    tick.advance(5000);
    process.Start(&settings);
    EXPECT_TRUE(process.promptInfo().rows.empty());
    EXPECT_EQ(process.promptInfo().rowCount, 0);
    recorder.seen.clear();
    Feed({1000, 0, 1000, 1});
    EXPECT_EQ(process.promptInfo().elapsedSeconds, 0.0f);
    // The last text before the restart came from the verification frame's publication; the verification's
    // own publication reuses it, so the next frame's dots are one more (mod 7).
    EXPECT_EQ(dots(recorder.seen[0].text), (dots(last) + 1) % 7);
}

TEST_F(CurveProcess, NotStartedOrClearedDoesNothing)
{
    GeneralData data;
    data.values = {1, 2, 3, 4};
    process.Process(&data);
    EXPECT_TRUE(recorder.seen.empty());
    process.Start(&settings);
    process.Clear();
    process.Process(&data);
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(process.currentState(), nullptr);
}

} // namespace

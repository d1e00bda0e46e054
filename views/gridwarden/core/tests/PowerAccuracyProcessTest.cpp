// The accuracy test's chain on a fake tick, frame by frame, and its set points and limit.

#include "views/gridwarden/core/PowerAccuracyDataProcess.h"
#include "views/gridwarden/core/PowerAccuracyLimits.h"
#include "views/gridwarden/core/tests/FakeTick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using gridwarden::testing::FakeTick;

struct Recorder final : IUpdatePromptMsg {
    std::vector<PowerAccuracyPromptInfo> records;
    void UpdatePowerAccuracy(const PowerAccuracyPromptInfo* info) override { records.push_back(*info); }
};

// One frame a second from one second after the start, P of frame i being i. The first waiting minute
// starts at frame 1 and ends on frame 61 (60 s later); the statistics minute then takes frames 62 to 122,
// and every later step repeats that 122-frame pattern. Step k's mean is thus (122k+62 + 122k+122) / 2.
TEST(PowerAccuracyProcess, TenStepsOnTheFakeTickGiveTheMeansOfTheJudgedMinutes)
{
    FakeTick tick(0xFFFF0000u); // the twenty minutes run across the tick's wrap
    PowerAccuracyDataProcess process;
    Recorder recorder;
    process.AddObserver(&recorder);
    process.Start();

    GeneralData data;
    int frame = 0;
    PowerAccuracyPromptInfo atFiveMinutes;
    while (process.currentState() && frame < 2000) {
        ++frame;
        tick.advance(1000);
        data.values = {static_cast<double>(frame)};
        process.Process(&data);
        EXPECT_EQ(data.consumed, 1);
        if (frame == 300)
            atFiveMinutes = recorder.records.back();
    }
    EXPECT_EQ(frame, 1220);

    const PowerAccuracyPromptInfo& last = recorder.records.back();
    EXPECT_EQ(last.text, L"测试结束");
    EXPECT_EQ(last.progress, 100);
    ASSERT_EQ(last.minuteMeans.size(), 10u);
    for (int k = 0; k < 10; ++k)
        EXPECT_DOUBLE_EQ(last.minuteMeans[static_cast<size_t>(k)], 122.0 * k + 92.0) << "step " << k;
    EXPECT_EQ(last.meanCount, 10);

    EXPECT_FLOAT_EQ(atFiveMinutes.minutes, 3.0f);
    EXPECT_EQ(atFiveMinutes.progress, 25);
    EXPECT_DOUBLE_EQ(atFiveMinutes.power, 300.0);

    // Frame records only: the phases follow the states (frame 61 still in the waiting minute, 62 judged).
    std::vector<const PowerAccuracyPromptInfo*> perFrame;
    for (const auto& r : recorder.records)
        if (r.text != L"测试结束" && r.power == static_cast<double>(perFrame.size() + 1))
            perFrame.push_back(&r);
    ASSERT_GE(perFrame.size(), 123u);
    EXPECT_EQ(perFrame[60]->phase, 0);
    EXPECT_EQ(perFrame[61]->phase, 1);
    EXPECT_EQ(perFrame[121]->phase, 1);
    EXPECT_EQ(perFrame[122]->phase, 0);
    EXPECT_EQ(perFrame[122]->meanCount, 1);
    EXPECT_EQ(perFrame[0]->minutes, static_cast<float>(1.0 / 60.0 - 2.0));

    // The record that brings a minute's mean is no frame to judge: its frame was judged in its own record
    // against the step that just ended, not again against the next step's set point.
    int means = 0;
    for (const auto& r : recorder.records) {
        if (r.meanCount > means) {
            EXPECT_EQ(r.phase, 0) << "mean " << r.meanCount;
            means = r.meanCount;
        }
    }
    EXPECT_EQ(means, 10);

    // A process without a current state takes no frame.
    const size_t before = recorder.records.size();
    process.Process(&data);
    EXPECT_EQ(recorder.records.size(), before);
}

TEST(PowerAccuracyProcess, ProgressTextNamesThePhaseAndCyclesItsDots)
{
    FakeTick tick(1000);
    PowerAccuracyDataProcess process;
    Recorder recorder;
    process.AddObserver(&recorder);
    process.Start();
    GeneralData data{{5.0}, 0};
    std::set<std::wstring> tails;
    for (int i = 0; i < 7; ++i) {
        tick.advance(1000);
        process.Process(&data);
        const std::wstring& text = recorder.records.back().text;
        const std::wstring head = L"测试进行中,调节稳定过程";
        ASSERT_EQ(text.rfind(head, 0), 0u) << i;
        tails.insert(text.substr(head.size()));
    }
    EXPECT_EQ(tails, (std::set<std::wstring>{L"", L".", L"..", L"... ", L"... .", L"... ..", L"... ..."}));
}

// A frame without values still times the minute; a statistics minute that saw no value records 0.
TEST(PowerAccuracyProcess, AMinuteWithoutValuesRecordsZero)
{
    FakeTick tick(1000);
    PowerAccuracyDataProcess process;
    Recorder recorder;
    process.AddObserver(&recorder);
    process.Start();
    GeneralData data;
    for (int i = 0; i < 62; ++i) {
        tick.advance(1000);
        process.Process(&data);
        EXPECT_EQ(data.consumed, 0);
    }
    ASSERT_EQ(recorder.records.back().minuteMeans.size(), 1u);
    EXPECT_EQ(recorder.records.back().minuteMeans[0], 0.0);
}

TEST(PowerAccuracyLimits, SetPointsAndTheFivePercentLimit)
{
    struct Case {
        double maxPower;
        std::vector<double> points;
        double limit;
    };
    const std::vector<Case> cases = {
        {3.5, {3.5, 3.15, 2.8, 2.45, 2.1, 1.75, 1.4, 1.05, 0.7, 0.35}, 0.175},
        {10000, {10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000}, 500},
    };
    for (const Case& c : cases) {
        const auto points = gridwarden::AccuracySetPoints(c.maxPower);
        for (size_t k = 0; k < points.size(); ++k)
            EXPECT_NEAR(points[k], c.points[k], 1e-12) << c.maxPower << " step " << k;
        EXPECT_NEAR(gridwarden::AccuracyMaxDeviation(c.maxPower), c.limit, 1e-12);
    }
    // Exactly 5 % of PEmax passes, anything above fails.
    const double limit = gridwarden::AccuracyMaxDeviation(10000);
    EXPECT_TRUE(gridwarden::AccuracyDeviationPasses(10000 - 9500.0, limit));
    EXPECT_FALSE(gridwarden::AccuracyDeviationPasses(10000 - 9499.99, limit));
    EXPECT_TRUE(gridwarden::AccuracyDeviationPasses(0.0, limit));
}

// A reading exactly 5 % of PEmax off its step's set point passes at every step, whatever rounding the set
// point's arithmetic brings; a reading a hair further off fails. The readings are worked out in whole
// milliwatts, apart from the set points' formula.
TEST(PowerAccuracyLimits, ExactlyFivePercentOffPassesAtEveryStep)
{
    for (const long long maxMilliwatts : {1000000LL, 3500LL, 10000000LL, 3300LL, 7300LL}) {
        const double maxPower = maxMilliwatts / 1000.0;
        const auto points = gridwarden::AccuracySetPoints(maxPower);
        const double permitted = gridwarden::AccuracyMaxDeviation(maxPower);
        for (int k = 0; k < 10; ++k) {
            SCOPED_TRACE(testing::Message() << "PEmax " << maxPower << " step " << k);
            const long long setPoint = maxMilliwatts * (10 - k) / 10;
            const long long edge = maxMilliwatts / 20;
            const double low = (setPoint - edge) / 1000.0;
            const double high = (setPoint + edge) / 1000.0;
            const double past = (setPoint + edge) / 1000.0 + maxPower * 1e-6;
            EXPECT_TRUE(gridwarden::AccuracyDeviationPasses(std::fabs(low - points[static_cast<size_t>(k)]),
                                                            permitted));
            EXPECT_TRUE(gridwarden::AccuracyDeviationPasses(std::fabs(high - points[static_cast<size_t>(k)]),
                                                            permitted));
            EXPECT_FALSE(gridwarden::AccuracyDeviationPasses(std::fabs(past - points[static_cast<size_t>(k)]),
                                                             permitted));
        }
    }
}

} // namespace

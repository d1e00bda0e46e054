// The measuring methods as tables of sample runs, and the numeric helpers.
#include "views/gaugepane/core/MeasureMethod.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace gaugepane;

namespace {

// Samples 1, 2, 3, ...: every window and block has a mean that is easy to state apart.
std::unique_ptr<IMeasure> RunSamples(int method, int samples, bool stable)
{
    std::wstring name;
    auto m = CreateMeasureMethod(method, name);
    m->Init({samples, 1.0, stable, 0.0});
    m->Start();
    // Each sample's value is its own number, so a wrong mean shows which samples were taken in.
    for (int i = 1; i <= samples; ++i)
        m->AddSample(i);
    return m;
}

// The mean of the samples first..last (1-based, inclusive).
double MeanOf(int first, int last)
{
    // Consecutive whole numbers have the mean of their ends: 602 to 1000 give 801. Dividing by 2.0
    // keeps the half, as in 250.5 for 1 to 500.
    return (first + last) / 2.0;
}

} // namespace

TEST(MeasureMethod, CreateNamesTheThreeMethodsAndRefusesOthers)
{
    const wchar_t* names[] = {L"直接抄表法", L"平均功率法", L"能量累积法"};
    for (int i = 0; i < 3; ++i) {
        // Filled beforehand so that a name the factory failed to write would be noticed.
        std::wstring name = L"x";
        EXPECT_NE(CreateMeasureMethod(i, name), nullptr);
        EXPECT_EQ(name, names[i]);
    }
    // A refused method number gives a null pointer and must leave the caller's name as it was.
    std::wstring name = L"kept";
    EXPECT_EQ(CreateMeasureMethod(3, name), nullptr);
    EXPECT_EQ(name, L"kept");
}

TEST(MeasureMethod, ResultsFollowTheBlocksAndWindows)
{
    struct Case {
        const char* what;
        int method;
        int samples;
        bool stable;
        double result;
        bool finished;
    };
    // Worked for "direct 1000": the blocks' means are 301 and 801, and their equal weighting gives
    // 551, where a plain mean of all samples would be 500.5. The sample counts sit on both sides
    // of the 600 and 1200 borders, where a block or window changes.
    const Case cases[] = {
        // The first block closes with the sample taken at elapsed 600 (601 samples); the open block of 399
        // follows as a block of its own, weighted alike.
        {"direct 1000", 0, 1000, false, (MeanOf(1, 601) + MeanOf(602, 1000)) / 2, true},
        {"direct 601", 0, 601, false, MeanOf(1, 601), true},
        {"direct 599", 0, 599, false, MeanOf(1, 599), false},
        {"direct 600 reaches 600 s", 0, 600, false, MeanOf(1, 600), true},
        {"direct 1201: two closed blocks", 0, 1201, false, (MeanOf(1, 601) + MeanOf(602, 1201)) / 2, true},
        {"direct none", 0, 0, false, 0.0, false},
        {"direct none stable", 0, 0, true, 0.0, true},
        {"average 500: first window", 1, 500, false, MeanOf(1, 500), false},
        {"average 900: second window", 1, 900, false, MeanOf(601, 900), false},
        {"average 1200: second window", 1, 1200, false, MeanOf(601, 1200), true},
        {"average 1500: the open block alone", 1, 1500, false, MeanOf(1201, 1500), true},
        {"average 1801: first block past 1200 closes at 1800", 1, 1801, false, MeanOf(1201, 1801), true},
        {"average stable 1000: blocks from the start", 1, 1000, true,
         (MeanOf(1, 601) + MeanOf(602, 1000)) / 2, true},
        {"average none", 1, 0, false, 0.0, false},
    };
    for (const Case& c : cases) {
        auto m = RunSamples(c.method, c.samples, c.stable);
        EXPECT_EQ(m->IsFinished(), c.finished) << c.what;
        EXPECT_NEAR(m->Result(), c.result, 1e-9) << c.what;
        m->Reset();
        // Compared exactly, because a reset method holds no samples and its result is a plain
        // zero, not a rounded sum.
        EXPECT_EQ(m->Result(), 0.0) << c.what << " after Reset";
    }
}

TEST(MeasureMethod, EnergyFollowsTheIntegrationTimeAndGivesNoFigure)
{
    struct Case {
        double time;
        bool finished;
    };
    // 599.9999995 counts as 600: a time that falls short only by rounding must not keep the test
    // open, while a full second short still does.
    for (const Case c : {Case{599.0, false}, Case{599.9999995, true}, Case{600.0, true}, Case{700.0, true}}) {
        std::wstring name;
        auto m = CreateMeasureMethod(2, name);
        m->Init({600, 1.0, false, 0.0});
        // This method's sample is the integration time, not a power. That is why the result stays
        // 0; the power comes from 3600 WP / time in the panel's logic.
        m->AddSample(c.time);
        EXPECT_EQ(m->IsFinished(), c.finished) << c.time;
        EXPECT_EQ(m->Result(), 0.0);
        m->Reset();
        EXPECT_FALSE(m->IsFinished());
    }
}

TEST(MeasureHelpers, MeanExcessAndInvalidCodes)
{
    // No values give 0 instead of a division by zero, and the null pointer is not read.
    EXPECT_EQ(ComputeMean(nullptr, 0), 0.0);
    EXPECT_DOUBLE_EQ(ComputeMean(std::vector<double>{1, 2, 6}), 3.0);
    // The excess is the distance past the nearer bound, divided by that bound: 2.5 over 2 gives
    // 0.25. Where the bound is zero or tiny the value itself is the divisor, so -0.5 under 0 gives
    // 1.0. A value on a bound has no excess.
    struct Case {
        double value, lower, upper, excess;
    };
    for (const Case c :
         {Case{1.40, 1.34, 1.49, 0.0}, Case{1.49, 1.34, 1.49, 0.0}, Case{1.50, 1.34, 1.49, 0.01 / 1.49},
          Case{1.30, 1.34, 1.49, 0.04 / 1.34}, Case{2.5, 0, 2, 0.25}, Case{-0.5, 0, 2, 1.0},
          Case{0.5, 1e-7, 2e-7, (0.5 - 2e-7) / 0.5}})
        EXPECT_NEAR(RelativeExcess(c.value, c.lower, c.upper), c.excess, 1e-12) << c.value;
    for (double x : {9.91e37, 9.9e37, 9.89e37, 9.88e37, 9.87e37, 9.86e37})
        EXPECT_TRUE(IsInvalidMeasuredValue(x)) << x;
    // 9.92e37 is larger than all the codes and still valid, so the check cannot be a simple
    // threshold.
    for (double x : {9.85e37, 9.92e37, 0.0, 1.0})
        EXPECT_FALSE(IsInvalidMeasuredValue(x)) << x;
}

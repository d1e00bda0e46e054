// The waveform view's sample data: how the samples of a channel become points, two to each x.
#include "views/kit/wave/SampleData.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tracepane;

namespace {

struct Point {
    double y, x;
    bool join;
};

std::vector<Point> Visit(const ISampleData& s, int channel, int kind, double firstX = 0)
{
    std::vector<Point> out;
    s.VisitPoints(
        channel, kind,
        [&](double y, double x, bool join) {
            out.push_back({y, x, join});
        },
        firstX);
    return out;
}

// count pairs (U = 10 + k, I = -k) for element 0.
std::vector<SamplePairs> Wave(int count)
{
    SamplePairs p;
    for (int k = 0; k < count; ++k) {
        p.push_back(10.0f + k);
        p.push_back(-1.0f * k);
    }
    return {p};
}

} // namespace

TEST(SampleData, PairsOfSamplesShareAnXOneStepApartAndTheLastPairEndsTheLine)
{
    // 0.2 ms of 6 samples: the step is twice the sample spacing.
    QWSampleData s(1, Wave(6));
    SetSampleTimeSpan(s, 10.2, 10.0, true);
    EXPECT_DOUBLE_EQ(s.GetStartTime(), 0.010);
    const double step = 0.0002 / 6 * 2;
    EXPECT_NEAR(s.step, step, 1e-15);
    const auto u = Visit(s, 0, 0);
    ASSERT_EQ(u.size(), 6u);
    const double want[6][2] = {{10, 1}, {11, 1}, {12, 2}, {13, 2}, {14, 3}, {15, 3}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(u[i].y, want[i][0]) << i;
        EXPECT_NEAR(u[i].x, 0.010 + want[i][1] * step, 1e-12) << i;
        EXPECT_EQ(u[i].join, i < 4) << i;
    }
    // The current is the second float of each pair; an x of its own overrides the start.
    const auto i = Visit(s, 0, 1, 5.0);
    ASSERT_EQ(i.size(), 6u);
    EXPECT_EQ(i[3].y, -3);
    EXPECT_NEAR(i[0].x, 5.0 + step, 1e-12);
}

TEST(SampleData, CountsValuesAndPresence)
{
    struct Case {
        int samples;
        std::size_t points;
    };
    // One sample draws nothing, three one pair, an odd count joins every pair.
    for (const Case c : {Case{1, 0}, Case{3, 2}, Case{4, 4}, Case{7, 6}}) {
        QWSampleData s(1, Wave(c.samples));
        SetSampleTimeSpan(s, 1, 0, true);
        const auto points = Visit(s, 0, 0);
        EXPECT_EQ(points.size(), c.points) << c.samples;
        if (c.samples == 7) {
            for (const Point& p : points)
                EXPECT_TRUE(p.join);
        }
    }
    // A value that cannot be drawn drops its pair; the next pair still lies one step further.
    auto wave = Wave(4);
    wave[0][2] = 1e13f; // U of sample 1
    QWSampleData s(1, wave);
    SetSampleTimeSpan(s, 4, 0, false);
    const auto points = Visit(s, 0, 0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].x, 2 * s.step, 1e-12);
    // Elements: beyond the count, without samples, masked off.
    auto mask = std::make_shared<std::array<bool, 8>>();
    mask->fill(true);
    (*mask)[0] = false;
    QWSampleData masked(1, Wave(4), mask);
    EXPECT_FALSE(masked.HasElement(0));
    EXPECT_EQ(masked.GetValue(0, 0, 0), -1.0f);
    EXPECT_FALSE(s.HasElement(1));
    EXPECT_EQ(s.GetValue(0, 3, 1), -3.0f);
    EXPECT_EQ(s.GetValue(0, 4, 1), -1.0f);
    EXPECT_FALSE(QWSampleData(3, {}).HasData());
    EXPECT_EQ(QWSampleData(3, {}).GetPointCount(), -1);
    // Motor cards: speed first, torque second, 0 beyond the card's block.
    QWMotorData m({{100.0f, 2.0f, 101.0f, 2.5f}, {}});
    EXPECT_EQ(m.GetValue(0, 1, 0), 101.0f);
    EXPECT_EQ(m.GetValue(0, 1, 1), 2.5f);
    EXPECT_EQ(m.GetValue(0, 5, 1), 0.0f);
    EXPECT_FALSE(m.HasElement(1));
}

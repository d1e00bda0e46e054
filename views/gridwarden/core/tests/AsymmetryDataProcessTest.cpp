// The asymmetry data process over scripted frames of S1, S2 and S3. Expected means and unbalances are
// worked out by hand from the frames (sums of arithmetic series), never by the code under test.

#include "views/gridwarden/core/AsymmetryDataProcess.h"

#include "views/gridwarden/core/tests/FakeTick.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using gridwarden::testing::FakeTick;

struct Recorder : IUpdatePromptMsg {
    void UpdateAsymmetry(const AsymmetryPromptInfo* info) override { records.push_back(*info); }
    std::vector<AsymmetryPromptInfo> records;
};

// Feeds frames 1..count (1-based frame number n) with the values frame(n) and returns what was published.
std::vector<AsymmetryPromptInfo> Feed(AsymmetryDataProcess& process, int first, int count,
                                      const std::function<std::vector<double>(int)>& frame)
{
    Recorder recorder;
    process.AddObserver(&recorder);
    GeneralData data;
    for (int n = first; n < first + count; ++n) {
        data.values = frame(n);
        process.Process(&data);
    }
    process.RemoveObserver(&recorder);
    return recorder.records;
}

std::vector<double> Flat(int)
{
    return {10000, 10000, 14000};
}

TEST(AsymmetryDataProcess, PublishesEachFrameAndEachMinuteWithItsProgress)
{
    FakeTick tick(5);
    AsymmetryDataProcess process;
    process.Start();
    const auto records = Feed(process, 1, 300, Flat);
    // One record a frame and one more at the end of each minute.
    ASSERT_EQ(records.size(), 305u);
    struct Expect {
        std::size_t record;
        float elapsed;
        int progress;
    } expects[] = {
        {0, 0, 0},      // frame 1 shows the count before it
        {59, 59, 19},   // frame 60 from the frame ...
        {60, 60, 20},   // ... and then the finished minute
        {152, 150, 50}, // frame 151 (two minute records before it)
        {303, 299, 99}, // frame 300 from the frame
        {304, 300, 100},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.record);
        EXPECT_FLOAT_EQ(records[e.record].elapsed, e.elapsed);
        EXPECT_EQ(records[e.record].progress, e.progress);
    }
    EXPECT_EQ(records[60].minuteRows.size(), 1u);
    EXPECT_EQ(records.back().minuteRows.size(), 5u);
    EXPECT_FALSE(process.running());
    EXPECT_EQ(records.back().text.rfind(L"测试进行中", 0), 0u);

    // After the fifth minute frames are taken but nothing is published.
    EXPECT_TRUE(Feed(process, 301, 3, Flat).empty());
}

TEST(AsymmetryDataProcess, AGapBetweenFramesDoesNotCount)
{
    // A pause only holds frames back: 100 frames, an hour without frames, then 200 more end the test.
    FakeTick tick(5);
    AsymmetryDataProcess process;
    process.Start();
    Feed(process, 1, 100, Flat);
    tick.advance(3600 * 1000);
    auto records = Feed(process, 101, 199, Flat);
    EXPECT_TRUE(process.running());
    EXPECT_EQ(records.back().progress, 99);
    records = Feed(process, 300, 1, Flat);
    EXPECT_FALSE(process.running());
    EXPECT_EQ(records.back().progress, 100);
}

TEST(AsymmetryDataProcess, MinuteMeansAndTheLargestFrameUnbalance)
{
    // S1 = 1000 + n, S2 = 2000 + 2n, S3 = 5000 over frames n = 1..300, and in frame 130 S3 = 12000.
    // Minute j (frames 60j+1 .. 60j+60) has mean n = 60j + 30.5; minute 2 holds frame 130, so its S3 mean
    // is 5000 + 7000 / 60.
    FakeTick tick(5);
    AsymmetryDataProcess process;
    process.Start();
    const auto records = Feed(process, 1, 300, [](int n) {
        return std::vector<double>{1000.0 + n, 2000.0 + 2.0 * n, n == 130 ? 12000.0 : 5000.0};
    });
    const auto& rows = records.back().minuteRows;
    ASSERT_EQ(rows.size(), 5u);
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        const double n = 60.0 * j + 30.5;
        const double s1 = 1000 + n;
        const double s2 = 2000 + 2 * n;
        const double s3 = j == 2 ? 5000 + 7000.0 / 60.0 : 5000;
        EXPECT_NEAR(rows[j].s1Mean, s1, 1e-9);
        EXPECT_NEAR(rows[j].s2Mean, s2, 1e-9);
        EXPECT_NEAR(rows[j].s3Mean, s3, 1e-9);
        EXPECT_NEAR(rows[j].diff12, s2 - s1, 1e-9);
        EXPECT_NEAR(rows[j].diff23, s3 - s2, 1e-9);
        EXPECT_NEAR(rows[j].diff13, s3 - s1, 1e-9);
        EXPECT_NEAR(rows[j].unbalance, s3 - s1, 1e-9);
    }
    // Frame 130: |1130 - 12000| = 10870; no other frame comes near it.
    EXPECT_DOUBLE_EQ(records.back().maxUnbalance, 10870);
    EXPECT_DOUBLE_EQ(records.back().s1, 1300);
    EXPECT_DOUBLE_EQ(records.back().s3, 5000);
}

TEST(AsymmetryDataProcess, LimitUnbalanceIsKeptExactly)
{
    // 14600 - 10000 is 4600 exactly in doubles, so the verdict's comparison sees the limit itself.
    FakeTick tick(5);
    AsymmetryDataProcess process;
    process.Start();
    const auto records = Feed(process, 1, 300, [](int) { return std::vector<double>{10000, 10000, 14600}; });
    EXPECT_EQ(records.back().maxUnbalance, 4600.0);
    EXPECT_EQ(records.back().progress, 100);
}

TEST(AsymmetryDataProcess, ANewStartRebuildsTheChains)
{
    FakeTick tick(5);
    AsymmetryDataProcess process;
    process.Start();
    Feed(process, 1, 300, Flat);
    ASSERT_FALSE(process.running());
    process.Start();
    EXPECT_TRUE(process.running());
    EXPECT_TRUE(process.promptInfo().minuteRows.empty());
    EXPECT_DOUBLE_EQ(process.promptInfo().maxUnbalance, -999999.9);
    const auto records = Feed(process, 1, 61, Flat);
    EXPECT_FLOAT_EQ(records.back().elapsed, 60);
    EXPECT_EQ(records.back().minuteRows.size(), 1u);
}

} // namespace

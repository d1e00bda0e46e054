#include "chart/RunWaveData.h"
#include "chart/VectorWaveData.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace chart::test {
namespace {

using Times = RunWaveData::Times;

Times table(std::vector<double> times)
{
    return std::make_shared<const std::vector<double>>(std::move(times));
}

// Everything a row reads of a store, compared sample by sample and search by search.
void expectSameStore(IWaveData& got, IWaveData& want)
{
    ASSERT_EQ(got.GetCount(), want.GetCount());
    EXPECT_EQ(got.IsEmpty(), want.IsEmpty());
    const unsigned n = unsigned(want.GetCount());
    for (unsigned i = 0; i < n; ++i) {
        const WaveSample a = got.GetAt(i), b = want.GetAt(i);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.y), std::bit_cast<std::uint64_t>(b.y)) << i;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.x), std::bit_cast<std::uint64_t>(b.x)) << i;
        EXPECT_EQ(a.valid, b.valid) << i;
    }
    // Reads out of order (as the mouse makes them) leave nothing behind that changes a later read.
    for (unsigned i = n; i-- > 0;)
        EXPECT_EQ(got.GetAt(i).x, want.GetAt(i).x) << i;
    if (n == 0)
        return;
    EXPECT_EQ(got.GetMinY(), want.GetMinY());
    EXPECT_EQ(got.GetMaxY(), want.GetMaxY());
    const double first = want.GetAt(0).x, last = want.GetAt(n - 1).x;
    for (double x = first - 1; x <= last + 1; x += (last - first + 2) / 37)
        for (const auto& [f, l] :
             std::vector<std::pair<unsigned, unsigned>>{{0, n}, {3, n - 2}, {n / 2, n + 9}}) {
            EXPECT_EQ(got.LowerBound(f, l, x), want.LowerBound(f, l, x)) << x << " " << f << " " << l;
            EXPECT_EQ(got.UpperBound(f, l, x), want.UpperBound(f, l, x)) << x << " " << f << " " << l;
        }
}

// Two frames of samples in pairs at one time each, the channel sharing the frames' time tables, the first
// frame breaking the trace at its end and the second split by a pair left out: against the same samples
// appended one by one to the library's growable store.
TEST(RunWaveData, RunsOnSharedTimesReadAsTheSamplesTheyHold)
{
    const Times a = table({0.25, 0.5, 0.75, 1.0}), b = table({1.25, 1.5, 1.75, 2.0, 2.25});
    const std::vector<float> ya = {1, -2, 3.5f, -4, 5, 6, 7.25f, -8};
    const std::vector<float> yb = {9, 10, -11, 12, 13, 14, 15.5f, -16, 17, 18};
    RunWaveData store;
    store.Reserve(18, 3);
    const RunExtents ea = store.AppendRun(a, 0, 2, ya.data(), 8, 2);
    const RunExtents eb1 = store.AppendRun(b, 0, 2, yb.data(), 4, 0);
    // Pair 2 of the second frame is left out: its run starts on time 3.
    const RunExtents eb2 = store.AppendRun(b, 3, 2, yb.data() + 6, 4, 0);
    EXPECT_EQ(ea.lo, -8);
    EXPECT_EQ(ea.hi, 7.25);
    EXPECT_EQ(eb1.lo, -11);
    EXPECT_EQ(eb1.hi, 12);
    EXPECT_EQ(eb2.lo, -16);
    EXPECT_EQ(eb2.hi, 18);

    VectorWaveData want;
    for (int k = 0; k < 8; ++k)
        want.Append(WaveSample{ya[k], (*a)[k / 2], std::uint8_t(k >= 6 ? 0 : 1)});
    for (int k = 0; k < 4; ++k)
        want.Append(WaveSample{yb[k], (*b)[k / 2], 1});
    for (int k = 6; k < 10; ++k)
        want.Append(WaveSample{yb[k], (*b)[k / 2], 1});
    expectSameStore(store, want);
}

// A store appended sample by sample holds any trace, as the growable store does: times not in step,
// breaks anywhere, values a float cannot hold; and runs after such samples.
TEST(RunWaveData, SamplesAppendedOneByOneHoldAnyTrace)
{
    struct Case {
        const char* name;
        std::vector<WaveSample> samples;
    };
    const std::vector<Case> cases = {
        {"float values, a break in the middle",
         {{1, 0, 1}, {2, 0.1, 0}, {3, 0.3, 1}, {-4, 0.35, 1}, {5, 2, 0}}},
        {"a double value widens the store", {{1, 0, 1}, {0.1, 1, 1}, {1e300, 2, 0}, {-3, 3, 1}}},
        {"equal times", {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 2, 1}}},
        {"times out of order", {{1, 5, 1}, {2, 1, 1}, {3, 4, 1}, {4, 2, 1}, {5, 3, 1}, {6, 0, 1}}},
        {"one sample", {{7, 3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunWaveData store;
        VectorWaveData want;
        for (const WaveSample& s : c.samples) {
            store.Append(s);
            want.Append(s);
        }
        expectSameStore(store, want);
        // A run after them, and single samples again after the run.
        const Times t = table({10, 11});
        const float ys[] = {0.5f, -0.5f};
        store.AppendRun(t, 0, 1, ys, 2, 1);
        want.Append(WaveSample{0.5, 10, 1});
        want.Append(WaveSample{-0.5, 11, 0});
        for (double x : {12.0, 13.0}) {
            store.Append(WaveSample{x / 3, x, 1});
            want.Append(WaveSample{x / 3, x, 1});
        }
        expectSameStore(store, want);
    }
}

// Thousands of samples appended one by one move the store's own time table many times; every run on it
// must still read its times.
TEST(RunWaveData, AGrowingTableOfItsOwnKeepsEveryRunsTimes)
{
    RunWaveData store;
    VectorWaveData want;
    const Times t = table({-1, -0.5});
    const float ys[] = {1, 2};
    for (int i = 0; i < 5000; ++i) {
        const WaveSample s{i * 0.5, i * 1.0, std::uint8_t(i % 7 == 0 ? 0 : 1)};
        store.Append(s);
        want.Append(s);
        if (i % 1000 == 999) {
            store.AppendRun(t, 0, 1, ys, 2, 0);
            want.Append(WaveSample{1, -1, 1});
            want.Append(WaveSample{2, -0.5, 1});
        }
    }
    expectSameStore(store, want);
}

TEST(RunWaveData, RunsOutsideTheirTableAddNothing)
{
    const Times t = table({1, 2, 3});
    const std::vector<float> ys(8, 1.0f);
    struct Case {
        const char* name;
        Times times;
        std::size_t first;
        unsigned perX;
        std::size_t count;
        unsigned breaks;
        int added;
    };
    const std::vector<Case> cases = {
        {"the whole table in pairs", t, 0, 2, 6, 0, 6},
        {"one sample past the table", t, 0, 2, 7, 0, 0},
        {"starting on the last time", t, 2, 2, 2, 2, 2},
        {"starting past the table", t, 3, 1, 1, 0, 0},
        {"no table", nullptr, 0, 1, 1, 0, 0},
        {"three samples a time", t, 0, 3, 3, 0, 0},
        {"eight samples a time", t, 0, 8, 8, 0, 8},
        {"more breaks than samples", t, 0, 1, 2, 3, 0},
        {"no samples", t, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        RunWaveData store;
        store.AppendRun(c.times, c.first, c.perX, ys.data(), c.count, c.breaks);
        EXPECT_EQ(store.GetCount(), c.added) << c.name;
        if (c.added > 0) {
            EXPECT_EQ(store.GetAt(unsigned(c.added - 1)).x, (*t)[c.first + (c.added - 1) / c.perX]) << c.name;
        }
    }
}

// The extremes as a loop over the values in order keeps them: NaN passed over, and of -0 and 0 the first
// met, wherever it lies among the eight lanes.
TEST(RunWaveData, ExtremesAreTheFirstOfEqualValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<std::vector<float>> cases = {
        {0.0f, -0.0f}, {-0.0f, 0.0f}, {nan, 2, 1, nan}, {nan}, {inf, -inf, 3},
    };
    // Zeros at every position of eighteen values, the first of them 0 or -0.
    for (int at = 0; at < 18; ++at)
        for (float first : {0.0f, -0.0f}) {
            std::vector<float> v(18, 0.0f);
            for (int k = 0; k < 18; ++k)
                v[std::size_t(k)] = k < at ? 1.0f + k : (k == at ? first : -first);
            cases.push_back(v);
            for (float& x : v)
                x = x > 0 ? -x : x;
            cases.push_back(v);
        }
    for (const std::vector<float>& v : cases) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (float x : v) {
            lo = x < lo ? x : lo;
            hi = hi < x ? x : hi;
        }
        RunWaveData store;
        const Times t = table(std::vector<double>(v.size(), 1.0));
        const RunExtents e = store.AppendRun(t, 0, 1, v.data(), v.size(), 0);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(e.lo), std::bit_cast<std::uint64_t>(lo)) << v.size();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(e.hi), std::bit_cast<std::uint64_t>(hi)) << v.size();
    }
}

TEST(RunWaveData, AClearedStoreIsEmptyAndFillsAgain)
{
    RunWaveData store;
    EXPECT_EQ(store.GetMinY(), -1.0);
    EXPECT_EQ(store.LowerBound(0, 5, 1), 0);
    const Times t = table({1, 2});
    const float ys[] = {3, 4};
    store.AppendRun(t, 0, 1, ys, 2, 0);
    store.Append(WaveSample{0.1, 3, 1});
    store.Clear();
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_NE(store.IsEmpty(), 0);
    EXPECT_EQ(store.GetMaxY(), -1.0);
    store.AppendRun(t, 1, 1, ys, 1, 1);
    VectorWaveData want;
    want.Append(WaveSample{3, 2, 0});
    expectSameStore(store, want);
}

} // namespace
} // namespace chart::test

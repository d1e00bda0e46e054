// The trend curves' point store without a window: storing and thinning against a column-by-column
// reference, the rounded automatic scale, the vertices, and the texture and label helpers.
#include "terminal/glgraph/GlDrawLibrary.h"
#include "terminal/glgraph/GraphDataMgr.h"
#include "terminal/glgraph/TrendGraphGL.h"
#include "terminal/glgraph/WaveGraphGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace glgraph {
namespace {

TEST(GraphDataMgr, OneEntryPerSampleWrapsAtTheCapacity)
{
    GraphDataMgr<double> store;
    store.Configure(500, 500, 100);
    EXPECT_EQ(store.Limit(), 500u);
    std::vector<double> values(600);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = static_cast<double>(k);
    ASSERT_EQ(store.Append(values.data(), 600), 1);
    ASSERT_EQ(store.RingSize(), 500u);
    EXPECT_EQ(store.Head(), 100u);
    // Samples 500 to 599 overwrote the oldest entries in place.
    for (std::size_t i = 0; i < 500; ++i)
        EXPECT_EQ(store.RingAt(i), i < 100 ? static_cast<double>(500 + i) : static_cast<double>(i)) << i;
}

TEST(GraphDataMgr, ThinsToTheLargestAndSmallestOfEachColumn)
{
    // 1000 samples over 400 pixels: 2.5 a column, so columns hold 3 or 2 samples (k * 2 / 5 is the
    // column of sample k). The samples zigzag so that neither end of a column is its maximum.
    GraphDataMgr<double> store;
    store.Configure(1000, 400, 100);
    EXPECT_EQ(store.Limit(), 800u);
    std::vector<double> values(1000);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = (k % 3 == 1 ? 50.0 : 0.0) + static_cast<double>(k % 7);
    ASSERT_EQ(store.Append(values.data(), 1000), 1);
    ASSERT_EQ(store.RingSize(), 800u);
    std::map<std::size_t, std::pair<double, double>> columns; // column -> {max, min}
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::size_t c = k * 2 / 5;
        auto [it, fresh] = columns.try_emplace(c, values[k], values[k]);
        if (!fresh)
            it->second = {std::max(it->second.first, values[k]), std::min(it->second.second, values[k])};
    }
    for (const auto& [c, extremes] : columns) {
        const double a = store.RingAt(2 * c), b = store.RingAt(2 * c + 1);
        EXPECT_EQ(std::max(a, b), extremes.first) << "column " << c;
        EXPECT_EQ(std::min(a, b), extremes.second) << "column " << c;
    }
    // A million more never grow the ring beyond twice the width.
    for (int round = 0; round < 1000; ++round)
        store.Append(values.data(), 1000);
    EXPECT_EQ(store.RingSize(), 800u);
}

TEST(GraphDataMgr, RefusesNothingToStoreAndStoresNothingWithoutCapacity)
{
    GraphDataMgr<double> store;
    const double v[2] = {1, 2};
    store.Configure(100, 100, 100);
    EXPECT_EQ(store.Append(nullptr, 2), 0);
    EXPECT_EQ(store.Append(v, 0), 0);
    // No X span (capacity 0) and no width: nothing is stored and nothing divides by zero.
    store.Configure(0, 0, 0);
    EXPECT_EQ(store.Limit(), 1u);
    EXPECT_EQ(store.Append(v, 2), 0);
    EXPECT_EQ(store.RingSize(), 0u);
}

TEST(GraphDataMgr, AutomaticScaleIsRoundedOutwards)
{
    struct Case {
        double lo, hi, lower, upper;
    } cases[] = {
        {0.5, 3.2, 0.499, 3.21}, {-2.5, -1.2, -2.51, -1.19}, {1500, 2500, 1490, 2510},
        {1e-7, 5.0, 1e-7, 5.0},  {-3.0, 4e-7, -3.0, 4e-7},   {230.5, 231.7, 230.0, 232.0},
    };
    for (const Case& c : cases) {
        GraphDataMgr<double> store;
        store.Configure(10, 100, 100);
        store.SetAutoScale(true);
        int called = 0;
        store.SetScaleCallback([&called] { ++called; });
        const double values[2] = {c.lo, c.hi};
        store.Append(values, 2);
        store.Update();
        EXPECT_NEAR(store.Lower(), c.lower, 1e-9) << c.lo << ".." << c.hi;
        EXPECT_NEAR(store.Upper(), c.upper, 1e-9) << c.lo << ".." << c.hi;
        EXPECT_EQ(called, 1);
        store.Clear();
        EXPECT_EQ(called, 2) << "a clear tells the frame as well";
        EXPECT_EQ(store.RingSize(), 0u);
    }
}

TEST(GraphDataMgr, VerticesPutTheNewestSampleAtTheRightEdge)
{
    GraphDataMgr<double> store;
    store.Configure(100, 100, 104);
    store.SetRange(100, 0);
    std::vector<double> values(100);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = static_cast<double>(k);
    store.Append(values.data(), 100);
    store.Update();
    const std::vector<Vertex>& v = store.Vertices();
    ASSERT_EQ(v.size(), 200u);
    // Entry i from the newest is the segment from 100 - i to 99 - i at (value) * 100 / 100 + 2.
    EXPECT_FLOAT_EQ(v[0].x, 100);
    EXPECT_FLOAT_EQ(v[1].x, 99);
    EXPECT_FLOAT_EQ(v[0].y, 99 + 2);
    EXPECT_FLOAT_EQ(v[199].x, 0);
    EXPECT_FLOAT_EQ(v[199].y, 0 + 2);
    // A flat fixed scale draws the curve at half the height.
    store.SetRange(5, 5);
    store.BuildVertices();
    EXPECT_FLOAT_EQ(store.Vertices()[10].y, 52);
}

TEST(GlDrawLibrary, TextureSidesAndOpaquePixels)
{
    struct Side {
        int n, side;
    } sides[] = {{0, 32}, {20, 32}, {33, 64}, {64, 64}, {1000, 1024}, {5000, 1024}};
    for (const Side& s : sides)
        EXPECT_EQ(GlDrawLibrary::NextTextureSide(s.n), s.side) << s.n;
    std::uint32_t pixels[3] = {0x00000000u, 0x00050505u, 0x00FF0000u};
    GlDrawLibrary::ForceOpaque(pixels, 3);
    EXPECT_EQ(pixels[0], 0x00000000u) << "pure black stays transparent";
    EXPECT_EQ(pixels[1], 0xFF050505u) << "the outline becomes opaque";
    EXPECT_EQ(pixels[2], 0xFFFF0000u);
}

TEST(TrendGraphGL, SpanLabelNamesDaysOnlyWhenThereAreAny)
{
    EXPECT_EQ(SpanLabel(86400000.0, "ms"), "1day 00:00:00 ms");
    EXPECT_EQ(SpanLabel(3600000.0 + 60000.0 + 1000.0, "ms"), "01:01:01 ms");
    EXPECT_EQ(SpanLabel(30.0, ""), "00:00:00 ");
}

// The wave graph's columns against a walk through the samples in order, each sample put in column
// k * columns / count: narrow peaks (one sample up, one down) must stand in their columns at full height,
// a value that is no number counts where it comes first in its column, and of equal zeros the first is
// kept, whatever the lengths of the columns.
TEST(WaveGraphColumns, EqualAWalkThroughEverySample)
{
    struct Case {
        std::size_t count;
        int columns;
    } const cases[] = {{1000000, 1000}, {100000, 997}, {10000, 1000}, {1000, 400}, {999, 1000},
                       {33, 8},         {7, 7},        {1, 5},        {12345, 1}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto same = [](double a, double b) {
        return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
    };
    for (const Case& t : cases) {
        std::vector<double> v(t.count);
        for (std::size_t k = 0; k < t.count; ++k)
            v[k] = 1.0 + static_cast<double>(k * 7919 % 1000) / 10.0;
        v[t.count / 3] = 5000;
        v[t.count / 2] = -5000;
        // A column of zeros, the first of them negative, and values that are no number at two places.
        for (std::size_t k = t.count * 2 / 3; k < t.count * 2 / 3 + 40 && k < t.count; ++k)
            v[k] = k == t.count * 2 / 3 ? -0.0 : 0.0;
        // One as the second sample of a column with a dip four samples on, one as a column's first.
        const auto column = [&](std::size_t k) { return k * static_cast<std::size_t>(t.columns) / t.count; };
        const auto firstOf = [&](std::size_t k) {
            while (k > 0 && column(k - 1) == column(k))
                --k;
            return k;
        };
        if (t.count > 10) {
            const std::size_t b = firstOf(t.count / 5);
            v[b + 1] = nan;
            v[b + 5] = -7000;
            v[firstOf(t.count * 4 / 5)] = nan;
        }
        std::vector<glgraph::ColumnExtent> walk(static_cast<std::size_t>(t.columns));
        for (std::size_t k = 0; k < t.count; ++k) {
            glgraph::ColumnExtent& c = walk[k * static_cast<std::size_t>(t.columns) / t.count];
            if (!c.filled)
                c = {v[k], v[k], true};
            c.low = v[k] < c.low ? v[k] : c.low;
            c.high = c.high < v[k] ? v[k] : c.high;
        }
        const std::vector<glgraph::ColumnExtent> got = glgraph::ReduceColumns(v.data(), t.count, t.columns);
        ASSERT_EQ(got.size(), walk.size()) << t.count;
        for (std::size_t c = 0; c < walk.size(); ++c) {
            ASSERT_EQ(got[c].filled, walk[c].filled) << t.count << " samples, column " << c;
            if (!walk[c].filled)
                continue;
            EXPECT_TRUE(same(got[c].low, walk[c].low)) << t.count << " column " << c << ": " << got[c].low;
            EXPECT_TRUE(same(got[c].high, walk[c].high)) << t.count << " column " << c << ": " << got[c].high;
        }
        // The peaks of one sample reach their columns.
        const std::size_t up = t.count / 3 * static_cast<std::size_t>(t.columns) / t.count;
        if (t.count > 10 && !std::isnan(walk[up].high)) {
            EXPECT_EQ(got[up].high, 5000) << t.count;
        }
    }
}

} // namespace
} // namespace glgraph

// A stroke three columns wide covers its neighbours' rows: each pixel column, from one left of the first
// column to one right of the last, takes the lowest low and the highest high of the columns within one of
// it; an empty column next to a filled one is filled; a value that is no number is the lowest of all (it
// stands at the bottom of the range).
TEST(WaveGraphColumns, AWideStrokeCoversItsNeighboursRows)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using glgraph::ColumnExtent;
    const std::vector<ColumnExtent> columns = {
        {0, 1, true}, {0, 90, true},  {2, 3, true},   {},           {}, {},
        {5, 6, true}, {nan, 4, true}, {1, nan, true}, {-3, 2, true}};
    const struct {
        double low, high;
        bool filled;
    } want[] = {{0, 1, true}, {0, 90, true},  {0, 90, true},  {0, 90, true},  {2, 3, true},  {},
                {5, 6, true}, {nan, 6, true}, {nan, 6, true}, {nan, 4, true}, {-3, 2, true}, {-3, 2, true}};
    const std::vector<ColumnExtent> got = glgraph::WidenColumns(columns, 1);
    ASSERT_EQ(got.size(), columns.size() + 2);
    const auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; };
    for (std::size_t c = 0; c < got.size(); ++c) {
        EXPECT_EQ(got[c].filled, want[c].filled) << "pixel column " << c;
        if (!want[c].filled)
            continue;
        EXPECT_TRUE(same(got[c].low, want[c].low)) << "pixel column " << c << " low " << got[c].low;
        EXPECT_TRUE(same(got[c].high, want[c].high)) << "pixel column " << c << " high " << got[c].high;
    }
    // Half 0: a stroke a pixel wide keeps the columns as they are.
    const std::vector<ColumnExtent> same0 = glgraph::WidenColumns(columns, 0);
    ASSERT_EQ(same0.size(), columns.size());
    EXPECT_EQ(same0[1].high, 90);
    EXPECT_FALSE(same0[3].filled);
}

/*
 * Checks what a sample store reports when empty, and how its searches by x treat equal values and
 * limit their bounds.
 */
#include "chart/VectorWaveData.h"

#include <gtest/gtest.h>

namespace chart::test {
namespace {

TEST(WaveData, EmptyStore)
{
    WaveDataPtr d = MakeVectorWaveData();
    EXPECT_EQ(d->GetCount(), 0);
    EXPECT_NE(d->IsEmpty(), 0);
    // Both extremes read -1 without samples, so only the count or IsEmpty tells this from real
    // data.
    EXPECT_EQ(d->GetMinY(), -1.0);
    EXPECT_EQ(d->GetMaxY(), -1.0);
    EXPECT_EQ(d->LowerBound(0, 0, 5), 0);
}

TEST(WaveData, SearchesOverWholeAndPartialRanges)
{
    WaveDataPtr d = MakeVectorWaveData();
    for (double x : {1.0, 2.0, 2.0, 2.0, 4.0})
        d->Append(WaveSample{x * 10, x, x == 4.0 ? std::uint8_t(0) : std::uint8_t(1)});
    // The three 2s sit at positions 1 to 3: the lower bound is the first, the upper bound one past
    // the last.
    EXPECT_EQ(d->LowerBound(0, 5, 2), 1);
    EXPECT_EQ(d->UpperBound(0, 5, 2), 4);
    EXPECT_EQ(d->LowerBound(0, 5, 0), 0);
    EXPECT_EQ(d->LowerBound(0, 5, 9), 5);
    EXPECT_EQ(d->UpperBound(0, 5, 9), 5);
    // Counted from the start of the store, not from first.
    EXPECT_EQ(d->LowerBound(2, 5, 2), 2);
    EXPECT_EQ(d->LowerBound(2, 5, 3), 4);
    // Bounds past the end stay inside the store.
    EXPECT_EQ(d->LowerBound(3, 99, 9), 5);
    EXPECT_EQ(d->GetMinY(), 10);
    // The 40 comes from the sample marked invalid, which the extremes still count.
    EXPECT_EQ(d->GetMaxY(), 40);
    EXPECT_EQ(d->GetAt(4).valid, 0);
    EXPECT_EQ(d->GetAt(0).valid, 1);
    d->Clear();
    EXPECT_EQ(d->GetCount(), 0);
}

} // namespace
} // namespace chart::test

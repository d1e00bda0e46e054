// The suite's tick: continuous across a scale change, faster by the scale, and replaceable by a source.

#include "base/TickCount.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

std::uint32_t fixedTick()
{
    return 0xFFFFFFF0u;
}

TEST(TickCount, ScaleSpeedsTheTickWithoutAJump)
{
    const std::uint32_t before = Utility::GetTickCount32();
    Utility::SetTickScale(50);
    const std::uint32_t atChange = Utility::GetTickCount32();
    // Unsigned differences: right even when the count wraps meanwhile.
    EXPECT_LT(atChange - before, 1000u);
    // Wait for the clock (not a sleep): 20 ms of real time is 1000 ms of tick at scale 50.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(20)) {
    }
    const std::uint32_t later = Utility::GetTickCount32();
    EXPECT_GE(later - atChange, 950u);
    EXPECT_EQ(Utility::GetTickScale(), 50u);
    Utility::SetTickScale(0);
    EXPECT_EQ(Utility::GetTickScale(), 1u);
    EXPECT_LT(Utility::GetTickCount32() - later, 1000u);
}

TEST(TickCount, ASourceReplacesTheClockUntilRestored)
{
    Utility::SetTickSource(&fixedTick);
    EXPECT_EQ(Utility::GetTickCount32(), 0xFFFFFFF0u);
    // The scale does not apply to a source: it gives the tick itself.
    Utility::SetTickScale(50);
    EXPECT_EQ(Utility::GetTickCount32(), 0xFFFFFFF0u);
    Utility::SetTickScale(1);
    Utility::SetTickSource(nullptr);
    EXPECT_NE(Utility::GetTickCount32(), 0xFFFFFFF0u);
}

} // namespace

/*
 * Checks that an event stays signalled through repeated waits until it is reset and that a wait on
 * an unset event gives up after its timeout. Also checks that the generator repeats a known
 * sequence, with separate state for each thread.
 */
#include "base/ManualResetEvent.h"
#include "base/Random15.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(ManualResetEvent, StaysSetUntilResetAndTimesOut)
{
    Utility::ManualResetEvent e;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(e.Wait(50));
    // A return up to 5 ms short of the requested 50 ms still passes.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));

    std::thread setter([&] { e.Set(); });
    EXPECT_TRUE(e.Wait(5000));
    setter.join();
    EXPECT_TRUE(e.Wait(0)); // still set
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}

TEST(Random15, MatchesTheRuntimeSequenceAndIsPerThread)
{
    // The Windows C run time's rand(), seeded with 1, starts 41, 18467, 6334, 26500.
    Utility::SeedRand15(1);
    EXPECT_EQ(Utility::Rand15(), 41);
    EXPECT_EQ(Utility::Rand15(), 18467);
    int other = -1;
    std::thread t([&] { other = Utility::Rand15(); });
    t.join();
    // The new thread never calls SeedRand15 yet starts at 41, so an unseeded thread must behave as
    // if seeded with 1. Its draw must not advance this thread, which goes on with 6334.
    EXPECT_EQ(other, 41);
    EXPECT_EQ(Utility::Rand15(), 6334);
    EXPECT_EQ(Utility::Rand15(), 26500);
}

} // namespace

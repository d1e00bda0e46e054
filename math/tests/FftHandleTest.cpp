// FFT handle lifecycle: ids rather than addresses, failure value -1, reuse, clean-up, and planning from
// several threads at once while other handles execute.
#include "math/tests/NumbraLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

namespace {

using math::test::Table;

// An impulse at 0 has the flat spectrum 1 + 0i: a cheap check that a handle transforms with its own length.
bool transformsImpulse(MathFftHandle h, std::uint32_t n)
{
    std::vector<double> in(n, 0.0);
    in[0] = 1.0;
    std::vector<MathComplex> out(n / 2 + 1);
    if (Table().FftExecute(h, in.data(), n, out.data(), n / 2 + 1, nullptr, 0) != 0)
        return false;
    for (const auto& c : out)
        if (std::fabs(c.re - 1.0) > 1e-12 || std::fabs(c.im) > 1e-12)
            return false;
    return true;
}

TEST(NumbraFftHandles, CreateDestroyAndFailures)
{
    const auto& t = Table();
    EXPECT_EQ(t.FftCreate(0), -1);
    EXPECT_EQ(t.FftCreate(0x80000000u), -1); // beyond what the planner takes
    t.FftDestroy(-1);
    t.FftDestroy(0);
    t.FftDestroy(987654);

    std::set<MathFftHandle> ids;
    std::vector<MathFftHandle> handles;
    for (std::uint32_t n : {1u, 2u, 7u, 64u, 1000u}) {
        MathFftHandle h = t.FftCreate(n);
        ASSERT_GT(h, 0) << n;
        EXPECT_TRUE(ids.insert(h).second) << "id given twice";
        EXPECT_TRUE(transformsImpulse(h, n)) << n;
        handles.push_back(h);
    }
    // A destroyed id is dead until created again, and then serves its new length.
    const MathFftHandle old = handles[2];
    t.FftDestroy(old);
    t.FftDestroy(old); // twice: ignored
    std::vector<MathComplex> out(4);
    std::vector<double> in(7, 0.0);
    EXPECT_EQ(t.FftExecute(old, in.data(), 7, out.data(), 4, nullptr, 0), 2);
    const MathFftHandle again = t.FftCreate(32);
    ASSERT_GT(again, 0);
    EXPECT_TRUE(transformsImpulse(again, 32));
    handles[2] = again;
    for (auto h : handles)
        t.FftDestroy(h);
}

TEST(NumbraFftHandles, CleanupWaitsForTheLastHandle)
{
    const auto& t = Table();
    const MathFftHandle h = t.FftCreate(128);
    ASSERT_GT(h, 0);
    // The FFT library would invalidate live plans; the clean-up is skipped while one exists.
    t.FftCleanup();
    EXPECT_TRUE(transformsImpulse(h, 128));
    t.FftDestroy(h);
    t.FftCleanup();
    const MathFftHandle fresh = t.FftCreate(128);
    ASSERT_GT(fresh, 0);
    EXPECT_TRUE(transformsImpulse(fresh, 128));
    t.FftDestroy(fresh);
}

TEST(NumbraFftHandles, PlanningFromManyThreadsWhileOthersExecute)
{
    const auto& t = Table();
    const MathFftHandle shared = t.FftCreate(256);
    ASSERT_GT(shared, 0);
    std::atomic<int> failures{0};
    std::atomic<bool> stop{false};
    std::thread executor([&] {
        for (int i = 0; i < 2000 && !stop.load(); ++i)
            if (!transformsImpulse(shared, 256))
                ++failures;
    });
    std::vector<std::thread> planners;
    for (std::uint32_t w = 0; w < 6; ++w) {
        planners.emplace_back([&, w] {
            for (std::uint32_t i = 0; i < 40; ++i) {
                const std::uint32_t n = 16 + w * 8 + (i % 5);
                const MathFftHandle h = t.FftCreate(n);
                if (h <= 0 || !transformsImpulse(h, n))
                    ++failures;
                t.FftDestroy(h);
            }
        });
    }
    for (auto& p : planners)
        p.join();
    stop = true;
    executor.join();
    EXPECT_EQ(failures.load(), 0);
    t.FftDestroy(shared);
}

} // namespace

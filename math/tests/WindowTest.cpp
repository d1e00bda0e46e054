// Windows against numpy's hanning/blackman and scipy's general_hamming(n, 0.53836) (fixtures/windows.txt),
// the rectangular window and peak-to-RMS scaling.
#include "math/tests/Fixtures.h"
#include "math/tests/NumbraLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using math::test::Fixture;
using math::test::Table;

TEST(NumbraWindowSlots, MatchNumpyAndScipy)
{
    Fixture f("windows.txt");
    const auto& t = Table();
    struct Kind {
        const char* prefix;
        int (*slot)(double*, std::uint32_t);
    };
    // A slot returns 0 on success, and the checks below expect 2 for arguments it refuses.
    const Kind kinds[] = {
        {"hann.", t.HannWindow}, {"blackman.", t.BlackmanWindow}, {"hamming.", t.HammingWindow}};
    for (const auto& k : kinds) {
        auto names = f.namesStartingWith(k.prefix);
        // Without this count, a prefix that matched no row would let the loop below pass with
        // nothing compared.
        ASSERT_EQ(names.size(), 5u) << k.prefix;
        for (const auto& name : names) {
            const auto& expected = f.row(name);
            // The fill of -1.0 makes a sample the slot failed to write show up as a mismatch.
            std::vector<double> w(expected.size(), -1.0);
            ASSERT_EQ(k.slot(w.data(), static_cast<std::uint32_t>(w.size())), 0) << name;
            for (std::size_t i = 0; i < w.size(); ++i)
                EXPECT_NEAR(w[i], expected[i], 1e-15) << name << "[" << i << "]";
            EXPECT_NEAR(w.front(), w.back(), 1e-15) << name << " is not symmetric";
        }
    }
    // The coefficients are 0.53836 / 0.46164: the ends sit at 0.53836 - 0.46164.
    double w[3];
    // With three points the middle one is the peak: 0.53836 + 0.46164 = 1.0.
    ASSERT_EQ(t.HammingWindow(w, 3), 0);
    EXPECT_NEAR(w[0], 0.07672, 1e-15);
    EXPECT_NEAR(w[1], 1.0, 1e-15);
}

TEST(NumbraWindowSlots, ShortWindowsAndBadArguments)
{
    const auto& t = Table();
    double two[2] = {-1.0, -1.0};
    // Two points are both end points, where the Hann curve is 0.5 - 0.5 = 0, so exact zeros are
    // expected.
    ASSERT_EQ(t.HannWindow(two, 2), 0);
    EXPECT_EQ(two[0], 0.0);
    EXPECT_EQ(two[1], 0.0);

    for (auto slot : {t.HannWindow, t.HammingWindow, t.BlackmanWindow}) {
        double one = -1.0;
        // Length 1 is refused like length 0, and the sample must keep its -1.0.
        EXPECT_EQ(slot(&one, 1), 2);
        EXPECT_EQ(one, -1.0);
        EXPECT_EQ(slot(&one, 0), 2);
        EXPECT_EQ(slot(nullptr, 8), 2);
    }
}

TEST(NumbraWindowSlots, RectangularWindow)
{
    const auto& t = Table();
    std::vector<double> w(8, -1.0);
    // Start 2 and width 3 set indexes 2, 3 and 4; the other samples must be written as 0, not left
    // at -1.0.
    ASSERT_EQ(t.RectWindow(w.data(), 8, 2, 3), 0);
    EXPECT_EQ(w, (std::vector<double>{0, 0, 1, 1, 1, 0, 0, 0}));
    ASSERT_EQ(t.RectWindow(w.data(), 8, 0, 8), 0);
    EXPECT_EQ(w, std::vector<double>(8, 1.0));
    // Width 0 is valid as long as start is below n: 7 passes here, while 8 is refused in the table
    // below.
    ASSERT_EQ(t.RectWindow(w.data(), 8, 7, 0), 0);
    EXPECT_EQ(w, std::vector<double>(8, 0.0));

    struct Bad {
        const char* what;
        double* out;
        std::uint32_t n, start, width;
    };
    std::vector<double> untouched(8, -1.0);
    // The first case ends at 6 + 3 = 9, past 8. In the last, 5 + 0xffffffff wraps to 4 in 32 bits,
    // so a plain comparison of the sum with n would wrongly accept it.
    const Bad cases[] = {
        {"past the end", untouched.data(), 8, 6, 3},
        {"start at n", untouched.data(), 8, 8, 0},
        {"n 0", untouched.data(), 0, 0, 0},
        {"null", nullptr, 8, 0, 1},
        {"start + width wraps 32 bits", untouched.data(), 8, 5, 0xffffffffu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.RectWindow(c.out, c.n, c.start, c.width), 2) << c.what;
    // The cases share one buffer, so a single comparison shows that none of the refused calls
    // wrote to it.
    EXPECT_EQ(untouched, std::vector<double>(8, -1.0));
}

TEST(NumbraWindowSlots, PeakToRmsScalesEveryHarmonicButDc)
{
    const auto& t = Table();
    MathComplex x[] = {{2.0, -1.0}, {1.0, -2.0}, {4.0, 8.0}};
    ASSERT_EQ(t.PeakToRms(3, x), 0);
    EXPECT_EQ(x[0].re, 2.0);
    EXPECT_EQ(x[0].im, -1.0);
    // The factor is 1/sqrt 2 rounded to single precision, applied in double: one exact product per part
    // (the double factor would differ by about 1e-8).
    const double r = static_cast<float>(1.0 / std::sqrt(2.0));
    EXPECT_EQ(x[1].re, r);
    EXPECT_EQ(x[1].im, -2.0 * r);
    EXPECT_EQ(x[2].re, 4.0 * r);
    EXPECT_EQ(x[2].im, 8.0 * r);
    EXPECT_EQ(t.PeakToRms(0, x), 2);
    EXPECT_EQ(t.PeakToRms(3, nullptr), 2);
    EXPECT_EQ(x[0].re, 2.0);
}

} // namespace

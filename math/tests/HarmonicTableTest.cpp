// Harmonic-table slots against numpy (fixtures/harmonics.txt). Outputs that the slots store in single
// precision, and results built from them, are compared with single-precision tolerances.
#include "math/tests/Fixtures.h"
#include "math/tests/NumbraLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using math::test::Fixture;
using math::test::Table;

// Calls the distortion, magnitude and power functions of the loaded table and checks their status,
// results and handling of bad input. Inputs and references come from one numpy fixture, while the
// edge cases use small literal arrays. A call returns 0 on success and 2 on a bad argument, and
// after a 2 the outputs must still hold their old contents. Index 0 of a harmonic array is DC and
// index 1 the fundamental, so a THD over two entries has nothing to sum. Both tolerances are
// relative: each check multiplies them by the size of the value compared.
constexpr double kSingle = 3e-7; // a little over one float ulp, relative
constexpr double kDouble = 1e-13;

// The tolerance scales with each expected entry, so an expected 0 must be matched exactly. A size
// mismatch returns before any indexing, but ASSERT_EQ leaves only this helper and the calling test
// carries on.
void expectFloats(const std::vector<float>& actual, const std::vector<float>& expected,
                  const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], kSingle * std::fabs(expected[i])) << what << "[" << i << "]";
}

TEST(NumbraHarmonicTableSlots, DistortionsMatchNumpy)
{
    Fixture f("harmonics.txt");
    const auto& t = Table();
    const auto h = f.floats("h");
    const auto w = f.floats("w");
    const double x = f.value("x");
    const auto n = static_cast<std::uint32_t>(h.size());
    // n comes from h alone and is passed for both arrays, so a shorter w would be read past its
    // end.
    ASSERT_EQ(w.size(), h.size());

    struct Case {
        const char* slot;
        // Binds the inputs and leaves only the result pointer open, so slots with and without
        // weights run through one loop.
        std::function<int(double*)> call;
        const char* expected;
        double tolerance;
    };
    // Each B variant is checked against the same fixture value as its plain form, so the two must
    // agree within tolerance. The lambdas capture locals by reference and are valid only inside
    // this test.
    const Case cases[] = {
        // The THD sum and root are single precision by definition.
        {"ThdPercent", [&](double* o) { return t.ThdPercent(n, h.data(), x, o); }, "thd", kSingle},
        {"ThdPercentB", [&](double* o) { return t.ThdPercentB(n, h.data(), x, o); }, "thd", kSingle},
        {"SumDistortionPercent", [&](double* o) { return t.SumDistortionPercent(n, h.data(), x, o); },
         "sum_distortion", kDouble},
        {"SumDistortionPercentB", [&](double* o) { return t.SumDistortionPercentB(n, h.data(), x, o); },
         "sum_distortion", kDouble},
        {"WeightedDistortionPercent",
         [&](double* o) { return t.WeightedDistortionPercent(n, h.data(), w.data(), x, o); },
         "weighted_distortion_percent", kDouble},
        {"WeightedDistortion", [&](double* o) { return t.WeightedDistortion(n, h.data(), w.data(), x, o); },
         "weighted_distortion", kDouble},
        {"HarmonicFactorPercent", [&](double* o) { return t.HarmonicFactorPercent(n, h.data(), x, o); },
         "harmonic_factor", kDouble},
    };
    for (const auto& c : cases) {
        // Reset for each slot, so one that returns 0 without writing is compared as 0.0 and not as
        // the previous slot's result.
        double out = 0.0;
        ASSERT_EQ(c.call(&out), 0) << c.slot;
        const double e = f.value(c.expected);
        EXPECT_NEAR(out, e, c.tolerance * std::fabs(e)) << c.slot;
    }
}

TEST(NumbraHarmonicTableSlots, PerHarmonicTablesMatchNumpy)
{
    Fixture f("harmonics.txt");
    const auto& t = Table();
    const auto u = f.complexes("u");
    const auto i = f.complexes("i");
    const auto n = static_cast<std::uint32_t>(u.size());
    // Reused by the calls below, so each table must be compared before the next call overwrites
    // it.
    std::vector<float> out(n);
    double total = 0.0;

    // Start 0 counts DC in the total; the same input with start 1 below must give the other
    // fixture total.
    ASSERT_EQ(t.HarmonicMagnitudes(n, 0, u.data(), out.data(), &total), 0);
    expectFloats(out, f.floats("magnitudes"), "HarmonicMagnitudes");
    EXPECT_NEAR(total, f.value("magnitude_total_start0"), kSingle * total);
    // Start 1 leaves DC out of the total but still writes its magnitude.
    std::fill(out.begin(), out.end(), -1.0f);
    // The -1 fill exposes a DC magnitude that was not rewritten: with out[0] still -1, the
    // tolerance of the next check would be negative and the check would fail.
    ASSERT_EQ(t.HarmonicMagnitudes(n, 1, u.data(), out.data(), &total), 0);
    EXPECT_NEAR(out[0], f.floats("magnitudes")[0], kSingle * out[0]);
    EXPECT_NEAR(total, f.value("magnitude_total_start1"), kSingle * total);

    ASSERT_EQ(t.HarmonicActivePower(n, 1, u.data(), i.data(), out.data(), &total), 0);
    expectFloats(out, f.floats("active"), "HarmonicActivePower");
    // The bound grows with n because the rounding errors of up to n single-precision terms can add
    // up: 50 entries would allow 1.5e-5 of the total.
    EXPECT_NEAR(total, f.value("active_total_start1"), kSingle * std::fabs(total) * n);

    ASSERT_EQ(t.HarmonicReactivePower(n, 0, u.data(), i.data(), out.data(), &total), 0);
    expectFloats(out, f.floats("reactive"), "HarmonicReactivePower");
    EXPECT_NEAR(total, f.value("reactive_total_start0"), kSingle * std::fabs(total) * n);

    const auto re = f.floats("re");
    const auto im = f.floats("im");
    ASSERT_EQ(t.MagnitudeFromReIm(n, re.data(), im.data(), out.data()), 0);
    expectFloats(out, f.floats("magnitude_from_reim"), "MagnitudeFromReIm");
    // Exact equality, since a root of squares would turn a negative DC value positive.
    EXPECT_EQ(out[0], re[0]); // DC keeps its sign
}

TEST(NumbraHarmonicTableSlots, ShortTablesAndStartPastTheEnd)
{
    const auto& t = Table();
    const float h[] = {1.0f, 230.0f, 3.0f};
    double out = -1.0;
    // Two entries are accepted and give 0, while the bad-argument test expects n = 1 to be
    // refused. Starting out at -1 shows that the 0 is really written.
    ASSERT_EQ(t.ThdPercent(2, h, 230.0, &out), 0);
    EXPECT_EQ(out, 0.0); // no harmonic above the fundamental
    // Unlike ThdPercent, this slot takes a single entry as valid input. h serves as both values
    // and weights.
    ASSERT_EQ(t.WeightedDistortion(1, h, h, 230.0, &out), 0);
    EXPECT_EQ(out, 0.0);

    // 3-4-5 triangles give magnitudes 5 and 10, which float holds exactly, so the checks need no
    // tolerance.
    const MathComplex x[] = {{3, 4}, {6, 8}};
    float mags[2] = {};
    double total = -1.0;
    // Start 5 lies past the two entries: the sum is empty and the total 0, yet the call succeeds
    // and both magnitudes are written.
    ASSERT_EQ(t.HarmonicMagnitudes(2, 5, x, mags, &total), 0);
    EXPECT_EQ(total, 0.0);
    EXPECT_EQ(mags[0], 5.0f);
    EXPECT_EQ(mags[1], 10.0f);
}

TEST(NumbraHarmonicTableSlots, BadArgumentsWriteNothing)
{
    const auto& t = Table();
    const float h[] = {1.0f, 2.0f, 3.0f};
    const MathComplex c[] = {{1, 0}, {0, 1}, {1, 1}};
    // Both markers are whole numbers that their types hold exactly, so plain equality detects a
    // write.
    constexpr double kUntouched = -12345.0;
    constexpr float kUntouchedF = -999.0f;
    struct Case {
        const char* what;
        // Takes both kinds of output, a float table and a double result; a slot that has only one
        // ignores the other.
        std::function<int(float*, double*)> call;
    };
    // Each case spoils one argument and keeps the rest valid, with n = 3 matching the array
    // lengths, so a status of 2 can be traced to that argument.
    const Case cases[] = {
        {"ThdPercent n 1", [&](float*, double* o) { return t.ThdPercent(1, h, 1.0, o); }},
        {"ThdPercent null h", [&](float*, double* o) { return t.ThdPercent(3, nullptr, 1.0, o); }},
        {"ThdPercentB null out", [&](float*, double*) { return t.ThdPercentB(3, h, 1.0, nullptr); }},
        {"SumDistortionPercent n 1", [&](float*, double* o) { return t.SumDistortionPercent(1, h, 1.0, o); }},
        {"SumDistortionPercentB null h",
         [&](float*, double* o) { return t.SumDistortionPercentB(3, nullptr, 1.0, o); }},
        {"HarmonicFactorPercent n 1",
         [&](float*, double* o) { return t.HarmonicFactorPercent(1, h, 1.0, o); }},
        {"HarmonicFactorPercent null h",
         [&](float*, double* o) { return t.HarmonicFactorPercent(3, nullptr, 1.0, o); }},
        {"WeightedDistortionPercent n 0",
         [&](float*, double* o) { return t.WeightedDistortionPercent(0, h, h, 1.0, o); }},
        {"WeightedDistortionPercent null w",
         [&](float*, double* o) { return t.WeightedDistortionPercent(3, h, nullptr, 1.0, o); }},
        {"WeightedDistortion null h",
         [&](float*, double* o) { return t.WeightedDistortion(3, nullptr, h, 1.0, o); }},
        {"WeightedDistortion null out",
         [&](float*, double*) { return t.WeightedDistortion(3, h, h, 1.0, nullptr); }},
        {"HarmonicMagnitudes n 0", [&](float* a, double* o) { return t.HarmonicMagnitudes(0, 0, c, a, o); }},
        {"HarmonicMagnitudes null X",
         [&](float* a, double* o) { return t.HarmonicMagnitudes(3, 0, nullptr, a, o); }},
        {"HarmonicMagnitudes null total",
         [&](float* a, double*) { return t.HarmonicMagnitudes(3, 0, c, a, nullptr); }},
        {"HarmonicActivePower null I",
         [&](float* a, double* o) { return t.HarmonicActivePower(3, 0, c, nullptr, a, o); }},
        {"HarmonicActivePower n 0",
         [&](float* a, double* o) { return t.HarmonicActivePower(0, 0, c, c, a, o); }},
        {"HarmonicReactivePower null out",
         [&](float*, double* o) { return t.HarmonicReactivePower(3, 0, c, c, nullptr, o); }},
        {"HarmonicReactivePower null U",
         [&](float* a, double* o) { return t.HarmonicReactivePower(3, 0, nullptr, c, a, o); }},
        {"MagnitudeFromReIm n 0", [&](float* a, double*) { return t.MagnitudeFromReIm(0, h, h, a); }},
        {"MagnitudeFromReIm null im",
         [&](float* a, double*) { return t.MagnitudeFromReIm(3, h, nullptr, a); }},
    };
    for (const auto& c : cases) {
        // Three entries cover the largest n used above, so a slot that wrongly writes its table
        // stays in bounds and is caught by the comparison.
        float table[3] = {kUntouchedF, kUntouchedF, kUntouchedF};
        double out = kUntouched;
        // EXPECT rather than ASSERT, so one failing case does not hide the others.
        EXPECT_EQ(c.call(table, &out), 2) << c.what;
        EXPECT_EQ(out, kUntouched) << c.what;
        for (float v : table)
            EXPECT_EQ(v, kUntouchedF) << c.what;
    }
}

} // namespace

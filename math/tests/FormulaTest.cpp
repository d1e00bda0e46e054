// Array statistics and scalar formulas against numpy (fixtures/arrays.txt, fixtures/scalars.txt), their
// argument rules, and the IEEE results of unchecked scalar arguments.
#include "math/tests/Fixtures.h"
#include "math/tests/NumbraLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

using math::test::Fixture;
using math::test::Table;

// The slot order is a binary interface with separately built callers that index the table by position:
// pin the position of every slot, so that a member moved, inserted or removed fails to compile.
constexpr std::size_t kSlotOffsets[] = {
    offsetof(MathFunctionTable, ExpMantToFloat),            // 0
    offsetof(MathFunctionTable, ExpMantToDouble),           // 1
    offsetof(MathFunctionTable, FloatToExpMant),            // 2
    offsetof(MathFunctionTable, DoubleToExpMant),           // 3
    offsetof(MathFunctionTable, ArrayRms),                  // 4
    offsetof(MathFunctionTable, ArrayRectMeanRms),          // 5
    offsetof(MathFunctionTable, ArrayMean),                 // 6
    offsetof(MathFunctionTable, ArrayAbsMean),              // 7
    offsetof(MathFunctionTable, ArrayProductMean),          // 8
    offsetof(MathFunctionTable, Multiply),                  // 9
    offsetof(MathFunctionTable, Hypot),                     // 10
    offsetof(MathFunctionTable, ScaledSqrtDiff),            // 11
    offsetof(MathFunctionTable, SpectrumCrossImag),         // 12
    offsetof(MathFunctionTable, ArrayMaxMin),               // 13
    offsetof(MathFunctionTable, Divide),                    // 14
    offsetof(MathFunctionTable, CorrectedRatio),            // 15
    offsetof(MathFunctionTable, RelativeCorrection),        // 16
    offsetof(MathFunctionTable, MeanOf2),                   // 17
    offsetof(MathFunctionTable, MeanOf3),                   // 18
    offsetof(MathFunctionTable, MeanOf2B),                  // 19
    offsetof(MathFunctionTable, MeanOf3B),                  // 20
    offsetof(MathFunctionTable, SumOf2),                    // 21
    offsetof(MathFunctionTable, SumOf3),                    // 22
    offsetof(MathFunctionTable, Twice),                     // 23
    offsetof(MathFunctionTable, HalfSqrt3SumOf2),           // 24
    offsetof(MathFunctionTable, ThirdSqrt3SumOf3),          // 25
    offsetof(MathFunctionTable, SumOf3B),                   // 26
    offsetof(MathFunctionTable, HypotB),                    // 27
    offsetof(MathFunctionTable, SumOf2B),                   // 28
    offsetof(MathFunctionTable, SumOf3C),                   // 29
    offsetof(MathFunctionTable, SqrtDiffSquares),           // 30
    offsetof(MathFunctionTable, SumOf2C),                   // 31
    offsetof(MathFunctionTable, SumOf3D),                   // 32
    offsetof(MathFunctionTable, SumOf2D),                   // 33
    offsetof(MathFunctionTable, SumOf3E),                   // 34
    offsetof(MathFunctionTable, SumOf2E),                   // 35
    offsetof(MathFunctionTable, SumOf3F),                   // 36
    offsetof(MathFunctionTable, ArrayScaledMean),           // 37
    offsetof(MathFunctionTable, ArrayScaledAbsMean),        // 38
    offsetof(MathFunctionTable, DivideB),                   // 39
    offsetof(MathFunctionTable, ArcCosRatio),               // 40
    offsetof(MathFunctionTable, InverseRatio),              // 41
    offsetof(MathFunctionTable, FormFactorScale),           // 42
    offsetof(MathFunctionTable, SqrtDiffOverB),             // 43
    offsetof(MathFunctionTable, SqrtDiffOverA),             // 44
    offsetof(MathFunctionTable, DivideC),                   // 45
    offsetof(MathFunctionTable, DivideD),                   // 46
    offsetof(MathFunctionTable, FormFactorCorrection),      // 47
    offsetof(MathFunctionTable, DivideE),                   // 48
    offsetof(MathFunctionTable, Atan2),                     // 49
    offsetof(MathFunctionTable, AbsRatio),                  // 50
    offsetof(MathFunctionTable, RatioOverSquare),           // 51
    offsetof(MathFunctionTable, RatioOverSquareB),          // 52
    offsetof(MathFunctionTable, SquareOverB),               // 53
    offsetof(MathFunctionTable, SquareOverBB),              // 54
    offsetof(MathFunctionTable, FftCreate),                 // 55
    offsetof(MathFunctionTable, FftDestroy),                // 56
    offsetof(MathFunctionTable, FftExecute),                // 57
    offsetof(MathFunctionTable, FftAmplitude),              // 58
    offsetof(MathFunctionTable, FftPhase),                  // 59
    offsetof(MathFunctionTable, FftPickHarmonics),          // 60
    offsetof(MathFunctionTable, AmplitudeSpectrumF),        // 61
    offsetof(MathFunctionTable, RmsSpectrumF),              // 62
    offsetof(MathFunctionTable, PhaseSpectrumF),            // 63
    offsetof(MathFunctionTable, PickHarmonics),             // 64
    offsetof(MathFunctionTable, FftCleanup),                // 65
    offsetof(MathFunctionTable, RectWindow),                // 66
    offsetof(MathFunctionTable, HannWindow),                // 67
    offsetof(MathFunctionTable, HammingWindow),             // 68
    offsetof(MathFunctionTable, BlackmanWindow),            // 69
    offsetof(MathFunctionTable, PeakToRms),                 // 70
    offsetof(MathFunctionTable, HarmonicMagnitudes),        // 71
    offsetof(MathFunctionTable, HarmonicActivePower),       // 72
    offsetof(MathFunctionTable, HarmonicReactivePower),     // 73
    offsetof(MathFunctionTable, MagnitudeFromReIm),         // 74
    offsetof(MathFunctionTable, HypotC),                    // 75
    offsetof(MathFunctionTable, PercentRatio),              // 76
    offsetof(MathFunctionTable, PercentRatioB),             // 77
    offsetof(MathFunctionTable, ThdPercent),                // 78
    offsetof(MathFunctionTable, ThdPercentB),               // 79
    offsetof(MathFunctionTable, SumDistortionPercent),      // 80
    offsetof(MathFunctionTable, SumDistortionPercentB),     // 81
    offsetof(MathFunctionTable, WeightedDistortionPercent), // 82
    offsetof(MathFunctionTable, WeightedDistortion),        // 83
    offsetof(MathFunctionTable, HarmonicFactorPercent),     // 84
};
// Entries 0 to 84. This counts the list and not the struct, so a slot appended to the table needs
// its own entry here and a new count.
static_assert(std::size(kSlotOffsets) == 85);
// Runs at compile time. Entry i must lie exactly i pointer sizes from the start, which also rules
// out padding between slots: with 8-byte pointers ArrayRms, entry 4, has to be at offset 32.
consteval bool slotsAtTheirPositions()
{
    for (std::size_t i = 0; i < std::size(kSlotOffsets); ++i)
        if (kSlotOffsets[i] != i * sizeof(void*))
            return false;
    return true;
}
static_assert(slotsAtTheirPositions(), "a slot of MathFunctionTable left its position");

// Double results: a few ulps of the result (summation orders differ from numpy's pairwise sums).
void expectClose(double actual, double expected, const std::string& what)
{
    // The bound is relative: an expected 2.0 allows a difference of 2e-13. The added 1e-300
    // matters only when the expected value is zero or nearly so, where the relative part vanishes.
    EXPECT_NEAR(actual, expected, 1e-13 * std::fabs(expected) + 1e-300) << what;
}

// Runs the array slots on the fixture's shared inputs and compares each result with the row that
// holds numpy's answer.
TEST(NumbraArraySlots, MatchNumpy)
{
    Fixture f("arrays.txt");
    const auto& t = Table();
    const auto& x = f.row("x");
    const auto& y = f.row("y");
    const auto n = static_cast<std::uint32_t>(x.size());
    // Fatal, because ArrayProductMean below gets a single count for both arrays, taken from x;
    // with a shorter y it could read past the end.
    ASSERT_EQ(y.size(), x.size());
    const double k = f.value("k");

    // The slots differ in their parameters, so each is wrapped in a lambda that binds the inputs
    // and leaves just the result pointer open. The lambdas capture the locals above by reference
    // and must not outlive this test.
    struct Case {
        const char* slot;
        std::function<int(double*)> call;
        const char* expected;
    };
    const Case cases[] = {
        {"ArrayRms", [&](double* o) { return t.ArrayRms(x.data(), n, o); }, "rms"},
        {"ArrayRectMeanRms", [&](double* o) { return t.ArrayRectMeanRms(x.data(), n, o); }, "rect_mean_rms"},
        {"ArrayMean", [&](double* o) { return t.ArrayMean(x.data(), n, o); }, "mean"},
        {"ArrayAbsMean", [&](double* o) { return t.ArrayAbsMean(x.data(), n, o); }, "abs_mean"},
        {"ArrayProductMean", [&](double* o) { return t.ArrayProductMean(x.data(), y.data(), n, o); },
         "product_mean"},
        {"ArrayScaledMean", [&](double* o) { return t.ArrayScaledMean(x.data(), n, k, o); }, "scaled_mean"},
        {"ArrayScaledAbsMean", [&](double* o) { return t.ArrayScaledAbsMean(x.data(), n, k, o); },
         "scaled_abs_mean"},
    };
    // The status is asserted before the value is looked at, so a slot that refuses its arguments
    // is reported as such and not as a wrong 0.0.
    for (const auto& c : cases) {
        double out = 0.0;
        ASSERT_EQ(c.call(&out), 0) << c.slot;
        expectClose(out, f.value(c.expected), c.slot);
    }

    double max = 0.0, min = 0.0;
    ASSERT_EQ(t.ArrayMaxMin(x.data(), n, &max, &min), 0);
    // Compared exactly: the largest and smallest are picked from the inputs, not computed, so
    // there is no rounding to allow for.
    EXPECT_EQ(max, f.value("max"));
    EXPECT_EQ(min, f.value("min"));

    // The complex rows are stored as flat re, im numbers, and complexes() joins them into pairs;
    // the count passed to the slot is of pairs, not of numbers.
    auto cx = f.complexes("cx");
    auto cy = f.complexes("cy");
    double cross = 0.0;
    ASSERT_EQ(t.SpectrumCrossImag(cx.data(), cy.data(), static_cast<std::uint32_t>(cx.size()), &cross), 0);
    expectClose(cross, f.value("cross_imag"), "SpectrumCrossImag");
}

// Cases small enough to work out by hand, so they need no fixture and still tell something when
// the fixture file is missing.
TEST(NumbraArraySlots, SmallCases)
{
    const auto& t = Table();
    const double v[] = {3.0, 4.0};
    double out = 0.0;
    // The squares are 9 and 16, their mean is 12.5, and the root of that is about 3.5355.
    ASSERT_EQ(t.ArrayRms(v, 2, &out), 0);
    EXPECT_DOUBLE_EQ(out, std::sqrt(12.5));

    double max = 0.0, min = 0.0;
    // A single negative value shows that the search starts from the data: starting from 0 would
    // give a maximum of 0 instead of -2.5.
    const double one[] = {-2.5};
    ASSERT_EQ(t.ArrayMaxMin(one, 1, &max, &min), 0);
    EXPECT_EQ(max, -2.5);
    EXPECT_EQ(min, -2.5);

    // The array slot uses the exact form factor, the scalar slot the instruments' rounded one.
    const double unit[] = {1.0};
    // The rectified mean of a lone 1.0 is 1, so the result is the form factor itself, about
    // 1.11072. That differs from the scalar slot's 1.1107 in the fifth decimal, far more than
    // EXPECT_DOUBLE_EQ tolerates, so swapping the two constants would fail here.
    ASSERT_EQ(t.ArrayRectMeanRms(unit, 1, &out), 0);
    EXPECT_DOUBLE_EQ(out, std::numbers::pi / (2.0 * std::numbers::sqrt2));
    EXPECT_DOUBLE_EQ(t.FormFactorScale(1.0), 1.1107);
}

// Every status slot over arrays gives 2 for a null array, a null result or a zero count, and writes nothing.
TEST(NumbraArraySlots, BadArgumentsWriteNothing)
{
    const auto& t = Table();
    const double x[] = {1.0, 2.0};
    const MathComplex c[] = {{1, 2}, {3, 4}};
    // A marker that cannot be mistaken for a result of these small inputs; finding it unchanged
    // after the call shows that nothing was stored.
    constexpr double kUntouched = -12345.0;
    struct Case {
        const char* what;
        // Two result pointers serve the whole list because ArrayMaxMin has two results. The slots
        // with one result ignore the second, and a case that passes a null result ignores the
        // pointer it replaces.
        std::function<int(double*, double*)> call; // (out, second out)
    };
    // Each row spoils one argument and keeps the others valid, so a status of 2 can be traced to
    // that argument. Keep to this when adding a row, or one check could hide the lack of another.
    const Case cases[] = {
        {"ArrayRms null x", [&](double* o, double*) { return t.ArrayRms(nullptr, 2, o); }},
        {"ArrayRms null out", [&](double*, double*) { return t.ArrayRms(x, 2, nullptr); }},
        {"ArrayRms n 0", [&](double* o, double*) { return t.ArrayRms(x, 0, o); }},
        {"ArrayRectMeanRms n 0", [&](double* o, double*) { return t.ArrayRectMeanRms(x, 0, o); }},
        {"ArrayRectMeanRms null x", [&](double* o, double*) { return t.ArrayRectMeanRms(nullptr, 2, o); }},
        {"ArrayMean n 0", [&](double* o, double*) { return t.ArrayMean(x, 0, o); }},
        {"ArrayMean null x", [&](double* o, double*) { return t.ArrayMean(nullptr, 2, o); }},
        {"ArrayAbsMean n 0", [&](double* o, double*) { return t.ArrayAbsMean(x, 0, o); }},
        {"ArrayAbsMean null out", [&](double*, double*) { return t.ArrayAbsMean(x, 2, nullptr); }},
        {"ArrayProductMean null y", [&](double* o, double*) { return t.ArrayProductMean(x, nullptr, 2, o); }},
        {"ArrayProductMean null x", [&](double* o, double*) { return t.ArrayProductMean(nullptr, x, 2, o); }},
        {"ArrayProductMean n 0", [&](double* o, double*) { return t.ArrayProductMean(x, x, 0, o); }},
        {"ArrayScaledMean n 0", [&](double* o, double*) { return t.ArrayScaledMean(x, 0, 2.0, o); }},
        {"ArrayScaledMean null x", [&](double* o, double*) { return t.ArrayScaledMean(nullptr, 2, 2.0, o); }},
        {"ArrayScaledAbsMean n 0", [&](double* o, double*) { return t.ArrayScaledAbsMean(x, 0, 2.0, o); }},
        {"ArrayScaledAbsMean null out",
         [&](double*, double*) { return t.ArrayScaledAbsMean(x, 2, 2.0, nullptr); }},
        {"SpectrumCrossImag null Y",
         [&](double* o, double*) { return t.SpectrumCrossImag(c, nullptr, 2, o); }},
        {"SpectrumCrossImag null X",
         [&](double* o, double*) { return t.SpectrumCrossImag(nullptr, c, 2, o); }},
        {"SpectrumCrossImag n 0", [&](double* o, double*) { return t.SpectrumCrossImag(c, c, 0, o); }},
        {"ArrayMaxMin n 0", [&](double* a, double* b) { return t.ArrayMaxMin(x, 0, a, b); }},
        {"ArrayMaxMin null x", [&](double* a, double* b) { return t.ArrayMaxMin(nullptr, 2, a, b); }},
        {"ArrayMaxMin null min", [&](double* a, double*) { return t.ArrayMaxMin(x, 2, a, nullptr); }},
        {"ArrayMaxMin null max", [&](double*, double* b) { return t.ArrayMaxMin(x, 2, nullptr, b); }},
    };
    for (const auto& c : cases) {
        // Both markers are set afresh for each case, so a stray write in one case cannot carry
        // over into the next.
        double out = kUntouched, second = kUntouched;
        EXPECT_EQ(c.call(&out, &second), 2) << c.what;
        // This matters most for ArrayMaxMin with one null result: the other pointer is valid, yet
        // must stay unwritten, so the slot has to check both before it stores the first.
        EXPECT_EQ(out, kUntouched) << c.what;
        EXPECT_EQ(second, kUntouched) << c.what;
    }
}

// Each fixture row names a formula; the slots holding the same formula are checked with the same rows.
TEST(NumbraScalarSlots, MatchNumpy)
{
    // A row here is named after its formula, a dot and a suffix, and holds the arguments followed
    // by the expected result.
    Fixture f("scalars.txt");
    const auto& t = Table();
    using Args = std::vector<double>;
    using Call = std::function<double(const Args&)>;
    // Adapts a plain two-argument slot to the common Call shape. The function pointer is captured
    // by value, since the parameter is gone when the Call runs. The arguments are indexed without
    // a check, so a row must hold as many as its formula takes.
    auto two = [](double (*fn)(double, double)) {
        return Call([fn](const Args& a) { return fn(a[0], a[1]); });
    };
    auto three = [](double (*fn)(double, double, double)) {
        return Call([fn](const Args& a) { return fn(a[0], a[1], a[2]); });
    };
    // The key is the formula's name in the fixture and the list holds the slots that must compute
    // it. A slot that shares a formula with another goes into the same list, and is then tested
    // with the same rows without any new fixture data.
    const std::map<std::string, std::vector<Call>> slots = {
        {"Multiply", {two(t.Multiply)}},
        {"Hypot", {two(t.Hypot), two(t.HypotB), two(t.HypotC)}},
        {"ScaledSqrtDiff", {three(t.ScaledSqrtDiff)}},
        {"Divide", {two(t.Divide), two(t.DivideB), two(t.DivideC), two(t.DivideD), two(t.DivideE)}},
        {"MeanOf2", {two(t.MeanOf2), two(t.MeanOf2B)}},
        {"MeanOf3", {three(t.MeanOf3), three(t.MeanOf3B)}},
        {"SumOf2", {two(t.SumOf2), two(t.SumOf2B), two(t.SumOf2C), two(t.SumOf2D), two(t.SumOf2E)}},
        {"SumOf3",
         {three(t.SumOf3), three(t.SumOf3B), three(t.SumOf3C), three(t.SumOf3D), three(t.SumOf3E),
          three(t.SumOf3F)}},
        {"Twice", {two(t.Twice)}},
        {"HalfSqrt3SumOf2", {two(t.HalfSqrt3SumOf2)}},
        {"ThirdSqrt3SumOf3", {three(t.ThirdSqrt3SumOf3)}},
        {"SqrtDiffSquares", {two(t.SqrtDiffSquares)}},
        {"ArcCosRatio", {two(t.ArcCosRatio)}},
        {"InverseRatio", {two(t.InverseRatio)}},
        {"FormFactorScale", {Call([&](const Args& a) { return t.FormFactorScale(a[0]); })}},
        {"SqrtDiffOverB", {two(t.SqrtDiffOverB)}},
        {"SqrtDiffOverA", {two(t.SqrtDiffOverA)}},
        {"FormFactorCorrection", {three(t.FormFactorCorrection)}},
        {"Atan2", {two(t.Atan2)}},
        {"AbsRatio", {two(t.AbsRatio)}},
        {"RatioOverSquare", {two(t.RatioOverSquare), two(t.RatioOverSquareB)}},
        {"SquareOverB", {two(t.SquareOverB), two(t.SquareOverBB)}},
        {"PercentRatio", {two(t.PercentRatio), two(t.PercentRatioB)}},
        {"CorrectedRatio", {Call([&](const Args& a) {
             // This slot returns a status and delivers its number through a pointer, so the lambda
             // checks the one and returns the other. EXPECT is needed here, as gtest's ASSERT
             // macros only work in functions that return void.
             double out = 0.0;
             EXPECT_EQ(t.CorrectedRatio(a[0], a[1], a[2], a[3], a[4], &out), 0);
             return out;
         })}},
        {"RelativeCorrection", {Call([&](const Args& a) {
             // Same adaptation as for CorrectedRatio, with three arguments instead of five.
             double out = 0.0;
             EXPECT_EQ(t.RelativeCorrection(a[0], a[1], a[2], &out), 0);
             return out;
         })}},
    };
    std::size_t checked = 0;
    for (const auto& [formula, calls] : slots) {
        // The dot closes the name, so rows of a longer formula name that begins with the same
        // letters are not picked up.
        auto rows = f.namesStartingWith(formula + ".");
        // Without this a formula missing from the fixture would pass untested, since the loop
        // below would simply not run.
        EXPECT_FALSE(rows.empty()) << formula;
        for (const auto& name : rows) {
            // A copy, because the expected result is taken off its end while the fixture's row
            // must stay whole. A row of 3, 4, 5 becomes the arguments 3 and 4 with 5 expected.
            Args args = f.row(name);
            const double expected = args.back();
            args.pop_back();
            for (std::size_t s = 0; s < calls.size(); ++s) {
                // The variant number is the position in the formula's list: variant 1 of Hypot is
                // HypotB.
                expectClose(calls[s](args), expected, name + " slot variant " + std::to_string(s));
                ++checked;
            }
        }
    }
    // Counts pairs of slot and row, so one Hypot row adds three. The lists above hold 45 slots; a
    // single row for each formula would give just 45 checks, so this also demands that some
    // formulas have more than one row.
    EXPECT_GT(checked, 60u);
}

// Pins what the scalar slots return for zero divisors and arguments outside a function's domain.
// They have no status to report, so callers see infinity or NaN, and adding a guard that returns
// some other number would break these expectations.
TEST(NumbraScalarSlots, UncheckedArgumentsGiveIeeeResults)
{
    const auto& t = Table();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(t.Divide(1.0, 0.0), inf);
    // The sign of the numerator carries over to the infinity.
    EXPECT_EQ(t.DivideE(-1.0, 0.0), -inf);
    EXPECT_TRUE(std::isnan(t.Divide(0.0, 0.0)));
    // The zero is the first argument here: this slot divides by it, the reverse of Divide.
    EXPECT_EQ(t.InverseRatio(0.0, 2.0), inf);
    // The negative numerator still gives plus infinity, as the sign is dropped; PercentRatio below
    // keeps it for the same arguments.
    EXPECT_EQ(t.AbsRatio(-1.0, 0.0), inf);
    EXPECT_EQ(t.RatioOverSquare(1.0, 0.0), inf);
    EXPECT_EQ(t.SquareOverB(2.0, 0.0), inf);
    EXPECT_EQ(t.PercentRatio(-1.0, 0.0), -inf);
    EXPECT_EQ(t.SqrtDiffOverB(2.0, 0.0), inf);
    // The squares differ by 1 - 4 = -3, and the root of a negative number is NaN. The next two
    // lines reach NaN by a negative root as well.
    EXPECT_TRUE(std::isnan(t.SqrtDiffSquares(1.0, 2.0)));
    EXPECT_TRUE(std::isnan(t.ScaledSqrtDiff(1.0, 1.0, 2.0)));
    EXPECT_TRUE(std::isnan(t.SqrtDiffOverA(1.0, 2.0)));
    // The ratio is 2, outside the range -1 to 1 in which an arc cosine exists.
    EXPECT_TRUE(std::isnan(t.ArcCosRatio(2.0, 1.0)));
    EXPECT_TRUE(std::isnan(t.ArcCosRatio(1.0, 0.0)));      // acos(inf)
    EXPECT_EQ(t.FormFactorCorrection(1.0, 0.0, 1.0), 0.0); // q = inf
    // The second argument has no part in the result: 2 * 3 is 6, whatever the 100 says.
    EXPECT_DOUBLE_EQ(t.Twice(3.0, 100.0), 6.0);

    // The two status slots check only their result pointer; their divisions stay IEEE.
    double out = 0.0;
    // The status is 0 although the result is infinite, so a caller cannot rely on the status to
    // learn that a divisor was zero.
    EXPECT_EQ(t.CorrectedRatio(1.0, 0.0, 0.0, 1.0, 1.0, &out), 0);
    EXPECT_EQ(out, inf);
    EXPECT_EQ(t.RelativeCorrection(1.0, 1.0, 0.0, &out), 0);
    EXPECT_EQ(out, -inf); // (0 - 1) / 0 + 1
    // Only the second argument differs from the call before, 0 instead of 1. The numerator becomes
    // 0 - 0, which turns minus infinity into NaN.
    EXPECT_EQ(t.RelativeCorrection(1.0, 0.0, 0.0, &out), 0);
    EXPECT_TRUE(std::isnan(out)); // 0 / 0
    out = 7.0;
    // The remaining arguments are ordinary numbers, so the null result pointer alone accounts for
    // the 2.
    EXPECT_EQ(t.CorrectedRatio(1.0, 2.0, 3.0, 4.0, 5.0, nullptr), 2);
    EXPECT_EQ(t.RelativeCorrection(1.0, 2.0, 3.0, nullptr), 2);
}

// Walks the loaded table pointer by pointer. As it started out zeroed, a null entry means that
// none of the fill functions set that slot, and a caller using it would jump to address zero.
TEST(NumbraTable, EverySlotIsFilled)
{
    // The loader hands GetInterface a zeroed table.
    ASSERT_TRUE(math::test::TableLoaded());
    const auto& loaded = Table();
    // Reading the struct as an array of pointers relies on the layout pinned by the static_asserts
    // at the top: slots of pointer size, one after another with no gaps.
    void* const* slots = reinterpret_cast<void* const*>(&loaded);
    // The limit comes from the size of the struct and not from kSlotOffsets, so a slot appended to
    // the table is covered here even before it is listed there.
    for (std::size_t i = 0; i < sizeof(MathFunctionTable) / sizeof(void*); ++i)
        EXPECT_NE(slots[i], nullptr) << "slot " << i;
}

} // namespace

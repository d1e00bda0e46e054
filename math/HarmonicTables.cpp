// Aggregates over the instruments' harmonic tables, which are single precision. Index 0 is the DC term,
// index i the i-th harmonic. Where the single-precision steps are part of the result (the stored table
// values, the THD sum) they are kept exactly, because the instruments compute them so.
#include "math/MathFunctionTable.h"
#include "math/TableSlots.h"

#include <cmath>

namespace math {

namespace {

// Writes all n magnitudes; start only limits what enters the total, the root of the summed
// squares. Magnitudes 5, 3, 4 with start = 1 give 5, and a start of n or more gives 0.
int harmonicMagnitudes(std::uint32_t n, std::uint32_t start, const MathComplex* x, float* out, double* total)
{
    if (n == 0 || !x || !out || !total)
        return kBadArgument;
    double sum = 0.0;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Computed in double and rounded once on storing; the total below reads the rounded value
        // back, so it agrees with the table the caller sees.
        out[i] = static_cast<float>(std::sqrt(x[i].re * x[i].re + x[i].im * x[i].im));
        if (i >= start)
            sum += static_cast<double>(out[i]) * out[i];
    }
    *total = std::sqrt(sum);
    return kDone;
}

// out[i] = product(U[i], I[i]) rounded to single precision; the total sums the stored values from start on.
template <class Product>
int harmonicPowers(std::uint32_t n, std::uint32_t start, const MathComplex* u, const MathComplex* c,
                   float* out, double* total, Product product)
{
    if (n == 0 || !u || !c || !out || !total)
        return kBadArgument;
    double sum = 0.0;
    for (std::uint32_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(product(u[i], c[i]));
        // Powers are signed and added as they are, so entries of opposite sign cancel in the
        // total.
        if (i >= start)
            sum += out[i];
    }
    *total = sum;
    return kDone;
}

// The product is the real part of U times the conjugate of I, positive when both phasors point the
// same way.
int harmonicActivePower(std::uint32_t n, std::uint32_t start, const MathComplex* u, const MathComplex* c,
                        float* out, double* total)
{
    return harmonicPowers(n, start, u, c, out, total, [](const MathComplex& a, const MathComplex& b) {
        return a.re * b.re + a.im * b.im;
    });
}

// The sign is opposite to spectrumCrossImag for the same argument order: U = (1, 0) with I = (0,
// -1), a current lagging by a quarter turn, gives -1.
int harmonicReactivePower(std::uint32_t n, std::uint32_t start, const MathComplex* u, const MathComplex* c,
                          float* out, double* total)
{
    return harmonicPowers(n, start, u, c, out, total, [](const MathComplex& a, const MathComplex& b) {
        return a.re * b.im - a.im * b.re;
    });
}

// Entry 0 is copied with its sign, so it can be negative while the other entries cannot; im[0] is
// not read.
int magnitudeFromReIm(std::uint32_t n, const float* re, const float* im, float* out)
{
    if (n == 0 || !re || !im || !out)
        return kBadArgument;
    out[0] = re[0]; // the DC term has no imaginary part worth keeping
    for (std::uint32_t i = 1; i < n; ++i)
        out[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
    return kDone;
}

// n counts table entries, so the highest harmonic used is n - 1. The sum skips DC and the
// fundamental, and x is the caller's reference: entries 0, 100, 3, 4 with x = 100 give 5 percent.
int thdPercent(std::uint32_t n, const float* h, double x, double* out)
{
    if (n < 2 || !h || !out)
        return kBadArgument;
    // Kept in float on purpose; a double here would change the last digits of the result.
    float sum = 0.0f;
    for (std::uint32_t i = 2; i < n; ++i)
        sum += h[i] * h[i];
    *out = static_cast<double>(std::sqrt(sum)) / x * 100.0;
    return kDone;
}

// Adds the entries themselves, not their squares, and takes the absolute value only at the end: 3
// and -4 against x = 100 give 1 percent.
int sumDistortionPercent(std::uint32_t n, const float* h, double x, double* out)
{
    if (n < 2 || !h || !out)
        return kBadArgument;
    double sum = 0.0;
    for (std::uint32_t i = 2; i < n; ++i)
        sum += h[i];
    *out = std::fabs(sum / x) * 100.0;
    return kDone;
}

// Starts at 1, so the fundamental counts and only DC is left out. The weight is squared along with
// the entry: 3 with weight 2 adds 36. Callers check the pointers.
double weightedSquareSum(std::uint32_t n, const float* h, const float* w)
{
    double sum = 0.0;
    for (std::uint32_t i = 1; i < n; ++i) {
        const double v = static_cast<double>(h[i]) * w[i];
        sum += v * v;
    }
    return sum;
}

// Accepts n = 1, unlike thdPercent: the sum is then empty and the result 0 for any nonzero x.
int weightedDistortionPercent(std::uint32_t n, const float* h, const float* w, double x, double* out)
{
    if (n == 0 || !h || !w || !out)
        return kBadArgument;
    *out = std::sqrt(weightedSquareSum(n, h, w)) / x * 100.0;
    return kDone;
}

int weightedDistortion(std::uint32_t n, const float* h, const float* w, double x, double* out)
{
    if (n == 0 || !h || !w || !out)
        return kBadArgument;
    *out = std::sqrt(weightedSquareSum(n, h, w)) / x;
    return kDone;
}

// Each square is divided by its harmonic order, so higher orders count less: h[2] = 2 and h[3] = 3
// add 4 / 2 + 9 / 3 = 5, which gives about 2.236 percent for x = 100.
int harmonicFactorPercent(std::uint32_t n, const float* h, double x, double* out)
{
    if (n < 2 || !h || !out)
        return kBadArgument;
    double sum = 0.0;
    // The cast makes the product and the division double, so nothing is rounded to single
    // precision on the way.
    for (std::uint32_t i = 2; i < n; ++i)
        sum += static_cast<double>(h[i]) * h[i] / i;
    *out = std::sqrt(sum) / x * 100.0;
    return kDone;
}

} // namespace

// Leaves slots 75 to 77, which lie between these, to FillFormulaSlots; both must run for the
// harmonic range to be complete.
void FillHarmonicTableSlots(MathFunctionTable& t)
{
    t.HarmonicMagnitudes = harmonicMagnitudes;
    t.HarmonicActivePower = harmonicActivePower;
    t.HarmonicReactivePower = harmonicReactivePower;
    t.MagnitudeFromReIm = magnitudeFromReIm;
    t.ThdPercent = thdPercent;
    t.ThdPercentB = thdPercent;
    t.SumDistortionPercent = sumDistortionPercent;
    t.SumDistortionPercentB = sumDistortionPercent;
    t.WeightedDistortionPercent = weightedDistortionPercent;
    t.WeightedDistortion = weightedDistortion;
    t.HarmonicFactorPercent = harmonicFactorPercent;
}

} // namespace math

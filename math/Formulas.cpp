// Power and ratio formulas and array statistics. Scalar formulas do not check their arguments on purpose:
// callers rely on IEEE infinities and not-a-numbers for zero divisors, negative roots and out-of-range
// arc cosines. Sums accumulate in double precision.
#include "math/MathFunctionTable.h"
#include "math/TableSlots.h"

#include <cmath>
#include <numbers>

namespace math {

namespace {

// The instruments' rounded form factor of a sine (the array slot below uses the exact one).
constexpr double kRoundedFormFactor = 1.1107;

// Squares are summed first and divided by n once: 3 and 4 give 25, then 12.5, then about 3.536.
int arrayRms(const double* x, std::uint32_t n, double* out)
{
    // Refusing n = 0 here keeps 0 / 0 from storing a not-a-number, and returning before any write
    // leaves the caller's result as it was.
    if (!x || !out || n == 0)
        return kBadArgument;
    double sum = 0.0;
    for (std::uint32_t i = 0; i < n; ++i)
        sum += x[i] * x[i];
    *out = std::sqrt(sum / n);
    return kDone;
}

// Shared by arrayRectMeanRms and arrayAbsMean, which have already checked x and n; it repeats
// neither check, and n = 0 would divide zero by zero.
double absMean(const double* x, std::uint32_t n)
{
    double sum = 0.0;
    for (std::uint32_t i = 0; i < n; ++i)
        sum += std::fabs(x[i]);
    return sum / n;
}

// Equals the true RMS only for waveforms with a sine's form factor: a unit sine has the rectified
// mean 0.6366 and gives 0.7071, while a constant 1 gives 1.1107 although its RMS is 1.
int arrayRectMeanRms(const double* x, std::uint32_t n, double* out)
{
    if (!x || !out || n == 0)
        return kBadArgument;
    // The rectified mean of a sine times pi / (2 sqrt 2) is its RMS value.
    *out = absMean(x, n) * (std::numbers::pi / (2.0 * std::numbers::sqrt2));
    return kDone;
}

int arrayMean(const double* x, std::uint32_t n, double* out)
{
    if (!x || !out || n == 0)
        return kBadArgument;
    double sum = 0.0;
    for (std::uint32_t i = 0; i < n; ++i)
        sum += x[i];
    *out = sum / n;
    return kDone;
}

int arrayAbsMean(const double* x, std::uint32_t n, double* out)
{
    if (!x || !out || n == 0)
        return kBadArgument;
    *out = absMean(x, n);
    return kDone;
}

// Both arrays must hold n entries. For 1, 2 and 3, 4 the sum is 3 + 8 = 11 and the result 5.5;
// passing one array twice gives its mean square.
int arrayProductMean(const double* x, const double* y, std::uint32_t n, double* out)
{
    if (!x || !y || !out || n == 0)
        return kBadArgument;
    double sum = 0.0;
    for (std::uint32_t i = 0; i < n; ++i)
        sum += x[i] * y[i];
    *out = sum / n;
    return kDone;
}

// Adds up the imaginary part of X times the conjugate of Y. Swapping X and Y flips the sign, and
// the sum is not divided by n: X = (0, 1) with Y = (1, 0) adds 1.
int spectrumCrossImag(const MathComplex* x, const MathComplex* y, std::uint32_t n, double* out)
{
    if (!x || !y || !out || n == 0)
        return kBadArgument;
    double sum = 0.0;
    for (std::uint32_t i = 0; i < n; ++i)
        sum += x[i].im * y[i].re - x[i].re * y[i].im;
    *out = sum;
    return kDone;
}

int arrayMaxMin(const double* x, std::uint32_t n, double* max, double* min)
{
    if (!x || !max || !min || n == 0)
        return kBadArgument;
    // Both extremes start from the first entry, not from zero, so an all-negative array comes out
    // right: -3, -1 gives max -1 and min -3.
    double hi = x[0];
    double lo = x[0];
    for (std::uint32_t i = 1; i < n; ++i) {
        if (x[i] > hi)
            hi = x[i];
        if (x[i] < lo)
            lo = x[i];
    }
    *max = hi;
    *min = lo;
    return kDone;
}

int correctedRatio(double a, double b, double c, double d, double e, double* out)
{
    if (!out)
        return kBadArgument;
    // The ratio is squared below, so the sign of d or e does not matter. With a = 10, b = 1, c =
    // 2, d = 1, e = 2, r is 0.5 and the result 10 / 1.5, about 6.667.
    const double r = d / e;
    *out = a / (c * r * r + b);
    return kDone;
}

// Scales a by one plus the relative gap between c and b: b = 95 and c = 100 give 1.05 a, and b
// equal to c returns a unchanged. A zero c follows the IEEE rules and still reports done.
int relativeCorrection(double a, double b, double c, double* out)
{
    if (!out)
        return kBadArgument;
    *out = ((c - b) / c + 1.0) * a;
    return kDone;
}

int arrayScaledMean(const double* x, std::uint32_t n, double k, double* out)
{
    if (!x || !out || n == 0)
        return kBadArgument;
    double sum = 0.0;
    // The factor goes into each term before the addition, so the last bits may differ from scaling
    // the finished mean.
    for (std::uint32_t i = 0; i < n; ++i)
        sum += x[i] * k;
    *out = sum / n;
    return kDone;
}

int arrayScaledAbsMean(const double* x, std::uint32_t n, double k, double* out)
{
    if (!x || !out || n == 0)
        return kBadArgument;
    double sum = 0.0;
    // The factor stays outside the absolute value, so a negative k gives a negative or zero mean:
    // -2 and 4 with k = -1 give -3.
    for (std::uint32_t i = 0; i < n; ++i)
        sum += std::fabs(x[i]) * k;
    *out = sum / n;
    return kDone;
}

double multiply(double a, double b)
{
    return a * b;
}
// The squares are formed directly, so an operand beyond about 1.3e154 gives infinity.
double hypot2(double a, double b)
{
    return std::sqrt(a * a + b * b);
}
// Not-a-number when |c| exceeds |b|; b = 5 and c = 3 give 4a.
double scaledSqrtDiff(double a, double b, double c)
{
    return a * std::sqrt(b * b - c * c);
}
double divide(double a, double b)
{
    return a / b;
}
double meanOf2(double a, double b)
{
    return (a + b) / 2.0;
}
double meanOf3(double a, double b, double c)
{
    return (a + b + c) / 3.0;
}
double sumOf2(double a, double b)
{
    return a + b;
}
double sumOf3(double a, double b, double c)
{
    return a + b + c;
}
// The second parameter exists only to match the slot's two-argument signature.
double twice(double a, double /*unused*/)
{
    return 2.0 * a;
}
double halfSqrt3SumOf2(double a, double b)
{
    return std::numbers::sqrt3 / 2.0 * (a + b);
}
double thirdSqrt3SumOf3(double a, double b, double c)
{
    return std::numbers::sqrt3 / 3.0 * (a + b + c);
}
double sqrtDiffSquares(double a, double b)
{
    return std::sqrt(a * a - b * b);
}
// The angle is in radians: 1 and 2 give about 1.0472.
double arcCosRatio(double a, double b)
{
    return std::acos(a / b);
}
// Takes its operands in the opposite order to divide: 2 and 10 give 5.
double inverseRatio(double a, double b)
{
    return b / a;
}
double formFactorScale(double x)
{
    return x * kRoundedFormFactor;
}
// The root is never negative, so the sign of the result follows b; 5 and 4 give 0.75, and
// sqrtDiffOverA gives 0.6 for the same pair.
double sqrtDiffOverB(double a, double b)
{
    return std::sqrt(a * a - b * b) / b;
}
double sqrtDiffOverA(double a, double b)
{
    return std::sqrt(a * a - b * b) / a;
}
// Takes y first and keeps the quadrant that a plain quotient would lose: y = 1, x = -1 gives about
// 2.356.
double atan2Slot(double y, double x)
{
    return std::atan2(y, x);
}
double absRatio(double a, double b)
{
    return std::fabs(a / b);
}
double ratioOverSquare(double a, double b)
{
    return a / (b * b);
}
double squareOverB(double a, double b)
{
    return a * a / b;
}
double percentRatio(double a, double b)
{
    return a / b * 100.0;
}

// Leaves c unchanged when a is exactly 1.1107 times b, because q is then 1 and the divisor 0.5 +
// 0.5. At q = 2 the divisor is 2.5.
double formFactorCorrection(double a, double b, double c)
{
    const double q = a / (kRoundedFormFactor * b);
    return c / (0.5 * q * q + 0.5);
}

} // namespace

// Stores slots 4 to 54 and 75 to 77. Members are assigned by name, so the order here is free; the
// position in the table comes from the struct alone.
void FillFormulaSlots(MathFunctionTable& t)
{
    t.ArrayRms = arrayRms;
    t.ArrayRectMeanRms = arrayRectMeanRms;
    t.ArrayMean = arrayMean;
    t.ArrayAbsMean = arrayAbsMean;
    t.ArrayProductMean = arrayProductMean;
    t.Multiply = multiply;
    t.Hypot = hypot2;
    t.ScaledSqrtDiff = scaledSqrtDiff;
    t.SpectrumCrossImag = spectrumCrossImag;
    t.ArrayMaxMin = arrayMaxMin;
    t.Divide = divide;
    t.CorrectedRatio = correctedRatio;
    t.RelativeCorrection = relativeCorrection;
    t.MeanOf2 = meanOf2;
    t.MeanOf3 = meanOf3;
    // Slots whose names differ only in a trailing letter share one function, so a change to that
    // function reaches all of them; giving one slot its own behaviour needs a separate function.
    t.MeanOf2B = meanOf2;
    t.MeanOf3B = meanOf3;
    t.SumOf2 = sumOf2;
    t.SumOf3 = sumOf3;
    t.Twice = twice;
    t.HalfSqrt3SumOf2 = halfSqrt3SumOf2;
    t.ThirdSqrt3SumOf3 = thirdSqrt3SumOf3;
    t.SumOf3B = sumOf3;
    t.HypotB = hypot2;
    t.SumOf2B = sumOf2;
    t.SumOf3C = sumOf3;
    t.SqrtDiffSquares = sqrtDiffSquares;
    t.SumOf2C = sumOf2;
    t.SumOf3D = sumOf3;
    t.SumOf2D = sumOf2;
    t.SumOf3E = sumOf3;
    t.SumOf2E = sumOf2;
    t.SumOf3F = sumOf3;
    t.ArrayScaledMean = arrayScaledMean;
    t.ArrayScaledAbsMean = arrayScaledAbsMean;
    t.DivideB = divide;
    t.ArcCosRatio = arcCosRatio;
    t.InverseRatio = inverseRatio;
    t.FormFactorScale = formFactorScale;
    t.SqrtDiffOverB = sqrtDiffOverB;
    t.SqrtDiffOverA = sqrtDiffOverA;
    t.DivideC = divide;
    t.DivideD = divide;
    t.FormFactorCorrection = formFactorCorrection;
    t.DivideE = divide;
    t.Atan2 = atan2Slot;
    t.AbsRatio = absRatio;
    t.RatioOverSquare = ratioOverSquare;
    t.RatioOverSquareB = ratioOverSquare;
    t.SquareOverB = squareOverB;
    t.SquareOverBB = squareOverB;
    // These three sit among the harmonic slots of the table but are scalar formulas, so they are
    // filled here and not in FillHarmonicTableSlots.
    t.HypotC = hypot2;
    t.PercentRatio = percentRatio;
    t.PercentRatioB = percentRatio;
}

} // namespace math

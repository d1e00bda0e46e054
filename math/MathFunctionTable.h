#pragma once

// The function table of the measurement math library (Numbra.so). Callers load the library by name, look up
// "GetInterface" and let it fill a table of their own; every formula is then reached through the table.
// The slot order is a binary interface between separately built deliverables: never reorder, insert or
// remove a member. Several slots hold the same formula; they stay separate slots.
//
// Conventions of the slots:
// - numbers are doubles and counts unsigned 32-bit unless stated; arrays and results are passed by pointer;
// - status results: 0 = done, 2 = bad argument (null pointer, zero count, or a size that does not fit, as
//   each slot says); nothing is written when 2 is returned;
// - scalar formulas do not check their arguments: a division by zero, the square root of a negative number
//   or an arc cosine out of range give the IEEE infinity or not-a-number result;
// - in the harmonic slots index 0 is the DC term and index i the i-th harmonic;
// - formula slots are pure and may run on any thread at once; FFT handles: see slots 55 to 65.

#include <cstdint>

// A complex spectrum entry, laid out as the FFT library's complex type (re, im).
struct MathComplex {
    double re;
    double im;
};
static_assert(sizeof(MathComplex) == 16);

// A packed exponent/mantissa number: bits 0 to 15 hold a signed 16-bit exponent E, bits 32 to 63 a signed
// 32-bit mantissa M (bits 16 to 31 are zero and carry no meaning). Its value is M * 2^(E - 31); the
// conversions to the packed form normalise |M| to 2^30 <= |M| < 2^31.
using MathPackedNumber = std::uint64_t;

// An FFT handle: a small positive id of one real-to-complex plan of a fixed length with its two buffers.
// 0 and -1 are never valid; -1 is what a failed creation returns.
using MathFftHandle = std::int32_t;
inline constexpr MathFftHandle kMathFftInvalidHandle = -1;

struct MathFunctionTable {
    // 0..3: packed numbers.
    float (*ExpMantToFloat)(std::int16_t exponent, std::int32_t mantissa); // cut to 24 significant bits
    double (*ExpMantToDouble)(std::int16_t exponent, std::int32_t mantissa);
    MathPackedNumber (*FloatToExpMant)(float x);   // exact
    MathPackedNumber (*DoubleToExpMant)(double x); // drops the lower 22 fraction bits
    // 4..8: array statistics; 2 when x (or y) or out is null or n = 0.
    int (*ArrayRms)(const double* x, std::uint32_t n, double* out);         // sqrt(sum x^2 / n)
    int (*ArrayRectMeanRms)(const double* x, std::uint32_t n, double* out); // mean |x| * pi / (2 sqrt 2)
    int (*ArrayMean)(const double* x, std::uint32_t n, double* out);
    int (*ArrayAbsMean)(const double* x, std::uint32_t n, double* out);
    int (*ArrayProductMean)(const double* x, const double* y, std::uint32_t n, double* out);
    double (*Multiply)(double a, double b);
    double (*Hypot)(double a, double b);
    double (*ScaledSqrtDiff)(double a, double b, double c); // a * sqrt(b^2 - c^2)
    // sum(X.im * Y.re - X.re * Y.im); 2 when X, Y or out is null or n = 0.
    int (*SpectrumCrossImag)(const MathComplex* x, const MathComplex* y, std::uint32_t n, double* out);
    int (*ArrayMaxMin)(const double* x, std::uint32_t n, double* max, double* min);
    double (*Divide)(double a, double b);
    // a / (c * (d / e)^2 + b); 2 only when out is null.
    int (*CorrectedRatio)(double a, double b, double c, double d, double e, double* out);
    // ((c - b) / c + 1) * a; 2 only when out is null.
    int (*RelativeCorrection)(double a, double b, double c, double* out);
    double (*MeanOf2)(double a, double b);
    double (*MeanOf3)(double a, double b, double c);
    double (*MeanOf2B)(double a, double b);
    double (*MeanOf3B)(double a, double b, double c);
    double (*SumOf2)(double a, double b);
    double (*SumOf3)(double a, double b, double c);
    double (*Twice)(double a, double b); // 2a; b is not used
    double (*HalfSqrt3SumOf2)(double a, double b);
    double (*ThirdSqrt3SumOf3)(double a, double b, double c);
    double (*SumOf3B)(double a, double b, double c);
    double (*HypotB)(double a, double b);
    double (*SumOf2B)(double a, double b);
    double (*SumOf3C)(double a, double b, double c);
    double (*SqrtDiffSquares)(double a, double b);
    double (*SumOf2C)(double a, double b);
    double (*SumOf3D)(double a, double b, double c);
    double (*SumOf2D)(double a, double b);
    double (*SumOf3E)(double a, double b, double c);
    double (*SumOf2E)(double a, double b);
    double (*SumOf3F)(double a, double b, double c);
    // 37, 38: sum(x * k) / n and sum(|x| * k) / n; 2 when x or out is null or n = 0.
    int (*ArrayScaledMean)(const double* x, std::uint32_t n, double k, double* out);
    int (*ArrayScaledAbsMean)(const double* x, std::uint32_t n, double k, double* out);
    double (*DivideB)(double a, double b);
    double (*ArcCosRatio)(double a, double b);  // acos(a / b)
    double (*InverseRatio)(double a, double b); // b / a
    double (*FormFactorScale)(double x);        // x * 1.1107
    double (*SqrtDiffOverB)(double a, double b);
    double (*SqrtDiffOverA)(double a, double b);
    double (*DivideC)(double a, double b);
    double (*DivideD)(double a, double b);
    double (*FormFactorCorrection)(double a, double b, double c); // c / (0.5 q^2 + 0.5), q = a / (1.1107 b)
    double (*DivideE)(double a, double b);
    double (*Atan2)(double y, double x);
    double (*AbsRatio)(double a, double b);
    double (*RatioOverSquare)(double a, double b);
    double (*RatioOverSquareB)(double a, double b);
    double (*SquareOverB)(double a, double b);
    double (*SquareOverBB)(double a, double b);

    // 55..65: real FFT. Creating and destroying handles and the clean-up are serialised inside the library;
    // executing different handles on different threads at once is allowed. The spectrum of a handle is the
    // unnormalised forward transform X[k] = sum x[j] e^(-2 pi i jk / n), k = 0 .. n/2.
    MathFftHandle (*FftCreate)(std::uint32_t n); // -1 when n = 0 or planning fails
    void (*FftDestroy)(MathFftHandle handle);    // nothing for 0, -1 or an unknown handle
    // Copies in (times window[i] when a window is given) into the plan, runs it and copies n/2 + 1 entries
    // to out; 2 unless n_in = n, n_out = n/2 + 1 and, with a window, n_window = n.
    int (*FftExecute)(MathFftHandle handle, const double* in, std::uint32_t nIn, MathComplex* out,
                      std::uint32_t nOut, const double* window, std::uint32_t nWindow);
    // out[i] = 2|X[i]| / n for i < n_out, DC halved; 2 unless n_X >= n/2, n_out >= n/2 and n_out <= n_X.
    int (*FftAmplitude)(MathFftHandle handle, const MathComplex* x, std::uint32_t nX, double* out,
                        std::uint32_t nOut);
    // out[i] = atan2(X[i].im, X[i].re); checks as FftAmplitude.
    int (*FftPhase)(MathFftHandle handle, const MathComplex* x, std::uint32_t nX, double* out,
                    std::uint32_t nOut);
    // Harmonics of 50 Hz, DC first: *count in = wanted, out = written. DC is the mean, harmonics are RMS
    // values (complex phasor, magnitude) with phases in radians. Each output may be null.
    int (*FftPickHarmonics)(MathFftHandle handle, const MathComplex* x, std::uint32_t nX, std::uint32_t fs,
                            std::uint32_t* count, MathComplex* c, double* m, double* p);
    int (*AmplitudeSpectrumF)(const MathComplex* x, std::uint32_t n, std::uint32_t count, float* out);
    int (*RmsSpectrumF)(const MathComplex* x, std::uint32_t count, float* out);
    int (*PhaseSpectrumF)(const MathComplex* x, std::uint32_t count, float* out);
    int (*PickHarmonics)(const MathComplex* x, std::uint32_t n, std::uint32_t nX, std::uint32_t fs,
                         std::uint32_t* count, MathComplex* c, double* m, double* p);
    void (*FftCleanup)(); // releases the planner's accumulated data; skipped while handles are alive

    // 66..70: windows (symmetric, denominator n - 1) and peak to RMS.
    int (*RectWindow)(double* out, std::uint32_t n, std::uint32_t start, std::uint32_t width);
    int (*HannWindow)(double* out, std::uint32_t n);
    int (*HammingWindow)(double* out, std::uint32_t n); // 0.53836 - 0.46164 cos
    int (*BlackmanWindow)(double* out, std::uint32_t n);
    int (*PeakToRms)(std::uint32_t n, MathComplex* x); // X[1..n-1] *= 1/sqrt 2; X[0] stays

    // 71..84: harmonic tables of the instruments (single precision), start = first index in the total.
    int (*HarmonicMagnitudes)(std::uint32_t n, std::uint32_t start, const MathComplex* x, float* out,
                              double* total);
    int (*HarmonicActivePower)(std::uint32_t n, std::uint32_t start, const MathComplex* u,
                               const MathComplex* i, float* out, double* total);
    int (*HarmonicReactivePower)(std::uint32_t n, std::uint32_t start, const MathComplex* u,
                                 const MathComplex* i, float* out, double* total);
    int (*MagnitudeFromReIm)(std::uint32_t n, const float* re, const float* im, float* out);
    double (*HypotC)(double a, double b);
    double (*PercentRatio)(double a, double b); // a / b * 100
    double (*PercentRatioB)(double a, double b);
    int (*ThdPercent)(std::uint32_t n, const float* h, double x, double* out);
    int (*ThdPercentB)(std::uint32_t n, const float* h, double x, double* out);
    int (*SumDistortionPercent)(std::uint32_t n, const float* h, double x, double* out);
    int (*SumDistortionPercentB)(std::uint32_t n, const float* h, double x, double* out);
    int (*WeightedDistortionPercent)(std::uint32_t n, const float* h, const float* w, double x, double* out);
    int (*WeightedDistortion)(std::uint32_t n, const float* h, const float* w, double x, double* out);
    int (*HarmonicFactorPercent)(std::uint32_t n, const float* h, double x, double* out);
};
static_assert(sizeof(MathFunctionTable) == 85 * sizeof(void*), "the table holds exactly 85 slots");

// The type of the library's one export, "GetInterface": it stores the 85 pointers into table and returns 1,
// without checking the pointer. Callers look it up by name in the loaded library. It is not declared here:
// plug-ins that use the table export a GetInterface of their own.
using MathGetInterfaceFunction = int (*)(MathFunctionTable* table);

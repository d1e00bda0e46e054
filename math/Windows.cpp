// Window functions (symmetric: denominator n - 1, first and last entry equal) and peak-to-RMS scaling.
#include "math/MathFunctionTable.h"
#include "math/TableSlots.h"

#include <cmath>
#include <numbers>

namespace math {

namespace {

int rectWindow(double* out, std::uint32_t n, std::uint32_t start, std::uint32_t width)
{
    if (!out || n == 0 || start >= n || std::uint64_t{start} + width > n)
        return kBadArgument;
    for (std::uint32_t i = 0; i < n; ++i)
        out[i] = (i >= start && i - start < width) ? 1.0 : 0.0;
    return kDone;
}

// a0 - a1 cos(2 pi i / (n - 1)) + a2 cos(4 pi i / (n - 1)).
int cosineWindow(double* out, std::uint32_t n, double a0, double a1, double a2)
{
    if (!out || n < 2)
        return kBadArgument;
    const double d = n - 1;
    for (std::uint32_t i = 0; i < n; ++i) {
        double w = a0 - a1 * std::cos(2.0 * std::numbers::pi * i / d);
        if (a2 != 0.0)
            w += a2 * std::cos(4.0 * std::numbers::pi * i / d);
        out[i] = w;
    }
    return kDone;
}

int hannWindow(double* out, std::uint32_t n)
{
    return cosineWindow(out, n, 0.5, 0.5, 0.0);
}

int hammingWindow(double* out, std::uint32_t n)
{
    // The instruments use the optimised coefficients 0.53836 / 0.46164, not the textbook 0.54 / 0.46.
    return cosineWindow(out, n, 0.53836, 0.46164, 0.0);
}

int blackmanWindow(double* out, std::uint32_t n)
{
    return cosineWindow(out, n, 0.42, 0.5, 0.08);
}

int peakToRms(std::uint32_t n, MathComplex* x)
{
    if (n == 0 || !x)
        return kBadArgument;
    // 1/sqrt 2 in single precision, as the instruments scale; the DC term is already its own RMS value.
    constexpr double kScale = static_cast<float>(0.707106781186547524);
    for (std::uint32_t i = 1; i < n; ++i) {
        x[i].re *= kScale;
        x[i].im *= kScale;
    }
    return kDone;
}

} // namespace

void FillWindowSlots(MathFunctionTable& t)
{
    t.RectWindow = rectWindow;
    t.HannWindow = hannWindow;
    t.HammingWindow = hammingWindow;
    t.BlackmanWindow = blackmanWindow;
    t.PeakToRms = peakToRms;
}

} // namespace math

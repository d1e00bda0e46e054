// Real FFT over the handle table, spectra, and harmonic picking on a 50 Hz fundamental.
#include "math/FftHandles.h"
#include "math/MathFunctionTable.h"
#include "math/TableSlots.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace math {

namespace {

// The instruments scale with these constants rounded to single precision; the results keep that rounding.
constexpr float kSqrt2Single = 1.41421356237309505f;
constexpr float kInvSqrt2Single = 0.707106781186547524f;

static_assert(sizeof(fftw_complex) == sizeof(MathComplex), "spectra are copied between the two layouts");

double magnitude(const MathComplex& c)
{
    return std::sqrt(c.re * c.re + c.im * c.im);
}

MathFftHandle fftCreate(std::uint32_t n)
{
    return CreateFftPlan(n);
}

void fftDestroy(MathFftHandle handle)
{
    DestroyFftPlan(handle);
}

void fftCleanup()
{
    CleanupFftPlanner();
}

// True when the two byte ranges share no byte.
bool apart(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return x + aBytes <= y || y + bBytes <= x;
}

int fftExecute(MathFftHandle handle, const double* in, std::uint32_t nIn, MathComplex* out,
               std::uint32_t nOut, const double* window, std::uint32_t nWindow)
{
    FftPlan* p = FindFftPlan(handle);
    if (!p || !in || !out || nIn != p->n || nOut != p->n / 2 + 1 || (window && nWindow != p->n))
        return kBadArgument;
    // The plan may run on the caller's arrays where they are aligned as its own buffers are (its vector
    // kernels were chosen for that alignment); otherwise it runs on its own buffers, with the input
    // copied in and the spectrum out. It was planned out of place: it reads the caller's input only when
    // the spectrum does not overlap it, and a real transform planned out of place leaves its input as it
    // was. A windowed input is formed in the plan's own buffer, so the caller's input is only read.
    auto alignedAs = [](const void* a, const void* b) {
        return fftw_alignment_of(static_cast<double*>(const_cast<void*>(a))) ==
               fftw_alignment_of(static_cast<double*>(const_cast<void*>(b)));
    };
    const std::size_t inBytes = sizeof(double) * nIn;
    const std::size_t outBytes = sizeof(MathComplex) * nOut;
    const bool outDirect = alignedAs(out, p->out);
    double* source = p->in;
    if (window) {
        for (std::uint32_t i = 0; i < nIn; ++i)
            p->in[i] = in[i] * window[i];
    } else if (outDirect && alignedAs(in, p->in) && apart(in, inBytes, out, outBytes)) {
        source = const_cast<double*>(in);
    } else {
        std::memcpy(p->in, in, inBytes);
    }
    if (outDirect) {
        fftw_execute_dft_r2c(p->plan, source, reinterpret_cast<fftw_complex*>(out));
    } else {
        fftw_execute_dft_r2c(p->plan, source, p->out);
        std::memcpy(static_cast<void*>(out), p->out, outBytes);
    }
    return kDone;
}

// Slots 58 and 59 read n_out entries of X; a caller that declares fewer entries than it asks for is refused
// rather than read past.
bool spectrumArgumentsFit(const FftPlan* p, const MathComplex* x, std::uint32_t nX, const double* out,
                          std::uint32_t nOut)
{
    return p && x && out && nX >= p->n / 2 && nOut >= p->n / 2 && nOut <= nX;
}

int fftAmplitude(MathFftHandle handle, const MathComplex* x, std::uint32_t nX, double* out,
                 std::uint32_t nOut)
{
    const FftPlan* p = FindFftPlan(handle);
    if (!spectrumArgumentsFit(p, x, nX, out, nOut))
        return kBadArgument;
    const double n = p->n;
    for (std::uint32_t i = 0; i < nOut; ++i)
        out[i] = 2.0 * magnitude(x[i]) / n;
    if (nOut > 0)
        out[0] /= 2.0; // DC has no mirrored half
    return kDone;
}

int fftPhase(MathFftHandle handle, const MathComplex* x, std::uint32_t nX, double* out, std::uint32_t nOut)
{
    const FftPlan* p = FindFftPlan(handle);
    if (!spectrumArgumentsFit(p, x, nX, out, nOut))
        return kBadArgument;
    for (std::uint32_t i = 0; i < nOut; ++i)
        out[i] = std::atan2(x[i].im, x[i].re);
    return kDone;
}

// Picks DC and the harmonics of 50 Hz from an unnormalised spectrum of n samples taken at fs Hz. The
// frequency stop is computed in unsigned 32-bit arithmetic, as callers built against this table expect, in
// which fs = 1 wraps fs/2 - 1 to the largest value and never stops anything; the bin is therefore formed in
// 64 bits and the loop also stops once the bin passes n/2 (or the entries the caller declared), so it never
// reads past the spectrum.
int pickHarmonics(const MathComplex* x, std::uint32_t n, std::uint32_t nX, std::uint32_t fs,
                  std::uint32_t* count, MathComplex* c, double* m, double* p)
{
    const std::uint32_t wanted = *count;
    *count = 0;
    const std::uint32_t frequencyStop = fs / 2u - 1u;
    const double dn = n;
    for (std::uint32_t k = 0; k < wanted; ++k) {
        if (std::uint64_t{50} * k >= frequencyStop)
            break;
        const std::uint64_t bin = std::uint64_t{50} * k * n / fs;
        if (bin > n / 2u || bin >= nX)
            break;
        const double re = x[bin].re;
        const double im = x[bin].im;
        if (c) {
            if (k == 0)
                c[0] = {re / dn, im / dn};
            else
                c[k] = {re * 2.0 / dn / kSqrt2Single, im * 2.0 / dn / kSqrt2Single};
        }
        if (m) {
            const double mag = std::sqrt(re * re + im * im);
            m[k] = k == 0 ? mag / dn : 2.0 * mag / dn / std::numbers::sqrt2;
        }
        if (p)
            p[k] = std::atan2(im, re);
        *count = k + 1;
    }
    return kDone;
}

int fftPickHarmonics(MathFftHandle handle, const MathComplex* x, std::uint32_t nX, std::uint32_t fs,
                     std::uint32_t* count, MathComplex* c, double* m, double* p)
{
    const FftPlan* plan = FindFftPlan(handle);
    if (!plan || !x || nX < plan->n / 2 || fs == 0 || !count || *count == 0)
        return kBadArgument;
    return pickHarmonics(x, plan->n, nX, fs, count, c, m, p);
}

int pickHarmonicsSlot(const MathComplex* x, std::uint32_t n, std::uint32_t nX, std::uint32_t fs,
                      std::uint32_t* count, MathComplex* c, double* m, double* p)
{
    if (!x || n == 0 || nX < n / 2 || fs == 0 || !count || *count == 0)
        return kBadArgument;
    return pickHarmonics(x, n, nX, fs, count, c, m, p);
}

int amplitudeSpectrumF(const MathComplex* x, std::uint32_t n, std::uint32_t count, float* out)
{
    if (!x || !out || n == 0 || count == 0)
        return kBadArgument;
    const double f = static_cast<float>(2.0 / n);
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(magnitude(x[i]) * f);
    out[0] *= 0.5f;
    return kDone;
}

int rmsSpectrumF(const MathComplex* x, std::uint32_t count, float* out)
{
    if (!x || !out || count == 0)
        return kBadArgument;
    out[0] = static_cast<float>(std::fabs(x[0].re));
    for (std::uint32_t i = 1; i < count; ++i)
        out[i] = static_cast<float>(magnitude(x[i]) * kInvSqrt2Single);
    return kDone;
}

int phaseSpectrumF(const MathComplex* x, std::uint32_t count, float* out)
{
    if (!x || !out)
        return kBadArgument;
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(std::atan2(x[i].im, x[i].re));
    return kDone;
}

} // namespace

void FillFftSlots(MathFunctionTable& t)
{
    t.FftCreate = fftCreate;
    t.FftDestroy = fftDestroy;
    t.FftExecute = fftExecute;
    t.FftAmplitude = fftAmplitude;
    t.FftPhase = fftPhase;
    t.FftPickHarmonics = fftPickHarmonics;
    t.AmplitudeSpectrumF = amplitudeSpectrumF;
    t.RmsSpectrumF = rmsSpectrumF;
    t.PhaseSpectrumF = phaseSpectrumF;
    t.PickHarmonics = pickHarmonicsSlot;
    t.FftCleanup = fftCleanup;
}

} // namespace math

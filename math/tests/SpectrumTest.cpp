// FFT execution, spectra and harmonic picking against numpy.fft.rfft of a known multi-tone signal
// (fixtures/spectrum.txt: n = 2000 samples at 10 kHz, harmonics 1, 3, 5 and 7 of 50 Hz on their bins).
#include "math/tests/Fixtures.h"
#include "math/tests/NumbraLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using math::test::Fixture;
using math::test::Table;

constexpr double kSingle = 3e-7;

// Owns one handle for the length of a test.
class Handle {
public:
    explicit Handle(std::uint32_t n) : m_id(Table().FftCreate(n)) {}
    ~Handle() { Table().FftDestroy(m_id); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    MathFftHandle id() const { return m_id; }

private:
    MathFftHandle m_id;
};

double peakMagnitude(const std::vector<MathComplex>& x)
{
    double peak = 0.0;
    for (const auto& c : x)
        peak = std::max(peak, std::hypot(c.re, c.im));
    return peak;
}

// Two transforms of the same input agree to a rounding error relative to the largest entry.
void expectSpectrum(const std::vector<MathComplex>& actual, const std::vector<MathComplex>& expected,
                    const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    const double tolerance = 1e-12 * peakMagnitude(expected);
    for (std::size_t k = 0; k < actual.size(); ++k) {
        EXPECT_NEAR(actual[k].re, expected[k].re, tolerance) << what << " bin " << k;
        EXPECT_NEAR(actual[k].im, expected[k].im, tolerance) << what << " bin " << k;
    }
}

struct Signal {
    Fixture f{"spectrum.txt"};
    std::uint32_t n = static_cast<std::uint32_t>(f.value("n"));
    std::uint32_t fs = static_cast<std::uint32_t>(f.value("fs"));
    std::vector<double> x = f.row("x");
    std::vector<MathComplex> spectrum = f.complexes("X");
    // (harmonic order, peak amplitude, phase) of the tones; harmonic h of 50 Hz sits on bin 10 h.
    std::vector<double> tones = f.row("tones");
};

TEST(NumbraFftSlots, ExecuteMatchesNumpyWithAndWithoutWindow)
{
    Signal s;
    const auto& t = Table();
    ASSERT_EQ(s.x.size(), s.n);
    Handle h(s.n);
    ASSERT_GT(h.id(), 0);
    const std::vector<double> input = s.x;
    std::vector<MathComplex> out(s.n / 2 + 1);
    ASSERT_EQ(t.FftExecute(h.id(), s.x.data(), s.n, out.data(), s.n / 2 + 1, nullptr, 0), 0);
    expectSpectrum(out, s.spectrum, "plain");
    EXPECT_EQ(s.x, input) << "the caller's input changed";

    std::vector<double> window(s.n);
    ASSERT_EQ(t.HannWindow(window.data(), s.n), 0);
    ASSERT_EQ(t.FftExecute(h.id(), s.x.data(), s.n, out.data(), s.n / 2 + 1, window.data(), s.n), 0);
    expectSpectrum(out, s.f.complexes("X_hann"), "Hann");
    EXPECT_EQ(s.x, input) << "windowing changed the caller's input";

    // The plan is reused: the plain transform again gives the plain spectrum.
    ASSERT_EQ(t.FftExecute(h.id(), s.x.data(), s.n, out.data(), s.n / 2 + 1, nullptr, 0), 0);
    expectSpectrum(out, s.spectrum, "plain again");
}

// The caller's arrays may lie at any 8-byte boundary and the spectrum may overlap the input: each
// placement gives the same spectra, and an input that the spectrum does not overlap stays as it was.
TEST(NumbraFftSlots, ExecuteOnArraysAnywhere)
{
    Signal s;
    const auto& t = Table();
    Handle h(s.n);
    std::vector<double> window(s.n);
    ASSERT_EQ(t.HannWindow(window.data(), s.n), 0);
    const std::uint32_t bins = s.n / 2 + 1;
    for (int inShift : {0, 1}) {
        for (int outShift : {0, 1}) {
            const std::string where = "input at +" + std::to_string(8 * inShift) + " bytes, spectrum at +" +
                                      std::to_string(8 * outShift);
            std::vector<double> inBuffer(s.n + 1), outBuffer(2 * bins + 1);
            double* in = inBuffer.data() + inShift;
            auto* out = reinterpret_cast<MathComplex*>(outBuffer.data() + outShift);
            std::copy(s.x.begin(), s.x.end(), in);
            ASSERT_EQ(t.FftExecute(h.id(), in, s.n, out, bins, nullptr, 0), 0);
            expectSpectrum(std::vector<MathComplex>(out, out + bins), s.spectrum, "plain, " + where);
            ASSERT_EQ(t.FftExecute(h.id(), in, s.n, out, bins, window.data(), s.n), 0);
            expectSpectrum(std::vector<MathComplex>(out, out + bins), s.f.complexes("X_hann"),
                           "Hann, " + where);
            EXPECT_TRUE(std::equal(s.x.begin(), s.x.end(), in)) << where;
        }
    }
    // The spectrum written over the input (one array for both, as a caller short of memory may pass),
    // with the spectrum starting at the input, inside it, and overlapping the window.
    for (std::uint32_t offset : {0u, s.n / 4}) {
        std::vector<double> shared(offset + 2 * bins);
        std::copy(s.x.begin(), s.x.end(), shared.begin());
        auto* out = reinterpret_cast<MathComplex*>(shared.data() + offset);
        ASSERT_EQ(t.FftExecute(h.id(), shared.data(), s.n, out, bins, nullptr, 0), 0);
        expectSpectrum(std::vector<MathComplex>(out, out + bins), s.spectrum,
                       "over the input at " + std::to_string(offset));
    }
    std::vector<double> windowAndSpectrum(2 * bins);
    std::copy(window.begin(), window.end(), windowAndSpectrum.begin());
    auto* out = reinterpret_cast<MathComplex*>(windowAndSpectrum.data());
    ASSERT_EQ(t.FftExecute(h.id(), s.x.data(), s.n, out, bins, windowAndSpectrum.data(), s.n), 0);
    expectSpectrum(std::vector<MathComplex>(out, out + bins), s.f.complexes("X_hann"), "over the window");
}

TEST(NumbraFftSlots, OddLengthAndConstantInput)
{
    Fixture f("spectrum.txt");
    const auto& t = Table();
    const auto x = f.row("odd_x");
    const auto n = static_cast<std::uint32_t>(x.size());
    Handle h(n);
    std::vector<MathComplex> out(n / 2 + 1);
    ASSERT_EQ(t.FftExecute(h.id(), x.data(), n, out.data(), n / 2 + 1, nullptr, 0), 0);
    expectSpectrum(out, f.complexes("odd_X"), "odd length");

    Handle eight(8);
    const std::vector<double> ones(8, 1.0);
    std::vector<MathComplex> spectrum(5);
    ASSERT_EQ(t.FftExecute(eight.id(), ones.data(), 8, spectrum.data(), 5, nullptr, 0), 0);
    EXPECT_DOUBLE_EQ(spectrum[0].re, 8.0);
    std::vector<double> amplitude(5);
    ASSERT_EQ(t.FftAmplitude(eight.id(), spectrum.data(), 5, amplitude.data(), 5), 0);
    EXPECT_DOUBLE_EQ(amplitude[0], 1.0);
    EXPECT_NEAR(amplitude[1], 0.0, 1e-15);
}

TEST(NumbraFftSlots, AmplitudeAndPhaseSpectra)
{
    Signal s;
    const auto& t = Table();
    Handle h(s.n);
    const std::uint32_t bins = s.n / 2 + 1;
    const auto expectedAmp = s.f.row("amplitude");
    const auto expectedPhase = s.f.row("phase");
    const double peak = *std::max_element(expectedAmp.begin(), expectedAmp.end());

    std::vector<double> amp(bins), phase(bins);
    ASSERT_EQ(t.FftAmplitude(h.id(), s.spectrum.data(), bins, amp.data(), bins), 0);
    ASSERT_EQ(t.FftPhase(h.id(), s.spectrum.data(), bins, phase.data(), bins), 0);
    for (std::uint32_t k = 0; k < bins; ++k)
        EXPECT_NEAR(amp[k], expectedAmp[k], 1e-14 * peak) << "bin " << k;
    EXPECT_NEAR(amp[0], 0.5, 1e-12); // DC, not doubled

    std::vector<float> ampF(bins), rmsF(bins), phaseF(bins);
    ASSERT_EQ(t.AmplitudeSpectrumF(s.spectrum.data(), s.n, bins, ampF.data()), 0);
    ASSERT_EQ(t.RmsSpectrumF(s.spectrum.data(), bins, rmsF.data()), 0);
    ASSERT_EQ(t.PhaseSpectrumF(s.spectrum.data(), bins, phaseF.data()), 0);
    for (std::uint32_t k = 0; k < bins; ++k) {
        EXPECT_NEAR(ampF[k], expectedAmp[k], kSingle * expectedAmp[k] + 1e-12 * peak) << "bin " << k;
        const double magnitude = std::hypot(s.spectrum[k].re, s.spectrum[k].im);
        if (k > 0) {
            EXPECT_NEAR(rmsF[k], magnitude / std::numbers::sqrt2, kSingle * magnitude) << "bin " << k;
        }
    }
    EXPECT_FLOAT_EQ(rmsF[0], static_cast<float>(std::fabs(s.spectrum[0].re)));

    // Phases mean something only where there is a tone: check them there, against numpy and the signal.
    std::vector<std::pair<std::uint32_t, double>> tonePhases;
    for (std::size_t i = 0; i + 2 < s.tones.size(); i += 3)
        tonePhases.emplace_back(static_cast<std::uint32_t>(10 * s.tones[i]), s.tones[i + 2]);
    tonePhases.emplace_back(246, -std::numbers::pi / 2); // 7 sin(2 pi 1230 t)
    for (auto [bin, generated] : tonePhases) {
        EXPECT_NEAR(phase[bin], expectedPhase[bin], 1e-12) << "bin " << bin;
        EXPECT_NEAR(phase[bin], generated, 1e-9) << "bin " << bin;
        EXPECT_NEAR(phaseF[bin], expectedPhase[bin], 1e-6) << "bin " << bin;
    }
}

TEST(NumbraFftSlots, SpectrumArgumentRules)
{
    const auto& t = Table();
    Handle h(16);
    std::vector<double> in(16, 1.0), window(16, 1.0);
    std::vector<MathComplex> out(9, MathComplex{-1, -1});
    std::vector<double> real(9, -1.0);
    const int id = h.id();
    struct Case {
        const char* what;
        int status;
    };
    const Case cases[] = {
        {"execute n_out one short", t.FftExecute(id, in.data(), 16, out.data(), 8, nullptr, 0)},
        {"execute n_out one long", t.FftExecute(id, in.data(), 16, out.data(), 10, nullptr, 0)},
        {"execute n_in", t.FftExecute(id, in.data(), 15, out.data(), 9, nullptr, 0)},
        {"execute window length", t.FftExecute(id, in.data(), 16, out.data(), 9, window.data(), 15)},
        {"execute null in", t.FftExecute(id, nullptr, 16, out.data(), 9, nullptr, 0)},
        {"execute null out", t.FftExecute(id, in.data(), 16, nullptr, 9, nullptr, 0)},
        {"execute handle 0", t.FftExecute(0, in.data(), 16, out.data(), 9, nullptr, 0)},
        {"execute handle -1", t.FftExecute(-1, in.data(), 16, out.data(), 9, nullptr, 0)},
        {"execute unknown handle", t.FftExecute(id + 1000, in.data(), 16, out.data(), 9, nullptr, 0)},
        {"amplitude n_X", t.FftAmplitude(id, out.data(), 7, real.data(), 8)},
        {"amplitude n_out", t.FftAmplitude(id, out.data(), 9, real.data(), 7)},
        {"amplitude n_out past X", t.FftAmplitude(id, out.data(), 8, real.data(), 9)},
        {"amplitude null X", t.FftAmplitude(id, nullptr, 9, real.data(), 9)},
        {"amplitude null out", t.FftAmplitude(id, out.data(), 9, nullptr, 9)},
        {"amplitude handle -1", t.FftAmplitude(-1, out.data(), 9, real.data(), 9)},
        {"phase n_X", t.FftPhase(id, out.data(), 7, real.data(), 8)},
        {"phase handle 0", t.FftPhase(0, out.data(), 9, real.data(), 9)},
        {"amplitudeF null X", t.AmplitudeSpectrumF(nullptr, 16, 9, nullptr)},
        {"amplitudeF n 0", t.AmplitudeSpectrumF(out.data(), 0, 9, reinterpret_cast<float*>(real.data()))},
        {"amplitudeF count 0",
         t.AmplitudeSpectrumF(out.data(), 16, 0, reinterpret_cast<float*>(real.data()))},
        {"rmsF count 0", t.RmsSpectrumF(out.data(), 0, reinterpret_cast<float*>(real.data()))},
        {"rmsF null out", t.RmsSpectrumF(out.data(), 9, nullptr)},
        {"phaseF null X", t.PhaseSpectrumF(nullptr, 9, reinterpret_cast<float*>(real.data()))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.status, 2) << c.what;
    for (const auto& c : out)
        EXPECT_EQ(c.re, -1.0);
    EXPECT_EQ(real, std::vector<double>(9, -1.0));
    // A zero count is no error for the phase spectrum: it writes nothing.
    EXPECT_EQ(t.PhaseSpectrumF(out.data(), 0, reinterpret_cast<float*>(real.data())), 0);
    EXPECT_EQ(real, std::vector<double>(9, -1.0));
}

TEST(NumbraHarmonicPicking, PicksTheHarmonicsOf50HzAsRmsValues)
{
    Signal s;
    const auto& t = Table();
    const std::uint32_t bins = s.n / 2 + 1;
    const auto expectedRms = s.f.complexes("pick_rms");
    const auto expectedMagnitude = s.f.row("pick_magnitude");
    const auto expectedPhase = s.f.row("pick_phase");
    ASSERT_EQ(expectedRms.size(), 100u);
    Handle h(s.n);

    for (bool withHandle : {false, true}) {
        SCOPED_TRACE(withHandle ? "FftPickHarmonics" : "PickHarmonics");
        std::uint32_t count = 200;
        std::vector<MathComplex> c(200, MathComplex{-1, -1});
        std::vector<double> m(200, -1.0), p(200, -1.0);
        const int status = withHandle ? t.FftPickHarmonics(h.id(), s.spectrum.data(), bins, s.fs, &count,
                                                           c.data(), m.data(), p.data())
                                      : t.PickHarmonics(s.spectrum.data(), s.n, bins, s.fs, &count, c.data(),
                                                        m.data(), p.data());
        ASSERT_EQ(status, 0);
        // 50 * 100 >= 10000 / 2 - 1 stops the loop at k = 100.
        ASSERT_EQ(count, 100u);
        const double peak = *std::max_element(expectedMagnitude.begin(), expectedMagnitude.end());
        for (std::uint32_t k = 0; k < count; ++k) {
            EXPECT_NEAR(m[k], expectedMagnitude[k], 1e-12 * peak) << k;
            // The complex phasor divides by sqrt 2 rounded to single precision (the fixture does the same),
            // so it is a double result with a double tolerance: dividing by the double sqrt 2 differs by
            // about 2e-8 of the value.
            EXPECT_NEAR(c[k].re, expectedRms[k].re, 1e-14 * peak) << k;
            EXPECT_NEAR(c[k].im, expectedRms[k].im, 1e-14 * peak) << k;
        }
        EXPECT_EQ(m[100], -1.0) << "wrote past the count";
        EXPECT_NEAR(m[0], 0.5, 1e-12);
        EXPECT_NEAR(c[0].re, 0.5, 1e-12);
        for (std::size_t i = 0; i + 2 < s.tones.size(); i += 3) {
            const auto k = static_cast<std::uint32_t>(s.tones[i]);
            EXPECT_NEAR(p[k], expectedPhase[k], 1e-12) << "harmonic " << k;
            EXPECT_NEAR(p[k], s.tones[i + 2], 1e-9) << "harmonic " << k;
            EXPECT_NEAR(m[k], s.tones[i + 1] / std::numbers::sqrt2, 1e-9 * s.tones[i + 1])
                << "harmonic " << k;
        }
    }

    // Every output is optional.
    std::uint32_t count = 5;
    ASSERT_EQ(t.PickHarmonics(s.spectrum.data(), s.n, bins, s.fs, &count, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(count, 5u);
}

// With fs = 1 the frequency stop wraps and never applies; the picker must stop at the end of the spectrum
// rather than read past it. The spectra here are exactly as long as declared, so a read past them fails the
// test under the address sanitizer.
TEST(NumbraHarmonicPicking, StopsAtTheEndOfTheSpectrum)
{
    const auto& t = Table();
    const std::uint32_t n = 2000;
    std::vector<MathComplex> x(n / 2 + 1, MathComplex{1.0, 0.0});
    std::vector<double> m(300, -1.0);
    std::uint32_t count = 200;
    ASSERT_EQ(t.PickHarmonics(x.data(), n, n / 2 + 1, 1, &count, nullptr, m.data(), nullptr), 0);
    EXPECT_EQ(count, 1u); // bin 0 only: the next bin is 50 n
    EXPECT_EQ(m[1], -1.0);

    Handle h(n);
    count = 200;
    ASSERT_EQ(t.FftPickHarmonics(h.id(), x.data(), n / 2 + 1, 1, &count, nullptr, m.data(), nullptr), 0);
    EXPECT_EQ(count, 1u);

    // An odd length whose last picked bin would be n/2 while the caller declared only n/2 entries.
    std::vector<MathComplex> odd(3, MathComplex{1.0, 0.0});
    count = 20;
    ASSERT_EQ(t.PickHarmonics(odd.data(), 7, 3, 1000, &count, nullptr, m.data(), nullptr), 0);
    EXPECT_EQ(count, 9u); // k = 9 would read bin 3

    // fs = 2 or 3: fs/2 - 1 = 0 stops before DC.
    count = 4;
    ASSERT_EQ(t.PickHarmonics(x.data(), n, n / 2 + 1, 3, &count, nullptr, m.data(), nullptr), 0);
    EXPECT_EQ(count, 0u);
}

// 50 k n overflows 32 bits long before the frequency stop for long transforms; the bin must still be right.
TEST(NumbraHarmonicPicking, BinIndexIsComputedIn64Bits)
{
    const auto& t = Table();
    const std::uint32_t n = 1u << 20;
    const std::uint32_t fs = 200000;
    // A ramp: entry b holds b, so each magnitude tells which bin was read.
    std::vector<MathComplex> x(n / 2 + 1);
    for (std::size_t b = 0; b < x.size(); ++b)
        x[b] = {static_cast<double>(b), 0.0};
    std::uint32_t count = 2000;
    std::vector<double> m(2000, -1.0);
    ASSERT_EQ(t.PickHarmonics(x.data(), n, n / 2 + 1, fs, &count, nullptr, m.data(), nullptr), 0);
    ASSERT_EQ(count, 2000u); // 50 * 1999 < 99999
    for (std::uint32_t k : {1u, 100u, 1999u}) {
        const auto bin = static_cast<double>(std::uint64_t{50} * k * n / fs);
        EXPECT_NEAR(m[k] * n * std::numbers::sqrt2 / 2.0, bin, 1e-6) << "k " << k;
    }
}

TEST(NumbraHarmonicPicking, BadArgumentsWriteNothing)
{
    const auto& t = Table();
    Handle h(16);
    std::vector<MathComplex> x(9, MathComplex{1, 1});
    std::vector<double> m(4, -1.0);
    struct Case {
        const char* what;
        std::uint32_t count;
        std::function<int(std::uint32_t*)> call;
    };
    const Case cases[] = {
        {"handle -1", 4,
         [&](std::uint32_t* c) {
             return t.FftPickHarmonics(-1, x.data(), 9, 1000, c, nullptr, m.data(), nullptr);
         }},
        {"handle 0", 4,
         [&](std::uint32_t* c) {
             return t.FftPickHarmonics(0, x.data(), 9, 1000, c, nullptr, m.data(), nullptr);
         }},
        {"handle null X", 4,
         [&](std::uint32_t* c) {
             return t.FftPickHarmonics(h.id(), nullptr, 9, 1000, c, nullptr, m.data(), nullptr);
         }},
        {"handle n_X", 4,
         [&](std::uint32_t* c) {
             return t.FftPickHarmonics(h.id(), x.data(), 7, 1000, c, nullptr, m.data(), nullptr);
         }},
        {"handle fs 0", 4,
         [&](std::uint32_t* c) {
             return t.FftPickHarmonics(h.id(), x.data(), 9, 0, c, nullptr, m.data(), nullptr);
         }},
        {"handle count 0", 0,
         [&](std::uint32_t* c) {
             return t.FftPickHarmonics(h.id(), x.data(), 9, 1000, c, nullptr, m.data(), nullptr);
         }},
        {"handle null count", 4,
         [&](std::uint32_t*) {
             return t.FftPickHarmonics(h.id(), x.data(), 9, 1000, nullptr, nullptr, m.data(), nullptr);
         }},
        {"null X", 4,
         [&](std::uint32_t* c) {
             return t.PickHarmonics(nullptr, 16, 9, 1000, c, nullptr, m.data(), nullptr);
         }},
        {"n 0", 4,
         [&](std::uint32_t* c) {
             return t.PickHarmonics(x.data(), 0, 9, 1000, c, nullptr, m.data(), nullptr);
         }},
        {"n_X", 4,
         [&](std::uint32_t* c) {
             return t.PickHarmonics(x.data(), 16, 7, 1000, c, nullptr, m.data(), nullptr);
         }},
        {"fs 0", 4,
         [&](std::uint32_t* c) {
             return t.PickHarmonics(x.data(), 16, 9, 0, c, nullptr, m.data(), nullptr);
         }},
        {"count 0", 0,
         [&](std::uint32_t* c) {
             return t.PickHarmonics(x.data(), 16, 9, 1000, c, nullptr, m.data(), nullptr);
         }},
        {"null count", 4,
         [&](std::uint32_t*) {
             return t.PickHarmonics(x.data(), 16, 9, 1000, nullptr, nullptr, m.data(), nullptr);
         }},
    };
    for (const auto& c : cases) {
        std::uint32_t count = c.count;
        EXPECT_EQ(c.call(&count), 2) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
    }
    EXPECT_EQ(m, std::vector<double>(4, -1.0));
}

} // namespace

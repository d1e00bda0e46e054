// A 65536-point real spectrum through Numbra's function table (loaded by name from the program folder, as
// its callers load it) beside a bare fftw_execute of an FFTW_ESTIMATE plan of the same size. The table's
// execution includes copying the input into the plan's buffer and the spectrum out of it; the goal is to stay
// within 1.5 times the bare transform.
#include "compat/module/Module.h"
#include "math/MathFunctionTable.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kN = 65536;

const MathFunctionTable& table()
{
    static MathFunctionTable t{};
    static bool loaded = [] {
        std::string error;
        compat::ModuleHandle module = compat::LoadModule("Numbra.dll", {}, &error);
        auto getInterface =
            compat::GetModuleFunction<MathGetInterfaceFunction>(module, "GetInterface", &error);
        if (!getInterface) {
            std::fprintf(stderr, "cannot load Numbra.dll: %s\n", error.c_str());
            std::exit(2);
        }
        return getInterface(&t) == 1;
    }();
    (void)loaded;
    return t;
}

std::vector<double> signal()
{
    std::vector<double> x(kN);
    for (std::uint32_t i = 0; i < kN; ++i)
        x[i] = 325.0 * std::cos(2.0 * std::numbers::pi * 50.0 * i / 65536.0 * 8.0) +
               12.0 * std::cos(2.0 * std::numbers::pi * 250.0 * i / 65536.0 * 8.0 + 0.4);
    return x;
}

void BareFftwExecute(benchmark::State& state)
{
    double* in = static_cast<double*>(fftw_malloc(sizeof(double) * kN));
    auto* out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (kN / 2 + 1)));
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(kN), in, out, FFTW_ESTIMATE);
    const auto x = signal();
    std::copy(x.begin(), x.end(), in);
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out[1][0]);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}
BENCHMARK(BareFftwExecute)->Unit(benchmark::kMicrosecond);

void TableFftExecute(benchmark::State& state)
{
    const auto& t = table();
    const MathFftHandle h = t.FftCreate(kN);
    const auto x = signal();
    std::vector<MathComplex> spectrum(kN / 2 + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.FftExecute(h, x.data(), kN, spectrum.data(), kN / 2 + 1, nullptr, 0));
        benchmark::ClobberMemory();
    }
    t.FftDestroy(h);
}
BENCHMARK(TableFftExecute)->Unit(benchmark::kMicrosecond);

// The whole spectrum as a view asks for it: transform, then amplitudes.
void TableAmplitudeSpectrum(benchmark::State& state)
{
    const auto& t = table();
    const MathFftHandle h = t.FftCreate(kN);
    const auto x = signal();
    std::vector<MathComplex> spectrum(kN / 2 + 1);
    std::vector<double> amplitude(kN / 2 + 1);
    for (auto _ : state) {
        t.FftExecute(h, x.data(), kN, spectrum.data(), kN / 2 + 1, nullptr, 0);
        benchmark::DoNotOptimize(
            t.FftAmplitude(h, spectrum.data(), kN / 2 + 1, amplitude.data(), kN / 2 + 1));
        benchmark::ClobberMemory();
    }
    t.FftDestroy(h);
}
BENCHMARK(TableAmplitudeSpectrum)->Unit(benchmark::kMicrosecond);

} // namespace

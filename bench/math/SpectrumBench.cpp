// Real spectra of 1024, 4096 and 65536 points through Numbra's function table (loaded by name from the
// program folder, as its callers load it) beside a bare fftw_execute of an FFTW_ESTIMATE plan of the same
// size, the floor the table cannot beat. The table's execution includes whatever it must do around the
// transform (checking the handle, windowing, copies where the caller's arrays do not suit the plan); the
// goal is at most 1.2 times the bare transform.
//
// Side/<n> runs the two in turn, a batch of bare transforms then a batch through the table, so that a
// machine growing busier weighs on both alike; its counter "ratio" is the table's time over the bare one.
// Run it as  NumbraSpectrumBench --benchmark_filter=Side --benchmark_repetitions=5  for five rounds. The
// other cases time the table's variants alone: the plain transform, the transform with its amplitudes as
// a view asks for them, and the transform of a windowed input.
#include "compat/module/Module.h"
#include "math/MathFunctionTable.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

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

std::vector<double> signal(std::uint32_t n)
{
    std::vector<double> x(n);
    for (std::uint32_t i = 0; i < n; ++i)
        x[i] = 325.0 * std::cos(2.0 * std::numbers::pi * 8.0 * i / n) +
               12.0 * std::cos(2.0 * std::numbers::pi * 40.0 * i / n + 0.4);
    return x;
}

// A bare plan on the FFT library's own buffers, holding the signal.
struct BarePlan {
    explicit BarePlan(std::uint32_t n)
        : in(static_cast<double*>(fftw_malloc(sizeof(double) * n))),
          out(static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (n / 2 + 1)))),
          plan(fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE))
    {
        const auto x = signal(n);
        std::copy(x.begin(), x.end(), in);
    }
    ~BarePlan()
    {
        fftw_destroy_plan(plan);
        fftw_free(out);
        fftw_free(in);
    }
    BarePlan(const BarePlan&) = delete;
    BarePlan& operator=(const BarePlan&) = delete;
    void run() const
    {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out[1][0]);
        benchmark::ClobberMemory();
    }

    double* in;
    fftw_complex* out;
    fftw_plan plan;
};

// The table's transform on arrays a caller holds (std::vector, as the views keep them).
struct TableTransform {
    explicit TableTransform(std::uint32_t n)
        : n(n), handle(table().FftCreate(n)), x(signal(n)), spectrum(n / 2 + 1), amplitude(n / 2 + 1),
          window(n)
    {
        table().HannWindow(window.data(), n);
    }
    ~TableTransform() { table().FftDestroy(handle); }
    TableTransform(const TableTransform&) = delete;
    TableTransform& operator=(const TableTransform&) = delete;
    void run(const double* w = nullptr)
    {
        benchmark::DoNotOptimize(
            table().FftExecute(handle, x.data(), n, spectrum.data(), n / 2 + 1, w, w ? n : 0));
        benchmark::ClobberMemory();
    }

    std::uint32_t n;
    MathFftHandle handle;
    std::vector<double> x;
    std::vector<MathComplex> spectrum;
    std::vector<double> amplitude;
    std::vector<double> window;
};

void Side(benchmark::State& state)
{
    const auto n = static_cast<std::uint32_t>(state.range(0));
    BarePlan bare(n);
    TableTransform through(n);
    // About a millisecond of each side per turn.
    const int batch = std::max(1, static_cast<int>(4000000 / (n * std::log2(double(n)))));
    using Clock = std::chrono::steady_clock;
    Clock::duration bareTime{}, tableTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i)
            bare.run();
        auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i)
            through.run();
        auto t2 = Clock::now();
        bareTime += t1 - t0;
        tableTime += t2 - t1;
    }
    const double transforms = static_cast<double>(state.iterations()) * batch;
    const double bareUs = std::chrono::duration<double, std::micro>(bareTime).count() / transforms;
    const double tableUs = std::chrono::duration<double, std::micro>(tableTime).count() / transforms;
    state.counters["bare_us"] = bareUs;
    state.counters["table_us"] = tableUs;
    state.counters["ratio"] = tableUs / bareUs;
}
BENCHMARK(Side)->Arg(1024)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

void BareFftwExecute(benchmark::State& state)
{
    BarePlan bare(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state)
        bare.run();
}
BENCHMARK(BareFftwExecute)->Arg(1024)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

void TableFftExecute(benchmark::State& state)
{
    TableTransform through(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state)
        through.run();
}
BENCHMARK(TableFftExecute)->Arg(1024)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

// The whole spectrum as a view asks for it: transform, then amplitudes.
void TableAmplitudeSpectrum(benchmark::State& state)
{
    TableTransform through(static_cast<std::uint32_t>(state.range(0)));
    const std::uint32_t bins = through.n / 2 + 1;
    for (auto _ : state) {
        through.run();
        benchmark::DoNotOptimize(table().FftAmplitude(through.handle, through.spectrum.data(), bins,
                                                      through.amplitude.data(), bins));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(TableAmplitudeSpectrum)->Arg(1024)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

// The transform of a Hann-windowed input.
void TableWindowedExecute(benchmark::State& state)
{
    TableTransform through(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state)
        through.run(through.window.data());
}
BENCHMARK(TableWindowedExecute)->Arg(1024)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

} // namespace

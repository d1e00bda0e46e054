// The wave graph's reduction of a run of samples into the pixel columns of a 1000-pixel graph, and its
// drawing of that run as a line and as bars, for 10^3, 10^5 and 10^6 samples. The reduction goes through
// every sample once (linear in the samples); a repaint of the same samples reuses it and draws the
// columns, so its time stays near that of the smallest run. DrawNoisyLine draws a sine with a little noise
// on it, whose neighbouring columns differ by a few rows at their ends, where the plain sine's columns of
// 10^6 samples are all alike.
#include "bench/QtBenchMain.h"
#include "terminal/glgraph/WaveGraphGL.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1000;

std::vector<double> Samples(std::size_t n)
{
    std::vector<double> v(n);
    for (std::size_t k = 0; k < n; ++k)
        v[k] = std::sin(static_cast<double>(k) * 0.01) * 100.0;
    return v;
}

// 90 % of the full scale with up to 5 % noise from a fixed linear congruential sequence.
std::vector<double> NoisySamples(std::size_t n)
{
    std::vector<double> v(n);
    std::uint32_t state = 12345;
    for (std::size_t k = 0; k < n; ++k) {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 10.0;
        v[k] = std::sin(static_cast<double>(k) * 0.01) * 90.0 + noise;
    }
    return v;
}

void Reduce(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> values = Samples(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(glgraph::ReduceColumns(values.data(), values.size(), kWidth));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(Reduce)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

void Draw(benchmark::State& state, int mode, bool noisy = false)
{
    if (!qEnvironmentVariableIsSet("DISPLAY")) {
        state.SkipWithError("no X display for OpenGL");
        return;
    }
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> values = noisy ? NoisySamples(n) : Samples(n);
    QWidget window;
    window.resize(kWidth + 16, 400);
    auto* graph = new glgraph::CWaveGraphGL(&window);
    graph->setGeometry(0, 0, kWidth + 16, 400);
    graph->SetVisibleRange(static_cast<double>(n - 1), 0);
    graph->Trace()->SetYRange(100, -100);
    graph->Trace()->SetDrawMode(mode);
    graph->Trace()->SetSamples(values.size(), values.data(), 0);
    window.show();
    QApplication::processEvents();
    for (auto _ : state)
        benchmark::DoNotOptimize(graph->grabFramebuffer());
    state.counters["vertices"] = static_cast<double>(graph->Trace()->LastVertexCount());
    state.counters["reductions"] = static_cast<double>(graph->Trace()->ReductionCount());
}

void DrawLine(benchmark::State& state)
{
    Draw(state, glgraph::CWaveSingleGraphGL::kLine);
}
void DrawBars(benchmark::State& state)
{
    Draw(state, glgraph::CWaveSingleGraphGL::kBars);
}
void DrawNoisyLine(benchmark::State& state)
{
    Draw(state, glgraph::CWaveSingleGraphGL::kLine, true);
}
BENCHMARK(DrawLine)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawBars)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawNoisyLine)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithQt(argc, argv);
}

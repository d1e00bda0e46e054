// The cycle display's trend graphs: appending 10^4 and 10^6 samples to a trend store 1000 pixels wide
// (ring_entries reports the store's size, which thinning bounds at twice the width), and drawing four
// trend frames of seven traces each filled with that many samples (one paint of all four frames per
// iteration, read back from the GPU so that the work is done). Drawing follows pixels, not samples: the
// 10^6 case should draw within twice the time of the 10^4 case.
//
// The drawing needs an X display with OpenGL (xvfb-run -a -s "-screen 0 1600x1000x24" gives Mesa's
// llvmpipe); without one only the store's benchmarks run.
#include "bench/QtBenchMain.h"
#include "terminal/glgraph/TrendGraphGL.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr unsigned kWidth = 1000;

std::vector<double> Samples(std::size_t n)
{
    std::vector<double> v(n);
    for (std::size_t k = 0; k < n; ++k)
        v[k] = 230.0 + std::sin(static_cast<double>(k) * 0.01) + 0.001 * static_cast<double>(k % 97);
    return v;
}

void AppendToStore(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> values = Samples(n);
    std::size_t ring = 0;
    for (auto _ : state) {
        glgraph::GraphDataMgr<double> store;
        store.Configure(static_cast<unsigned>(n), kWidth, 300);
        store.Append(values.data(), static_cast<unsigned>(n));
        store.Update();
        ring = store.RingSize();
        benchmark::DoNotOptimize(store.Vertices().data());
    }
    state.counters["ring_entries"] = static_cast<double>(ring);
    state.counters["ring_limit"] = 2.0 * kWidth;
}
BENCHMARK(AppendToStore)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void DrawFourFrames(benchmark::State& state)
{
    if (!qEnvironmentVariableIsSet("DISPLAY")) {
        state.SkipWithError("no X display for OpenGL");
        return;
    }
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> values = Samples(n);
    QWidget window;
    window.resize(static_cast<int>(kWidth), 4 * 300);
    std::vector<glgraph::CTrendGraphGL*> frames;
    for (int r = 0; r < 4; ++r) {
        auto* frame = new glgraph::CTrendGraphGL(&window);
        frame->setGeometry(0, 300 * r, static_cast<int>(kWidth), 300);
        frame->SetLegendRows(5);
        frames.push_back(frame);
    }
    window.show();
    for (glgraph::CTrendGraphGL* frame : frames) {
        frame->SetXMax(static_cast<double>(n));
        frame->SetXMin(0);
        for (int t = 0; t < 7; ++t) {
            glgraph::CTrendSingleGraphGL* trace = frame->AddTrend();
            trace->SetName(("T" + std::to_string(t + 1)).c_str());
            trace->SetColour(0x0000C8u + static_cast<unsigned>(t) * 0x202000u);
            trace->Append(values.data(), static_cast<unsigned>(n));
        }
        frame->Redraw();
    }
    QApplication::processEvents();
    for (auto _ : state)
        for (glgraph::CTrendGraphGL* frame : frames)
            benchmark::DoNotOptimize(frame->grabFramebuffer());
    state.counters["ring_entries"] = static_cast<double>(
        static_cast<glgraph::CTrendSingleGraphGL*>(frames[0]->GetSubGraph(0))->Store().RingSize());
}
BENCHMARK(DrawFourFrames)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithQt(argc, argv);
}

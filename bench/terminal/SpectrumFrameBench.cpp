// The FFT display's frame hand-over for a simulated six-element, three-group analyser: Push (the
// acquisition thread's copy of every spectrum into one frame) beside a plain copy of the same bytes into a
// fresh allocation, and the window thread's work on a frame (Take, the lines of four traces over the whole
// range into the waves of one 1000-pixel graph, the ten largest lines for its shown chart, and the draw of
// the graph, which reduces every wave to its columns) for the 10000 lines of a 20000-point update and the
// 100000 lines of a 200000-point one. Both run one after the other on the benchmark's thread, each timed
// apart: push_us, copy_us (goal: push within 2x of copy) and window_us (goal: 100000 lines within 3x of
// 10000), of which draw_us is the draw and lines_us the rest. The draw needs an X display (run under
// xvfb-run); without one the graph is left out and window_us is the lines alone.
#include "bench/QtBenchMain.h"
#include "app/scpi/DataBlocks.h"
#include "base/records/QwData.h"
#include "sim/analyser/Blocks.h"
#include "terminal/Specula/InputBuff.h"
#include "terminal/glgraph/WaveGraphGL.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void SpectrumFrame(benchmark::State& state)
{
    const auto mode = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t elements = 6, groups = 3;
    sim::analyser::BlockSettings settings;
    settings.elements = elements;
    settings.groups = groups;
    settings.extraTrace = true;
    settings.channelEnable.assign(elements, 1);
    const sim::analyser::BlockEncoder encoder(settings);
    SCPI_COMM::QwDataHdrBlock header(elements, groups);
    SCPI_COMM::QwDataExBlock extended({}, elements, groups);
    if (!header.Attach(encoder.header(mode)) || !extended.Load(encoder.extended(mode), mode)) {
        state.SkipWithError("the simulator's update was refused");
        return;
    }
    const QW_DATA wave = *QW_DATA::Create(elements, 16);
    CInputBuff buffer;
    buffer.SetElementCount(elements);
    buffer.SetGroupCount(groups);
    buffer.CreateHeap();
    const std::uint32_t lines = sim::analyser::BlockEncoder::FftLines(mode);
    const FftSource sources[] = {{1, 0}, {2, 0}, {3, 3}, {7, 1}};
    const bool drawn = qEnvironmentVariableIsSet("DISPLAY");
    QWidget window;
    window.resize(1016, 400);
    auto* graph = new glgraph::CWaveGraphGL(&window);
    graph->setGeometry(0, 0, 1016, 400);
    graph->SetWaveCount(std::size(sources));
    graph->SetVisibleRange(lines - 1, 0);
    if (drawn) {
        window.show();
        QApplication::processEvents();
    }
    bool scaled = false;
    // The plain copy takes as many of the update's bytes as the frame holds.
    const bytes::Bytes record = extended.record().bytes();
    Clock::duration push{}, copy{}, window_time{}, draw{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const bool pushed = buffer.Push(&header.record(), &wave, &extended.record());
        const Clock::time_point pushedAt = Clock::now();
        std::unique_ptr<FftFrame> frame;
        if (!pushed || !buffer.Take(&frame)) {
            state.SkipWithError("the frame was refused");
            break;
        }
        // As the display does: each wave takes its lines in one pass, the ten largest only for the graph
        // whose chart is shown; the draw reduces each wave to the graph's columns.
        for (std::size_t t = 0; t < std::size(sources); ++t) {
            const std::span<const float> shown = LinesOf(*frame, sources[t], 0, lines);
            glgraph::CWaveSingleGraphGL* trace = graph->Wave(t);
            trace->SetFloatSamples(shown.size(), shown.data(), 0);
            if (!scaled && !shown.empty())
                trace->SetYRange(*std::max_element(shown.begin(), shown.end()), 0);
        }
        scaled = true;
        const std::vector<double>& samples = graph->Trace()->Samples();
        benchmark::DoNotOptimize(TenLargest(samples.data(), samples.size()));
        const std::size_t bytes = frame->valueCount * sizeof(float);
        buffer.Free(std::move(frame));
        const Clock::time_point drawAt = Clock::now();
        if (drawn)
            benchmark::DoNotOptimize(graph->grabFramebuffer());
        const Clock::time_point windowAt = Clock::now();
        auto plain = std::unique_ptr<std::uint8_t[]>(new std::uint8_t[bytes]);
        std::memcpy(plain.get(), record.data() + (record.size() - bytes), bytes);
        benchmark::DoNotOptimize(plain.get());
        const Clock::time_point copiedAt = Clock::now();
        push += pushedAt - start;
        window_time += windowAt - pushedAt;
        draw += windowAt - drawAt;
        copy += copiedAt - windowAt;
    }
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0) {
        const auto us = [&](Clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count() / iterations;
        };
        state.counters["push_us"] = us(push);
        state.counters["copy_us"] = us(copy);
        state.counters["window_us"] = us(window_time);
        state.counters["lines_us"] = us(window_time - draw);
        if (drawn) {
            state.counters["draw_us"] = us(draw);
            state.counters["reductions"] = static_cast<double>(graph->Trace()->ReductionCount());
        }
        state.counters["push_per_copy"] = us(push) / us(copy);
    }
}

BENCHMARK(SpectrumFrame)->Arg(128)->Arg(129)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithQt(argc, argv);
}

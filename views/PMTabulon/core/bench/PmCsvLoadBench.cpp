// Loading a power-meter CSV recording as the report view's import does (the checks, the line index, the
// model and the frame interval), and that load followed by every frame laid out as a measurement record,
// each against a plain split of the same file into lines, in one run. The 200 MB recording is written by
// make_pm_recording.py (build the target PmCsvBenchFile); ORVIX_PM_CSV_BENCH_FILE names another one. All
// print frames (lines) per second.
#include "views/PMTabulon/core/PmCsvParser.h"

#include "base/bytes/File.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string RecordingPath()
{
    const char* path = std::getenv("ORVIX_PM_CSV_BENCH_FILE");
    return path ? path : PM_CSV_BENCH_FILE;
}

void BM_PlainLineSplit(benchmark::State& state)
{
    uint64_t lines = 0;
    for (auto _ : state) {
        auto view = bytes::MappedView::Map(RecordingPath());
        if (!view || view->size() == 0) {
            state.SkipWithError("no recording: build the target PmCsvBenchFile first");
            return;
        }
        const auto* text = reinterpret_cast<const char*>(view->bytes().data());
        const size_t size = view->size();
        size_t p = 0, count = 0;
        while (p < size) {
            const void* lf = std::memchr(text + p, '\n', size - p);
            const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text) : size;
            benchmark::DoNotOptimize(text + end);
            ++count;
            p = end + 1;
        }
        lines += count - 1; // the header is not a frame
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

// What the import does before the first frame is shown: the file checks, the line index, the model and
// the frame interval.
void BM_Load(benchmark::State& state)
{
    uint64_t frames = 0;
    for (auto _ : state) {
        pmtabulon::CPMCsvFileParaser parser;
        std::string message;
        if (!parser.Load({RecordingPath()}, message)) {
            state.SkipWithError(
                ("no recording: build the target PmCsvBenchFile first (" + message + ")").c_str());
            return;
        }
        frames += parser.GetFrameCount();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_LoadAndReadFrames(benchmark::State& state)
{
    uint64_t frames = 0;
    for (auto _ : state) {
        pmtabulon::CPMCsvFileParaser parser;
        std::string message;
        if (!parser.Load({RecordingPath()}, message)) {
            state.SkipWithError(
                ("no recording: build the target PmCsvBenchFile first (" + message + ")").c_str());
            return;
        }
        const uint32_t count = parser.GetFrameCount();
        parser.Rewind();
        for (uint32_t k = 0; k < count; ++k)
            benchmark::DoNotOptimize(parser.GetNextFrame()->normal[0][0]);
        frames += count;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PlainLineSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndReadFrames)->Unit(benchmark::kMillisecond);

} // namespace

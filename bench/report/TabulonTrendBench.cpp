// The numeric report's offline trend analysis of a 20,000-frame recording with all sixteen trends drawn
// (Urms, Irms, P and U(3) of each of four elements) beside a plain sequential walk of the same frames
// through the same reader, in one run: the goal is a trend run within three times the walk. The points
// go to a sink that only counts them, as the view's batches would carry them. The recording is written
// once per run by the view's fixture script into a temporary folder.
#include "bench/report/TabulonRecording.h"
#include "views/kit/report/core/OfflineTrendRun.h"

using namespace tabulon;
using namespace tabulon_bench;

namespace {

struct Recording : TabulonRecording {
    Recording() : TabulonRecording("tabulon-trend")
    {
        const int items[4] = {0, 1, 8, 13}; // Urms, Irms, P, U()
        for (int t = 0; t < kTrendCount; ++t)
            entries.push_back({t, t % kElements, items[t / kElements], 3});
    }
    std::vector<TrendRunEntry> entries;
};

Recording& Shared()
{
    static Recording recording;
    return recording;
}

class CountingSink final : public TrendRunSink {
public:
    void Started(uint32_t) override {}
    void Frame() override { ++frames; }
    void Points(std::vector<TrendPoint> p, const std::array<std::wstring, kTrendCount>&) override
    {
        points += p.size();
    }
    void Finished() override {}
    void Stopped() override {}
    size_t frames = 0;
    size_t points = 0;
};

void BM_TrendAnalysis(benchmark::State& state)
{
    Recording& r = Shared();
    if (!Usable(r, state))
        return;
    std::atomic<bool> cancel{false};
    size_t points = 0;
    for (auto _ : state) {
        CountingSink sink;
        benchmark::DoNotOptimize(RunTrendAnalysis(*r.reader, r.entries, cancel, sink));
        points = sink.points;
    }
    state.counters["points"] = static_cast<double>(points);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_WalkFrames(benchmark::State& state)
{
    WalkFrames(Shared(), state);
}

} // namespace

BENCHMARK(BM_WalkFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendAnalysis)->Unit(benchmark::kMillisecond);

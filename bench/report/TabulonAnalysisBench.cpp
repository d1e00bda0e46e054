// The numeric report's table analysis of a 20,000-frame recording into 60 columns (15 items of each of
// four elements) beside a plain sequential walk of the same frames through the same reader, in one run:
// the goal is an analysis within four times the walk. The analysis takes as many threads as it chooses
// (up to four, the further ones opening readers of their own, which is counted); BM_AnalyseOneThread gives
// the same analysis on the calling thread alone, the work per frame. The recording is written once per run
// by the view's fixture script into a temporary folder.
#include "bench/report/TabulonRecording.h"
#include "views/kit/report/core/FrameTableData.h"

using namespace tabulon;
using namespace tabulon_bench;

namespace {

constexpr int kItemsPerElement = 15;

struct Recording : TabulonRecording {
    Recording() : TabulonRecording("tabulon-bench")
    {
        ItemCategory normal;
        normal.name = "Normal";
        for (int e = 1; e <= kElements; ++e) {
            ItemEntry entry;
            entry.enabled = true;
            entry.key = e;
            for (int p = 0; p < kItemsPerElement; ++p)
                entry.items.push_back(
                    ItemSetting{"item" + std::to_string(p), true, 0, 250, "----", true, false});
            normal.channels.push_back(entry);
        }
        config.categories.push_back(normal);
    }
    ItemConfiguration config{nullptr};
};

Recording& Shared()
{
    static Recording recording;
    return recording;
}

void Analyse(benchmark::State& state, unsigned threads)
{
    Recording& r = Shared();
    if (!Usable(r, state))
        return;
    const std::vector<TableColumn> columns = BuildColumns(1, r.reader->GetFileInfo(), r.config);
    state.counters["columns"] = static_cast<double>(columns.size() - 2);
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        FrameTableContent content;
        content.columns = columns;
        benchmark::DoNotOptimize(
            RunAnalysis(*r.reader, r.config, content, cancel, nullptr, CsvRanges::FromInfo, threads));
        benchmark::DoNotOptimize(content.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_AnalyseTable(benchmark::State& state)
{
    Analyse(state, 0);
}

void BM_AnalyseOneThread(benchmark::State& state)
{
    Analyse(state, 1);
}

void BM_WalkFrames(benchmark::State& state)
{
    WalkFrames(Shared(), state);
}

} // namespace

BENCHMARK(BM_WalkFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseTable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnalyseOneThread)->Unit(benchmark::kMillisecond);

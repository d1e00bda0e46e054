// The QW750 report's table analysis of a recording of 100,000 updates that the simulated QW750 stores
// (seven elements, one sample per channel), opened through the view's reader, beside the data filter alone
// over the same records in the same run: the analysis is the filter plus what the table adds (its
// columns, the frames read through the view's reader, the rows handed over as the table's texts, the
// units joined to the captions). Goal: the analysis within 1.5 times the filter, for a report of Urms,
// Irms and P of every element.
#include "views/kit/report/core/ItemConfiguration.h"
#include "views/kit/report/core/Qw75Reader.h"
#include "views/Tabulon_Qw75/Qw75Table.h"

#include "data/Qw75DataFilter.h"
#include "bench/data/Qw75SimRecording.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kUpdates = 100000;

// Urms, Irms and P (positions 2, 3 and 20) of each element's normal entry shown, P filtered.
tabulon::ItemConfiguration ThreeItems()
{
    tabulon::ItemConfiguration config(nullptr, tabulon::ItemLayout::Qw750);
    tabulon::ItemCategory normal;
    normal.name = "Normal";
    normal.enabled = true;
    for (int n = 1; n <= 7; ++n) {
        tabulon::ItemEntry entry;
        entry.name = "Element" + std::to_string(n);
        entry.enabled = true;
        entry.key = n;
        for (int p = 0; p < 41; ++p)
            entry.items.push_back(
                {"item" + std::to_string(p), p == 2 || p == 3 || p == 20, 0.0, 1e9, "----", p == 20, false});
        normal.channels.push_back(entry);
    }
    config.categories.push_back(normal);
    return config;
}

struct Recording {
    Recording()
    {
        if (!sim.written)
            return;
        reader = tabulon::Qw75ReaderRef(new tabulon::QW75_multi_file_reader);
        const int code = reader->Open(nullptr, sim.files);
        ok = code == tabulon::kReaderOk && reader->GetFrameCount() == kUpdates;
        if (!ok)
            std::fprintf(stderr, "Qw75TableBench: the recording did not open (%d)\n", code);
    }
    // Declared first: written before the reader opens it, removed after the reader closed it.
    qw75_bench::Qw75SimRecording sim{"qw75-table-bench", kUpdates};
    tabulon::Qw75ReaderRef reader;
    tabulon::ItemConfiguration config = ThreeItems();
    bool ok = false;
};

Recording& Shared()
{
    static Recording recording;
    return recording;
}

void DataFilter(benchmark::State& state)
{
    Recording& r = Shared();
    if (!r.ok) {
        state.SkipWithError("no recording");
        return;
    }
    data::CNormalDataFilter filter;
    data::QW75_multi_file_reader& records = r.reader->Records();
    for (auto _ : state) {
        filter.Init(kUpdates, &r.reader->FileInfo(), &r.config);
        records.Rewind();
        int frame = 0;
        while (const data::Qw75RecordRef* ref = records.NextRecord())
            filter.AddFrame(frame++, ref);
        benchmark::DoNotOptimize(filter.Rows().back().size());
    }
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

void TableAnalysis(benchmark::State& state)
{
    Recording& r = Shared();
    if (!r.ok) {
        state.SkipWithError("no recording");
        return;
    }
    data::CNormalDataFilter filter;
    const std::atomic<bool> cancel{false};
    for (auto _ : state) {
        tabulon::FrameTableContent content;
        content.columns = tabulon75::BuildQw75Columns(1, r.reader->FileInfo(), r.config, filter);
        benchmark::DoNotOptimize(
            tabulon75::RunQw75Analysis(*r.reader, r.config, filter, content, cancel, nullptr));
        benchmark::DoNotOptimize(content.rows.back().size());
        state.counters["columns"] = static_cast<double>(content.columns.size());
    }
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

BENCHMARK(DataFilter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TableAnalysis)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The normal report-row filter over a recording of 100000 updates that the simulated QW750 stores (seven
// elements, three wiring groups, one sample per channel), read through the multi-file reader, beside the
// frame parse alone of the same records in the same run. Goal: the filter within three times the parse
// for a report of a few items per element (Urms, Irms and P); the filter of every item of the normal kind
// is measured too, for scale.
#include "app/device/CQwInfo.h"
#include "bench/data/AllItemsConfig.h"
#include "bench/data/Qw75SimRecording.h"
#include "data/CQwDataContainer.h"
#include "data/Qw75DataFilter.h"
#include "data/Qw75MultiFileReader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kUpdates = 100000;

// Urms, Irms and P of each element's normal entry.
class ThreeItems final : public data::IQw75ItemConfig {
public:
    int FindCategory(std::string_view name) const override { return name == "Normal" ? 0 : kNoCategory; }
    size_t EntryCount(int, List) const override { return 7; }
    bool EntryShown(int, List list, size_t) const override { return list == List::Channel; }
    size_t ItemCount(int category, List list, size_t) const override
    {
        return category == 0 && list == List::Channel ? 41 : 0;
    }
    bool GetItem(int category, List list, size_t entry, size_t item, data::Qw75ConfigItem& out) const override
    {
        if (item >= ItemCount(category, list, entry))
            return false;
        out = {item == 2 || item == 3 || item == 20, 0.0, 1e9, "", item == 20, false};
        return true;
    }
    std::span<const int32_t> SelectedOrders() const override { return {}; }
};

struct Recording {
    Recording()
    {
        if (!sim.written)
            return;
        std::string failure;
        ok = reader.LoadFileSet(sim.files, &info, failure) && reader.GetRecordCount() == kUpdates;
        if (!ok)
            std::fprintf(stderr, "Qw75FilterBench: %s\n", failure.c_str());
    }
    // Declared first: written before the reader opens it, removed after the reader closed it.
    qw75_bench::Qw75SimRecording sim{"qw75-bench", kUpdates};
    data::QW75_multi_file_reader reader;
    CQwInfo info;
    bool ok = false;
};

Recording& Shared()
{
    static Recording recording;
    return recording;
}

void FrameParse(benchmark::State& state)
{
    Recording& r = Shared();
    if (!r.ok) {
        state.SkipWithError("no recording");
        return;
    }
    data::CQwDataContainer container(data::Qw75FrameLimitsFor(r.info));
    for (auto _ : state) {
        r.reader.Rewind();
        int parsed = 0;
        while (const data::Qw75RecordRef* ref = r.reader.NextRecord()) {
            container.Reset();
            parsed += container.Parse(ref->data) ? 1 : 0;
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

template <class Config> void NormalFilter(benchmark::State& state)
{
    Recording& r = Shared();
    if (!r.ok) {
        state.SkipWithError("no recording");
        return;
    }
    const Config config;
    data::CNormalDataFilter filter;
    for (auto _ : state) {
        filter.Init(kUpdates, &r.info, &config);
        r.reader.Rewind();
        int frame = 0;
        while (const data::Qw75RecordRef* ref = r.reader.NextRecord())
            filter.AddFrame(frame++, ref);
        benchmark::DoNotOptimize(filter.Rows().back().size());
    }
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

BENCHMARK(FrameParse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(NormalFilter<ThreeItems>)
    ->Name("NormalFilter/UrmsIrmsP")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(NormalFilter<qw75bench::AllItemsConfig>)
    ->Name("NormalFilter/EveryItem")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

// The numeric report's offline trend analysis of a 20,000-frame recording with all sixteen trends drawn
// (Urms, Irms, P and U(3) of each of four elements) beside a plain sequential walk of the same frames
// through the same reader, in one run: the goal is a trend run within three times the walk. The points
// go to a sink that only counts them, as the view's batches would carry them. The recording is written
// once per run by the view's fixture script into a temporary folder.
#include "views/Tabulon/core/MultiFileReader.h"
#include "views/Tabulon/core/OfflineTrendRun.h"

#include "base/records/QwInfo.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace tabulon;

namespace {

constexpr int kFrames = 20000;
constexpr int kElements = 4;

struct Recording {
    Recording()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tabulon-trend-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        folder = pattern;
        const std::string command = std::string("/usr/bin/python3 ") + TABULON_RECORDING_SCRIPT + " " +
                                    folder + "/rec --files 2 --frames " + std::to_string(kFrames / 2) +
                                    " 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return;
        info = *QwInfo::Create(kElements, 0);
        for (uint32_t e = 0; e < kElements; ++e)
            info.set(qwinfo::card_exist, e, int8_t{1});
        reader = QwReaderRef(new QW_multi_file_reader);
        opened = reader->Open({folder + "/rec1.qwd", folder + "/rec2.qwd"}, &info) == kReaderOk;
        const int items[4] = {0, 1, 8, 13}; // Urms, Irms, P, U()
        for (int t = 0; t < kTrendCount; ++t)
            entries.push_back({t, t % kElements, items[t / kElements], 3});
    }
    ~Recording()
    {
        reader.reset();
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }

    std::string folder;
    QwInfo info;
    QwReaderRef reader;
    std::vector<TrendRunEntry> entries;
    bool opened = false;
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
    if (!r.opened) {
        state.SkipWithError("the recording could not be written or opened");
        return;
    }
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
    Recording& r = Shared();
    if (!r.opened) {
        state.SkipWithError("the recording could not be written or opened");
        return;
    }
    for (auto _ : state) {
        r.reader->Rewind();
        while (const QW_FRAME* frame = r.reader->NextFrame())
            benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

BENCHMARK(BM_WalkFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendAnalysis)->Unit(benchmark::kMillisecond);

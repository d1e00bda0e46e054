// The numeric report's table analysis of a 20,000-frame recording into 60 columns (15 items of each of
// four elements) beside a plain sequential walk of the same frames through the same reader, in one run:
// the goal is an analysis within four times the walk. The recording is written once per run by the view's
// fixture script into a temporary folder.
#include "views/Tabulon/core/FrameTableData.h"
#include "views/Tabulon/core/MultiFileReader.h"

#include "base/records/QwInfo.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace tabulon;

namespace {

constexpr int kFrames = 20000;
constexpr int kElements = 4;
constexpr int kItemsPerElement = 15;

struct Recording {
    Recording()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tabulon-bench-XXXXXX").string();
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
    ItemConfiguration config{nullptr};
    bool opened = false;
};

Recording& Shared()
{
    static Recording recording;
    return recording;
}

void BM_AnalyseTable(benchmark::State& state)
{
    Recording& r = Shared();
    if (!r.opened) {
        state.SkipWithError("the recording could not be written or opened");
        return;
    }
    const std::vector<TableColumn> columns = BuildColumns(1, r.reader->GetFileInfo(), r.config);
    state.counters["columns"] = static_cast<double>(columns.size() - 2);
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        FrameTableContent content;
        content.columns = columns;
        benchmark::DoNotOptimize(RunAnalysis(*r.reader, r.config, content, cancel, nullptr));
        benchmark::DoNotOptimize(content.rows.data());
    }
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
BENCHMARK(BM_AnalyseTable)->Unit(benchmark::kMillisecond);

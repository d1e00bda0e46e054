// The QW750 report's waveform display loading 100 normal frames of 14 channels (U and I of seven elements,
// 1024 sample points each) into its chart, beside the reference of reading and parsing the same frames and
// decoding their samples alone, measured in the same run. The load should stay within three times the
// reference: the worker copies each frame's samples once, fills each channel's dense store (four bytes a
// sample, the frame's times shared by its channels) and hands the stores to the chart in one call; the
// progress dialog hears at most once per frame and repaints its bar once for the steps of a report. The goal
// is over loads into a display that has loaded before (its stores filled again); the first load into a fresh
// display is reported apart.
#include "bench/QtBenchMain.h"
#include "tests/support/SimProcess.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/report/core/Qw75Reader.h"
#include "views/Tabulon_Qw75/ReportCharts.h"

#include "chart/IWaveRow.h"
#include "data/CQwDataContainer.h"
#include "data/Qw75UpdateData.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>

namespace {

using namespace tabulon75;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 100;

struct Recording {
    Recording()
    {
        std::string pattern = "/tmp/qw75-wave-bench-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        folder = pattern;
        const std::string dir = (folder / "rec").string();
        if (support::SimProcess::runToEnd({"--model", "QW750", "--samples", "2048", "--write-recording", dir,
                                           "--frames", std::to_string(kFrames), "--store-name", "bench"},
                                          std::chrono::seconds(600)) != 0)
            return;
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        reader = tabulon::Qw75ReaderRef(new tabulon::QW75_multi_file_reader);
        if (reader->Open(nullptr, files) == tabulon::kReaderOk)
            source = std::make_unique<ReaderFrameSource>(*reader);
    }
    ~Recording()
    {
        source.reset();
        reader.reset();
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    tabulon::Qw75ReaderRef reader;
    std::unique_ptr<ReaderFrameSource> source;
};

void WaveformLoad(benchmark::State& state)
{
    Recording rec;
    if (!rec.source) {
        state.SkipWithError("the simulator wrote no recording");
        return;
    }
    QWidget host;
    host.resize(1200, 400);
    Qw75ChartTables tables;
    for (size_t k = 0; k < 14; ++k)
        tables.wave[k].shown = true;
    CWaveformDisplay display(tables);
    display.CreateChart(&host);
    std::vector<int> frames(kFrames);
    std::iota(frames.begin(), frames.end(), 0);
    // The reference: the same frames read and parsed, and the samples of their 14 channels decoded into the
    // values the chart draws, nothing else.
    const auto decode = [&]() {
        size_t parsed = 0;
        std::vector<double> values;
        data::CQwDataContainer container(data::Qw75FrameLimitsFor(rec.source->Info()));
        for (const int f : frames) {
            const std::vector<uint8_t> frame = rec.source->Frame(f);
            container.Reset();
            if (!container.Parse(frame))
                continue;
            const auto* normal = container.GetData<data::CQwNormalData>();
            if (!normal)
                continue;
            for (uint32_t e = 0; e < 7; ++e) {
                const std::vector<float> wave = normal->GetElementWave(e).toVector();
                values.assign(wave.begin(), wave.end());
                parsed += values.size();
                benchmark::DoNotOptimize(values.data());
            }
        }
        benchmark::DoNotOptimize(parsed);
    };
    // The progress dialog alone (shown, run, closed by a worker that has nothing to do): the part of the
    // load that does not depend on the frames.
    const auto emptyDialog = [&host]() {
        tabulon::CAnalysisProg dialog(&host);
        dialog.SetActions(
            [&dialog]() {
                QMetaObject::invokeMethod(
                    &dialog, [&dialog]() { dialog.Finished(); }, Qt::QueuedConnection);
            },
            []() {});
        dialog.exec();
    };
    // The process's first read of the recording faults its file pages in, and its first dialog loads the
    // fonts and the style: costs of the process, not of a load. Paid here, before anything is timed, they
    // fall on neither side (the reference and the dialog run after each load and would find them paid).
    decode();
    emptyDialog();
    // The display's first load also faults in its fresh sample stores (about 5.7 MB); every later load
    // fills them again, as the view's loads do. It is timed on its own (first_load_ms), the goal over the
    // loads that follow it.
    const Clock::time_point firstStart = Clock::now();
    display.LoadFrames(frames, rec.source.get());
    const Clock::duration firstLoad = Clock::now() - firstStart;
    Clock::duration load{}, reference{}, dialogs{};
    double points = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        display.ClearChannels();
        display.LoadFrames(frames, rec.source.get());
        const Clock::time_point loaded = Clock::now();
        decode();
        const Clock::time_point decoded = Clock::now();
        emptyDialog();
        load += loaded - start;
        reference += decoded - loaded;
        dialogs += Clock::now() - decoded;
        points = 0;
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 2; ++j)
                points += display.Row()->GetSampleCount(display.ChannelId(i, j));
    }
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0) {
        const auto ms = [&](Clock::duration d) {
            return std::chrono::duration<double, std::milli>(d).count() / iterations;
        };
        state.counters["load_ms"] = ms(load);
        state.counters["decode_ms"] = ms(reference);
        state.counters["load/decode"] = ms(reference) > 0 ? ms(load) / ms(reference) : 0;
        state.counters["dialog_ms"] = ms(dialogs);
        // The goal: the load without the dialog's own cost within three times the decode.
        state.counters["(load-dialog)/decode"] =
            ms(reference) > 0 ? (ms(load) - ms(dialogs)) / ms(reference) : 0;
        state.counters["points"] = points;
        state.counters["first_load_ms"] = std::chrono::duration<double, std::milli>(firstLoad).count();
    }
}
BENCHMARK(WaveformLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithQt(argc, argv);
}

// Reading a recording frame by frame against a plain sequential read of the same file. The recording is
// made by make_recording.py; its path is taken from ORVIX_RECORD_BENCH_FILE. Prints frames per second and
// the peak resident size of the process.
#include "app/record/DataDeserialization.h"
#include "app/record/FileLoad.h"

#include "app/schema/Schema.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string RecordingPath()
{
    const char* path = std::getenv("ORVIX_RECORD_BENCH_FILE");
    return path ? path : "record-bench.qwd";
}

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_PlainRead(benchmark::State& state)
{
    std::vector<char> buffer(1 << 20);
    uint64_t total = 0;
    for (auto _ : state) {
        FILE* f = std::fopen(RecordingPath().c_str(), "rb");
        if (!f) {
            state.SkipWithError("no recording: run make_recording.py first");
            return;
        }
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            total += n;
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(total));
    state.counters["peak_MiB"] = PeakMiB();
}

void BM_LoadFrames(benchmark::State& state)
{
    uint64_t frames = 0, bytes = 0;
    for (auto _ : state) {
        record::CFileLoad loader;
        loader.SetFileName(RecordingPath());
        if (!loader.Open()) {
            state.SkipWithError("no recording: run make_recording.py first");
            return;
        }
        QwdFile::FileHeader header;
        uint32_t length = 0;
        const uint8_t* p = loader.GetHeaderPayload(&length);
        if (!p || !schema::ParseFromBytes(header, p, length)) {
            state.SkipWithError("header does not parse");
            return;
        }
        const QwDataSerialize::QwInfoSerialize device = header.device_info();
        for (uint32_t i = 0; i < loader.GetRecordCount(); ++i) {
            qwdata::qwdata_frame frame;
            p = loader.GetRecordPayload(i, &length);
            record::DataDeserialization().Deserialize(frame, device, header, p, length);
            benchmark::DoNotOptimize(frame.frame()->data);
            ++frames;
            bytes += length;
        }
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["peak_MiB"] = PeakMiB();
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// Reading a recording frame by frame against a plain sequential read of the same file. The recording is
// made by make_recording.py; its path is taken from ORVIX_RECORD_BENCH_FILE. Frames are read as the memory
// records read them: each into a frame over the recording's own pool (a bounded buffer of its own), freed
// before the next is read, from the record's wire bytes (DataDeserialization::Deserialize). Prints frames
// per second, the throughput of both readings and the memory the process holds: the peak of its
// anonymous resident memory (heap and pool, sampled while it reads) beside the size of the file, and the
// peak resident size, which also counts the file's pages mapped in. For comparison, the same frames read
// through the message library's parse and the conversion from its message, and that parse alone.
#include "app/record/DataDeserialization.h"
#include "app/record/FileLoad.h"
#include "app/record/MemPool.h"

#include "app/schema/Schema.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The pool each open recording gets (the application hands out at most 100 MiB per pool).
constexpr uint32_t kPoolSize = 16u << 20;

std::string RecordingPath()
{
    const char* path = std::getenv("ORVIX_RECORD_BENCH_FILE");
    return path ? path : "record-bench.qwd";
}

// A line of /proc/self/status in MiB (VmHWM: peak resident, RssAnon: anonymous resident now).
double StatusMiB(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kib = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
            kib = std::atof(line + n + 1);
            break;
        }
    }
    std::fclose(f);
    return kib / 1024.0;
}

// Hands each pool a buffer of its own of the wished size, as the application's allocator does.
class BenchAllocator : public IAllocator {
public:
    void* GetBuffer(int* size) override
    {
        return *size > 0 ? std::malloc(static_cast<size_t>(*size)) : nullptr;
    }
    void Reset(void* buffer) override { std::free(buffer); }
};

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
    state.counters["file_MiB"] = static_cast<double>(total) / state.iterations() / (1 << 20);
}

// wire: frames read as the memory records read them; otherwise through the message library.
template <bool wire> void LoadFrames(benchmark::State& state)
{
    uint64_t frames = 0, bytes = 0, damaged = 0, incomplete = 0;
    double peakAnon = 0, fileMiB = 0;
    for (auto _ : state) {
        record::CFileLoad loader;
        loader.SetFileName(RecordingPath());
        if (!loader.Open()) {
            state.SkipWithError("no recording: run make_recording.py first");
            return;
        }
        fileMiB = static_cast<double>(loader.GetFileSize()) / (1 << 20);
        QwdFile::FileHeader header;
        uint32_t length = 0;
        const uint8_t* p = loader.GetHeaderPayload(&length);
        if (!p || !schema::ParseFromBytes(header, p, length)) {
            state.SkipWithError("header does not parse");
            return;
        }
        const QwDataSerialize::QwInfoSerialize device = header.device_info();
        BenchAllocator allocator;
        record::mempool_lite pool(&allocator, kPoolSize);
        record::DataDeserialization reader;
        for (uint32_t i = 0; i < loader.GetRecordCount(); ++i) {
            qwdata::qwdata_frame frame(&pool);
            p = loader.GetRecordPayload(i, &length);
            if (!(wire ? reader.Deserialize(frame, device, header, p, length)
                       : reader.ParseAndConvert(frame, device, header, p, length)))
                ++damaged;
            const QW_FRAME* f = frame.frame();
            if (!f->data || !f->ex)
                ++incomplete;
            benchmark::DoNotOptimize(f->data);
            ++frames;
            bytes += length;
            if (i % 256 == 0)
                peakAnon = std::max(peakAnon, StatusMiB("RssAnon"));
        }
        peakAnon = std::max(peakAnon, StatusMiB("RssAnon"));
    }
    if (damaged || incomplete)
        state.SkipWithError("frames did not parse or did not fit the pool");
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["file_MiB"] = fileMiB;
    state.counters["pool_MiB"] = static_cast<double>(kPoolSize) / (1 << 20);
    state.counters["peak_anon_MiB"] = peakAnon;
    state.counters["peak_rss_MiB"] = StatusMiB("VmHWM");
}

void BM_LoadFrames(benchmark::State& state)
{
    LoadFrames<true>(state);
}

void BM_LoadFramesThroughMessages(benchmark::State& state)
{
    LoadFrames<false>(state);
}

// For comparison: only the message library's parse of each record into one reused message (one tag per
// sample value, as the recordings store their waveforms), the first half of how frames were read before
// the wire reading.
void BM_ParseOnly(benchmark::State& state)
{
    uint64_t frames = 0;
    for (auto _ : state) {
        record::CFileLoad loader;
        loader.SetFileName(RecordingPath());
        if (!loader.Open()) {
            state.SkipWithError("no recording: run make_recording.py first");
            return;
        }
        QwdFile::FileFrame message;
        for (uint32_t i = 0; i < loader.GetRecordCount(); ++i) {
            uint32_t length = 0;
            const uint8_t* p = loader.GetRecordPayload(i, &length);
            benchmark::DoNotOptimize(schema::ParseFromBytes(message, p, length));
            ++frames;
        }
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFrames)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFramesThroughMessages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

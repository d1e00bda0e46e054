// Reading a recording frame by frame against a plain sequential read of the same file. The recording is
// made by make_recording.py; its path is taken from ORVIX_RECORD_BENCH_FILE. Frames are read as the memory
// records read them: each into a frame over the recording's own pool (a bounded buffer of its own), freed
// before the next is read, from the record's wire bytes (DataDeserialization::Deserialize). Prints frames
// per second, the throughput of both readings and the memory the process holds: the peak of its
// anonymous resident memory (heap and pool, sampled while it reads) beside the size of the file, and the
// peak resident size, which also counts the file's pages mapped in. For comparison, the same frames read
// through the message library's parse and the conversion from its message, and that parse alone.
// BM_LoadFramesAgainstPlainRead runs the frame reading and the plain read in turn, five rounds (the order
// alternating), and prints the frame reading's CPU time against the plain read's, per round and as median
// and range, beside the goal. The machine may be shared: only the ratio of the pair run in turn is worth
// comparing between runs.
#include "app/record/DataDeserialization.h"
#include "app/record/FileLoad.h"
#include "app/record/MemPool.h"

#include "app/schema/Schema.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/mman.h>
#include <vector>

namespace {

// The pool each open recording gets (the application hands out at most 100 MiB per pool).
constexpr uint32_t kPoolSize = 16u << 20;
constexpr int kRounds = 5;
// Reading the frames may take at most this many times the CPU time of the plain read of the same file.
constexpr double kGoalRatio = 2.0;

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

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One pass over the recording: CPU and wall time, and what it read.
struct Pass {
    double cpu = 0, wall = 0;
    uint64_t bytes = 0, frames = 0, damaged = 0, incomplete = 0;
    double fileMiB = 0, peakAnon = 0;
    const char* error = nullptr;
};

// The reference: the least that reading the recording must do, the file read in order into one buffer
// of 1 MiB. The buffer is mapped for the pass and unmapped after it (the heap would keep it), so that it
// does not count as memory of the frame reading run after it.
Pass PlainRead()
{
    Pass pass;
    constexpr size_t kBuffer = 1 << 20;
    void* buffer = ::mmap(nullptr, kBuffer, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer == MAP_FAILED) {
        pass.error = "no memory for the buffer";
        return pass;
    }
    const double cpu = ThreadCpuSeconds();
    const auto wall = std::chrono::steady_clock::now();
    FILE* f = std::fopen(RecordingPath().c_str(), "rb");
    if (!f) {
        ::munmap(buffer, kBuffer);
        pass.error = "no recording: run make_recording.py first";
        return pass;
    }
    size_t n;
    while ((n = std::fread(buffer, 1, kBuffer, f)) > 0)
        pass.bytes += n;
    std::fclose(f);
    ::munmap(buffer, kBuffer);
    pass.cpu = ThreadCpuSeconds() - cpu;
    pass.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    pass.fileMiB = static_cast<double>(pass.bytes) / (1 << 20);
    return pass;
}

// wire: frames read as the memory records read them; otherwise through the message library.
template <bool wire> Pass ReadFrames()
{
    Pass pass;
    const double cpu = ThreadCpuSeconds();
    const auto wall = std::chrono::steady_clock::now();
    record::CFileLoad loader;
    loader.SetFileName(RecordingPath());
    if (!loader.Open()) {
        pass.error = "no recording: run make_recording.py first";
        return pass;
    }
    pass.fileMiB = static_cast<double>(loader.GetFileSize()) / (1 << 20);
    QwdFile::FileHeader header;
    uint32_t length = 0;
    const uint8_t* p = loader.GetHeaderPayload(&length);
    if (!p || !schema::ParseFromBytes(header, p, length)) {
        pass.error = "header does not parse";
        return pass;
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
            ++pass.damaged;
        const QW_FRAME* f = frame.frame();
        if (!f->data || !f->ex)
            ++pass.incomplete;
        benchmark::DoNotOptimize(f->data);
        ++pass.frames;
        pass.bytes += length;
        if (i % 256 == 0)
            pass.peakAnon = std::max(pass.peakAnon, StatusMiB("RssAnon"));
    }
    pass.peakAnon = std::max(pass.peakAnon, StatusMiB("RssAnon"));
    pass.cpu = ThreadCpuSeconds() - cpu;
    pass.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    if (pass.damaged || pass.incomplete)
        pass.error = "frames did not parse or did not fit the pool";
    return pass;
}

void BM_PlainRead(benchmark::State& state)
{
    uint64_t total = 0;
    for (auto _ : state) {
        const Pass pass = PlainRead();
        if (pass.error) {
            state.SkipWithError(pass.error);
            return;
        }
        total += pass.bytes;
    }
    state.SetBytesProcessed(static_cast<int64_t>(total));
    state.counters["file_MiB"] = static_cast<double>(total) / state.iterations() / (1 << 20);
}

template <bool wire> void LoadFrames(benchmark::State& state)
{
    uint64_t frames = 0, bytes = 0;
    Pass pass;
    for (auto _ : state) {
        pass = ReadFrames<wire>();
        if (pass.error) {
            state.SkipWithError(pass.error);
            return;
        }
        frames += pass.frames;
        bytes += pass.bytes;
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["file_MiB"] = pass.fileMiB;
    state.counters["pool_MiB"] = static_cast<double>(kPoolSize) / (1 << 20);
    state.counters["peak_anon_MiB"] = pass.peakAnon;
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

// The frames read from the wire and the plain read in turn, the order alternating from round to round so
// that a machine growing busier or quieter weighs on both alike.
void BM_LoadFramesAgainstPlainRead(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> ratios;
        double peakAnon = 0;
        for (int round = 0; round < kRounds; ++round) {
            Pass plain, frames;
            if (round % 2 == 0) {
                frames = ReadFrames<true>();
                plain = PlainRead();
            } else {
                plain = PlainRead();
                frames = ReadFrames<true>();
            }
            if (plain.error || frames.error) {
                state.SkipWithError(plain.error ? plain.error : frames.error);
                return;
            }
            const double ratio = frames.cpu / plain.cpu;
            ratios.push_back(ratio);
            peakAnon = std::max(peakAnon, frames.peakAnon);
            std::printf("round %d: frames: %.1f ms CPU (%.1f ms wall), %.2f GB/s, %.1f k frames/s, peak "
                        "anonymous %.2f MiB; plain read: %.1f ms CPU (%.1f ms wall), %.2f GB/s; frames "
                        "against plain read %.2f\n",
                        round + 1, frames.cpu * 1e3, frames.wall * 1e3,
                        static_cast<double>(frames.bytes) / frames.cpu / 1e9,
                        static_cast<double>(frames.frames) / frames.cpu / 1e3, frames.peakAnon,
                        plain.cpu * 1e3, plain.wall * 1e3, static_cast<double>(plain.bytes) / plain.cpu / 1e9,
                        ratio);
            std::fflush(stdout);
        }
        const double median = Median(ratios);
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("frames read from the wire against the plain read of the file (CPU time): median %.2f "
                    "(range %.2f to %.2f) over %d interleaved rounds; goal at most %.1f\n",
                    median, *low, *high, kRounds, kGoalRatio);
        std::fflush(stdout);
        state.counters["ratio_median"] = median;
        state.counters["ratio_low"] = *low;
        state.counters["ratio_high"] = *high;
        state.counters["ratio_goal"] = kGoalRatio;
        state.counters["peak_anon_MiB"] = peakAnon;
    }
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFrames)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFramesThroughMessages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFramesAgainstPlainRead)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

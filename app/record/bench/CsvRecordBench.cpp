// Parsing an instrument CSV recording record by record, as a record set reads it, against a plain split of
// the same file into lines. The recording is made by make_csv_recording.py (build the target
// CsvRecordBenchFile); ORVIX_CSV_BENCH_FILE names another one. Both print MB/s.
#include "app/record/FileLoad.h"
#include "app/record/MemRecord.h"

#include "app/sdk/IAllocator.h"
#include "base/records/QwInfoWrapper.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The variable is read at run time and wins over CSV_BENCH_FILE, which is fixed when the benchmark
// is compiled; a variable set to empty text still counts as set.
std::string RecordingPath()
{
    const char* path = std::getenv("ORVIX_CSV_BENCH_FILE");
    return path ? path : CSV_BENCH_FILE;
}

// Holds one buffer at a time: a second GetBuffer refills the same vector and ends the use of the
// pointer given before, so each pool needs an allocator of its own.
class HeapAllocator : public IAllocator {
public:
    void* GetBuffer(int* size) override
    {
        // A size of zero or less still gives one byte, so that the pointer handed back is not
        // null.
        m_buffer.assign(static_cast<size_t>(*size > 0 ? *size : 1), 0);
        return m_buffer.data();
    }
    void Reset(void*) override { m_buffer.clear(); }

private:
    std::vector<uint8_t> m_buffer;
};

void BM_PlainLineSplit(benchmark::State& state)
{
    uint64_t bytes = 0, lines = 0;
    for (auto _ : state) {
        record::CCsvFileLoad loader;
        loader.SetFileName(RecordingPath());
        if (!loader.Open()) {
            state.SkipWithError("no recording: build the target CsvRecordBenchFile first");
            return;
        }
        // The pieces below are views into the loader's memory, so they hold only while the loader
        // of this round lives.
        const std::string_view text(reinterpret_cast<const char*>(loader.GetBaseAddress()),
                                    loader.GetFileSize());
        std::vector<std::string_view> split;
        size_t p = 0;
        while (p < text.size()) {
            // A last line without a line feed runs to the end of the text: for "a\nb" the pieces
            // are "a" and "b", then p becomes 4, past the size of 3, and the loop ends.
            size_t lf = text.find('\n', p);
            if (lf == std::string_view::npos)
                lf = text.size();
            split.push_back(text.substr(p, lf - p));
            p = lf + 1;
        }
        benchmark::DoNotOptimize(split.data());
        lines += split.size();
        bytes += text.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_ParseCsvRecords(benchmark::State& state)
{
    CQwInfoWrapper device;
    device.Create(4, 1);
    uint64_t bytes = 0, frames = 0;
    for (auto _ : state) {
        // Declared before the memory record, so it is destroyed after it and the pool's buffer
        // outlives the record that uses it.
        HeapAllocator allocator;
        record::CCsvFileLoad loader;
        loader.SetFileName(RecordingPath());
        if (!loader.Open()) {
            state.SkipWithError("no recording: build the target CsvRecordBenchFile first");
            return;
        }
        record::CCsvMemRecord mem(&device);
        mem.SetPoolBlockSize(16 << 20); // the frames are cut from it
        mem.CreatePool(&allocator);
        const QwInfo* info = nullptr;
        if (!mem.ReadHeader(&loader, &info)) {
            state.SkipWithError("the header does not parse");
            return;
        }
        for (uint32_t i = 0; i < loader.GetRecordCount(); ++i) {
            QW_FRAME* frame = nullptr;
            if (!mem.ReadFrame(&loader, i, &frame)) {
                state.SkipWithError(("record does not parse: " + mem.lastError()).c_str());
                return;
            }
            benchmark::DoNotOptimize(frame->ex);
            // Freed before the next record is read, so the pool holds one frame at a time however
            // long the recording is.
            mem.FreeFrame(frame);
            ++frames;
        }
        mem.FreeHeader(info);
        bytes += loader.GetFileSize();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PlainLineSplit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ParseCsvRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The history reader and the data recorder's record set beside SQLite alone, over recordings the benchmark
// writes once into $ORVIX_HISTORY_BENCH_DIR (default /tmp/orvix-history-bench): GetAt over every sample of
// a 100-million-sample channel against reading and decoding its blobs; every record of a 2 s, 12-channel
// recording at 1 MHz through the record set against the same blobs read plainly and decimated.
#include "app/record/MXRRecordSet.h"
#include "history/Archivist/FileDataReader.h"
#include "history/Archivist/HistoryDataSetUnionReader.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Samples in one row of the frame table; at two bytes a code, a full row's blob is 131072 bytes.
constexpr int kFrame = 65536;

std::string Dir()
{
    const char* d = std::getenv("ORVIX_HISTORY_BENCH_DIR");
    return d ? d : "/tmp/orvix-history-bench";
}

// Writes all rows of one channel in a single transaction through one prepared insert, with the
// journal and syncing off, since a commit for each row would dominate the time. Only frame gets
// rows; block, trigger and zero stay empty.
void WriteChannel(const std::string& path, int64_t samples)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                 "CREATE TABLE frame(first INTEGER PRIMARY KEY, codes BLOB);"
                 "CREATE TABLE block(first INTEGER PRIMARY KEY, maxima BLOB, minima BLOB);"
                 "CREATE TABLE trigger(n INTEGER PRIMARY KEY, sample INTEGER);"
                 "CREATE TABLE zero(n INTEGER PRIMARY KEY, sample INTEGER);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO frame VALUES(?1, ?2)", -1, &s, nullptr);
    std::vector<uint8_t> blob;
    // The last row holds what is left: 2000000 samples make 30 full rows and one of 33920 samples,
    // each row keyed by the index of its first sample.
    for (int64_t first = 0; first < samples; first += kFrame) {
        const int64_t n = std::min<int64_t>(kFrame, samples - first);
        blob.resize(static_cast<size_t>(2 * n));
        for (int64_t i = 0; i < n; ++i) {
            // The code is the low 16 bits of seven times the sample index: sample 9362 gives 65534
            // and sample 9363 wraps to 5. It goes into the blob low byte first, the order
            // ReadBlobs puts together again.
            const auto code = static_cast<uint16_t>((first + i) * 7);
            blob[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(code);
            blob[static_cast<size_t>(2 * i + 1)] = static_cast<uint8_t>(code >> 8);
        }
        sqlite3_bind_int64(s, 1, first);
        // SQLITE_STATIC makes SQLite read the vector in place, so blob must stay unchanged until
        // the step is done; the next round refills it only after the reset.
        sqlite3_bind_blob(s, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A recording of `channels` channels of `samples` each at `rate`, written unless it is there.
std::string Recording(const std::string& name, int channels, int64_t samples, int rate)
{
    const std::string folder = Dir() + "/" + name;
    const std::string meta = folder + "/MXR900.mxs";
    struct stat st {};
    // The metadata file is made after the channel databases, and finding it is taken to mean the
    // recording is there. Sample count and rate are not compared, so changing them under the same
    // name needs the old folder removed.
    if (stat(meta.c_str(), &st) == 0)
        return meta;
    mkdir(Dir().c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    for (int c = 0; c < channels; ++c)
        WriteChannel(folder + "/c" + std::to_string(c) + ".db", samples);
    sqlite3* db = nullptr;
    sqlite3_open(meta.c_str(), &db);
    std::string sql = "CREATE TABLE recording(first INTEGER, second INTEGER, rate INTEGER);"
                      "CREATE TABLE channel(idx INTEGER, file TEXT, coefficient REAL);"
                      "INSERT INTO recording VALUES(0, 0, " +
                      std::to_string(rate) + ");";
    // Channel files are named without their folder, and each channel gets the coefficient 0.01
    // that BM_PlainBlobsEveryRecord also multiplies by.
    for (int c = 0; c < channels; ++c)
        sql +=
            "INSERT INTO channel VALUES(" + std::to_string(c) + ", 'c" + std::to_string(c) + ".db', 0.01);";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return meta;
}

// Reads every frame blob of a channel database and hands each code to fn.
template <typename Fn> void ReadBlobs(const std::string& path, Fn&& fn)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT first, codes FROM frame ORDER BY first", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const int64_t first = sqlite3_column_int64(s, 0);
        // SQLite keeps this pointer valid only until the next step, so the row is fully decoded
        // before the loop moves on.
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 1));
        const int n = sqlite3_column_bytes(s, 1) / 2;
        for (int i = 0; i < n; ++i)
            fn(first + i, static_cast<uint16_t>(p[2 * i] | p[2 * i + 1] << 8));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
}

constexpr int64_t kLong = 100000000;

void BM_GetAtLongChannel(benchmark::State& state)
{
    // Made before the timed loop, so writing the recording on a first run is not measured.
    const std::string meta = Recording("long", 1, kLong, 50000);
    for (auto _ : state) {
        basekit::ScopedRef<Datavault::HistoryDataSetUnionReader> u(
            new Datavault::HistoryDataSetUnionReader());
        u->Init(std::wstring(meta.begin(), meta.end()));
        auto it = u->GetIterator();
        basekit::ScopedRef<Datavault::IDataReader> r(it->Next()->CreateDataReader());
        auto* reader = static_cast<Datavault::FileDataReader*>(r.get());
        // Needs 64 bits: 100 million codes of up to 65535 can add up to about 6.5e12.
        uint64_t sum = 0;
        uint16_t code = 0;
        for (int64_t i = reader->GetBeginIndex(), e = reader->GetEndIndex(); i < e; ++i) {
            reader->GetAt(i, &code);
            sum += code;
        }
        benchmark::DoNotOptimize(sum);
        r = {};
    }
    state.SetItemsProcessed(state.iterations() * kLong);
}
BENCHMARK(BM_GetAtLongChannel)->Unit(benchmark::kMillisecond);

void BM_SqliteBlobsLongChannel(benchmark::State& state)
{
    const std::string meta = Recording("long", 1, kLong, 50000);
    const std::string db = meta.substr(0, meta.rfind('/')) + "/c0.db";
    for (auto _ : state) {
        uint64_t sum = 0;
        ReadBlobs(db, [&](int64_t, uint16_t code) { sum += code; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLong);
}
BENCHMARK(BM_SqliteBlobsLongChannel)->Unit(benchmark::kMillisecond);

constexpr int64_t kShort = 2000000; // 2 s at 1 MHz

void BM_RecordSetEveryRecord(benchmark::State& state)
{
    const std::string meta = Recording("mhz", 12, kShort, 1000000);
    const std::wstring path(meta.begin(), meta.end());
    QwInfo info = *QwInfo::Create(6, 1);
    record::MXRElementMap map{};
    // Element j takes channels 2j and 2j + 1, so the six elements cover all twelve channels of the
    // recording; element 5 takes 10 and 11.
    for (int j = 0; j < 6; ++j) {
        map.entries[j][0] = static_cast<uint8_t>(2 * j);
        map.entries[j][1] = static_cast<uint8_t>(2 * j + 1);
        map.entries[j][2] = 1;
    }
    static int device;
    for (auto _ : state) {
        IRecordSet* set = nullptr;
        record::CreateMXRRecordSet(reinterpret_cast<IDevice*>(&device), &set, nullptr, path.c_str(), &info,
                                   map);
        for (uint32_t k = 0; k < set->GetRecordCount(); ++k) {
            // ReadCurrentFrame reads at the cursor, so the index is set before each read.
            set->SetCurrentIndex(k);
            benchmark::DoNotOptimize(set->ReadCurrentFrame());
        }
        // Every round opens its own set and releases it here, so opening and releasing count in
        // the time.
        set->Release();
    }
    state.SetItemsProcessed(state.iterations() * 12 * kShort);
}
BENCHMARK(BM_RecordSetEveryRecord)->Unit(benchmark::kMillisecond);

void BM_PlainBlobsEveryRecord(benchmark::State& state)
{
    const std::string meta = Recording("mhz", 12, kShort, 1000000);
    const std::string folder = meta.substr(0, meta.rfind('/'));
    std::vector<double> values(static_cast<size_t>(kShort / 10));
    for (auto _ : state) {
        for (int c = 0; c < 12; ++c) {
            // Keeps every tenth sample, 200000 of 2000000, overwriting the same buffer for each
            // channel. The code 32768 is zero and a step is 0.01: sample 10 has code 70, stored in
            // values[1] as -326.98.
            ReadBlobs(folder + "/c" + std::to_string(c) + ".db", [&](int64_t i, uint16_t code) {
                if (i % 10 == 0)
                    values[static_cast<size_t>(i / 10)] = (code - 32768.0) * 0.01;
            });
            benchmark::DoNotOptimize(values.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 12 * kShort);
}
BENCHMARK(BM_PlainBlobsEveryRecord)->Unit(benchmark::kMillisecond);

} // namespace

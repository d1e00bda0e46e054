// Recordings of the data recorder built from the fuzzer's bytes: a meta-data database and channel databases
// whose rows (frame starts, code blobs of any length, block extremes, entry numbers, channel names and
// numbers, the rate) come from the input, or, led by a zero byte, the input itself as the meta-data or a
// channel file. Each recording goes through every reader operation and the record set.
#include "app/record/Frame.h"
#include "app/record/MXRRecordSet.h"
#include "compat/basekit/Check.h"
#include "history/Archivist/FileDataReader.h"
#include "history/Archivist/HistoryDataSetUnionReader.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Writes a recording into a scratch folder, then opens it by path twice: first through the union
// reader, whose channel readers go to ReadAll, then as a record set that gets a Calculation. One
// Input cursor feeds the writers and ReadAll in turn, so adding, removing or moving a draw changes
// what the later bytes mean. No result is compared with an expected one; a run can only show
// crashes, hangs and what instrumentation reports.
class Input {
public:
    Input(const uint8_t* d, size_t n) : m_d(d), m_n(n) {}
    bool empty() const { return m_i >= m_n; }
    // Past the end this gives 0 and does not fail, so a short input still yields a complete
    // recording whose remaining counts are zero.
    uint8_t u8() { return m_i < m_n ? m_d[m_i++] : 0; }
    int64_t i64()
    {
        // Mostly small values, sometimes any 64-bit value.
        const uint8_t kind = u8();
        if (kind < 200)
            return static_cast<int64_t>(u8()) * 64 - 128;
        uint64_t v = 0;
        for (int k = 0; k < 8; ++k)
            v = v << 8 | u8();
        return static_cast<int64_t>(v);
    }
    // One byte picks the length, so even with max 300 a blob has at most 255 bytes. Odd lengths
    // occur, which leaves half a 16-bit code at the end.
    std::vector<uint8_t> bytes(size_t max)
    {
        const size_t n = std::min<size_t>(u8() % (max + 1), m_n - std::min(m_i, m_n));
        std::vector<uint8_t> v(m_d + m_i, m_d + m_i + n);
        m_i += n;
        return v;
    }
    // Does not move the cursor: what is written to a file from here is drawn again by the later
    // reads.
    std::string rest() const { return m_i < m_n ? std::string(m_d + m_i, m_d + m_n) : std::string(); }

private:
    const uint8_t* m_d;
    size_t m_n;
    size_t m_i = 0;
};

std::string Folder()
{
    // Made on the first call and kept for the life of the process, so successive inputs reuse the
    // same paths.
    static std::string folder = [] {
        char tmpl[] = "/dev/shm/history-fuzz-XXXXXX";
        return std::string(mkdtemp(tmpl) ? tmpl : "/tmp");
    }();
    return folder;
}

void Exec(sqlite3* db, const char* sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Integers are bound first and blobs after them, so the SQL must number its parameters in that
// order. Errors are ignored: a row that the database refuses is simply absent.
void Insert(sqlite3* db, const char* sql, const std::vector<int64_t>& ints,
            const std::vector<std::vector<uint8_t>>& blobs)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        return;
    int k = 1;
    for (int64_t v : ints)
        sqlite3_bind_int64(s, k++, v);
    // An empty vector may have a null data pointer, and SQLite then stores NULL instead of a
    // zero-length blob.
    for (const auto& b : blobs)
        sqlite3_bind_blob(s, k++, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_finalize(s);
}

void WriteChannel(const std::string& path, Input& in)
{
    // The tables are created without IF NOT EXISTS, so a file left by the previous input would
    // make that fail and keep its old rows.
    unlink(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it still has to be
        // closed.
        sqlite3_close(db);
        return;
    }
    Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    Exec(db, "CREATE TABLE frame(first INTEGER PRIMARY KEY, codes BLOB);"
             "CREATE TABLE block(first INTEGER PRIMARY KEY, maxima BLOB, minima BLOB);"
             "CREATE TABLE trigger(n INTEGER PRIMARY KEY, sample INTEGER);"
             "CREATE TABLE zero(n INTEGER PRIMARY KEY, sample INTEGER);");
    const int frames = in.u8() % 5;
    // Up to four frames. Starts may overlap or leave gaps, and a repeated start replaces the
    // earlier row, so fewer may remain.
    for (int f = 0; f < frames; ++f)
        Insert(db, "INSERT OR REPLACE INTO frame VALUES(?1, ?2)", {in.i64()}, {in.bytes(300)});
    const int blocks = in.u8() % 3;
    for (int b = 0; b < blocks; ++b)
        Insert(db, "INSERT OR REPLACE INTO block VALUES(?1, ?2, ?3)", {in.i64()},
               {in.bytes(40), in.bytes(40)});
    const int triggers = in.u8() % 6;
    for (int t = 0; t < triggers; ++t)
        Insert(db, "INSERT OR REPLACE INTO trigger VALUES(?1, ?2)", {in.i64(), in.i64()}, {});
    const int zeros = in.u8() % 4;
    for (int z = 0; z < zeros; ++z)
        Insert(db, "INSERT OR REPLACE INTO zero VALUES(?1, ?2)", {in.i64(), in.i64()}, {});
    sqlite3_close(db);
}

void WriteRaw(const std::string& path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

struct Points : Datavault::IDataReader::MinMaxDataPusher::MinMaxData,
                Datavault::IDataReader::InterpolateDataPusher::InterpolateData {
    void PushMinMax(const double&, const double&) override { ++n; }
    void PushValue(double) override { ++n; }
    size_t n = 0;
};

struct Calculation : record::IMXRCalculation {
    void SetSampleRate(double) override {}
    void ComputeRecord(const QwInfo&, std::span<const double* const> v, std::span<const double* const> i,
                       uint32_t n, QW_FRAME&) override
    {
        // Every handed array holds n values.
        double sum = 0;
        // Touches each value so that an array shorter than n shows up as a bad read. Elements
        // lacking either array are skipped; i is indexed by v's count and must be at least as
        // long.
        for (size_t j = 0; j < v.size(); ++j)
            for (uint32_t k = 0; k < n && v[j] && i[j]; ++k)
                sum += v[j][k] + i[j][k];
        // The volatile store keeps the compiler from dropping the sum and with it the reads.
        volatile double keep = sum;
        (void)keep;
    }
};

void ReadAll(Datavault::FileDataReader* r, Input& in)
{
    const int64_t b = r->GetBeginIndex();
    const int64_t e = r->GetEndIndex();
    uint16_t code = 0;
    uint8_t lo[2], hi[2];
    // First, last and middle sample, then the positions just outside both ends and an arbitrary
    // one.
    for (int64_t i : {b, e - 1, b + (e - b) / 2, e, b - 1, in.i64()})
        r->GetAt(i, &code);
    for (int k = 0; k < 4; ++k) {
        const int64_t x = b + in.i64(), y = b + in.i64();
        r->GetMinAndMaxValue(x, y, lo, hi);
        r->GetMinValue(b, e, lo);
        r->GetMaxValue(x, e, hi);
    }
    int64_t v = 0;
    // Starts one before the first entry and runs to one past the last; the limit of 8 keeps a file
    // with many entries quick.
    for (int k = -1; k <= r->GetTriggerDataCount() && k < 8; ++k)
        r->GetTriggerDataAt(k, &v);
    for (int k = -1; k <= r->GetZeroDataCount() && k < 8; ++k)
        r->GetZeroDataAt(k, &v);
    std::pair<int64_t, int64_t> at;
    r->FindTriggerIndexInRange(in.i64(), in.i64(), &at);
    // Small draws are multiples of 64 and leave the ends alone; only the 64-bit form shifts them,
    // by up to 63 either way. A draw of -1 gives b - 1, outside the channel.
    Datavault::DataFreshInfo info{b + in.i64() % 64, e - in.i64() % 64, nullptr};
    Points p;
    // Zero samples per point is among the values tried.
    r->GetMinMaxDataPusher()->SetSamplesPerPoint(in.u8() % 20);
    r->GetMinMaxDataPusher()->PushData(&info, &p);
    r->GetInterpolatePusher()->SetSamplesPerPoint(in.u8() % 20);
    r->GetInterpolatePusher()->PushData(&info, &p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        // Replaces the check sink once per process, so messages from malformed recordings do not
        // flood the output.
        basekit::SetCheckSink([](int, const std::string&) {});
        return true;
    }();
    (void)quiet;
    Input in(data, size);
    const std::string folder = Folder();
    const std::string meta = folder + "/MXR900.mxs";
    const uint8_t mode = in.u8();
    unlink(meta.c_str());
    if (mode == 0) {
        WriteRaw(meta, in.rest());
    } else {
        sqlite3* db = nullptr;
        if (sqlite3_open(meta.c_str(), &db) == SQLITE_OK) {
            Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
            Exec(db, "CREATE TABLE recording(first INTEGER, second INTEGER, rate INTEGER);"
                     "CREATE TABLE channel(idx INTEGER, file TEXT, coefficient REAL);");
            // Mode 1 allows a zero, negative or huge rate; other modes give multiples of 40000,
            // for example 25 gives 1000000.
            const int64_t rate = mode == 1 ? in.i64() : static_cast<int64_t>(in.u8()) * 40000;
            Insert(db, "INSERT INTO recording VALUES(?1, ?2, ?3)", {in.i64(), in.i64(), rate}, {});
            // Besides the files written below, the list has names that lead out of the folder and
            // one that is a directory. Channels may share a file.
            static const char* const names[] = {"c0.db", "c1.db", "../c0.db", "/etc/passwd",
                                                "",      "c2.db", "raw.db",   "."};
            const int channels = in.u8() % 5;
            for (int c = 0; c < channels; ++c) {
                sqlite3_stmt* s = nullptr;
                if (sqlite3_prepare_v2(db, "INSERT INTO channel VALUES(?1, ?2, ?3)", -1, &s, nullptr) ==
                    SQLITE_OK) {
                    // An odd byte gives an index from 0 to 13, mostly within the 0 to 11 that the
                    // element map below uses; an even one gives any number.
                    sqlite3_bind_int64(s, 1, in.u8() % 2 ? in.u8() % 14 : in.i64());
                    sqlite3_bind_text(s, 2, names[in.u8() % 8], -1, SQLITE_STATIC);
                    sqlite3_bind_double(s, 3, static_cast<double>(in.u8()) / 16);
                    sqlite3_step(s);
                }
                sqlite3_finalize(s);
            }
            sqlite3_close(db);
        }
        WriteChannel(folder + "/c0.db", in);
        WriteChannel(folder + "/c1.db", in);
        WriteChannel(folder + "/c2.db", in);
        // Comes after the channel files because it takes whatever they left undrawn.
        WriteRaw(folder + "/raw.db", in.rest());
    }

    // Widens char by char, which is enough because the folder and file names are ASCII.
    const std::wstring path(meta.begin(), meta.end());
    {
        basekit::ScopedRef<Datavault::HistoryDataSetUnionReader> u(
            new Datavault::HistoryDataSetUnionReader());
        if (u->Init(path)) {
            auto it = u->GetIterator();
            while (it->HasNext()) {
                Datavault::IDataSet* set = it->Next();
                basekit::ScopedRef<Datavault::IDataReader> r(set->CreateDataReader());
                // ReadAll needs the concrete reader type, so the cast relies on this union's sets
                // creating FileDataReader objects.
                ReadAll(static_cast<Datavault::FileDataReader*>(r.get()), in);
                // The cache is released while r still exists, so the reader's destruction
                // afterwards is exercised too.
                u->ReleaseCache();
            }
        }
    }
    // Only the address serves as a device; there is no IDevice behind it to call.
    static int token;
    QwInfo info = *QwInfo::Create(6, 1);
    record::MXRElementMap map{};
    for (uint8_t j = 0; j < 6; ++j)
        map.entries[j][0] = static_cast<uint8_t>(2 * j), map.entries[j][1] = static_cast<uint8_t>(2 * j + 1),
        map.entries[j][2] = 1;
    Calculation calc;
    IRecordSet* set = nullptr;
    if (record::CreateMXRRecordSet(reinterpret_cast<IDevice*>(&token), &set, &calc, path.c_str(), &info,
                                   map) == 0) {
        const uint32_t n = set->GetRecordCount();
        for (uint32_t k = 0; k < n && k < 4; ++k) {
            set->ReadCurrentFrame();
            set->MoveNext();
        }
        // The count is unsigned: without this test an empty set would ask for index 4294967295.
        if (n > 0) {
            set->SetCurrentIndex(n - 1);
            set->ReadCurrentFrame();
        }
        set->Release();
    }
    return 0;
}

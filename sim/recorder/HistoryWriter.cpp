/*
 * Generates a fixed 50 Hz test signal and stores it through SQLite as a folder with one index
 * database and one database per channel. WriteHistory opens the index, then adds each channel's
 * row and has WriteChannel fill that channel's file. WriteChannel computes the codes sample by
 * sample, stores them in frames, and derives block extremes and zero crossings from those same
 * codes, so the tables agree. Every database is filled inside one transaction begun by Db::Open,
 * which its writer must end with COMMIT. The index commits last, after all channels have
 * succeeded.
 */
#include "sim/recorder/HistoryWriter.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace sim::recorder {

namespace {

constexpr int kChannels = 12;
// A whole multiple of kBlock (65536 / 128 = 512), so no block straddles two frames; keep it so
// when changing either constant.
constexpr int kFrameCodes = 65536;
constexpr int kBlock = 128;
constexpr double kPi = 3.14159265358979323846;
constexpr double kHz = 50.0;
// Code to value: volts on the voltage channels (even), amperes on the current channels (odd).
constexpr double kVoltsPerCode = 0.01;
constexpr double kAmpsPerCode = 0.001;

// Owns one connection. SQLite refuses to close a connection with live statements, so whoever calls
// Prepare must finalize the result before the Db goes out of scope.
class Db {
public:
    ~Db() { sqlite3_close(m_db); }
    bool Open(const std::string& path, std::string& error)
    {
        // A file left by an earlier run would make the CREATE TABLE statements fail. A missing
        // file is no error, so the result is ignored.
        unlink(path.c_str());
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
            error = "cannot write " + path;
            return false;
        }
        // The transaction stays open on return, which spares a commit per insert. With the journal
        // off there is no rollback: after a failure the file has to be written anew.
        return Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", error);
    }
    bool Exec(const char* sql, std::string& error)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        error = sqlite3_errmsg(m_db);
        return false;
    }
    // Returns null when the SQL does not compile; callers test for that before the first bind.
    sqlite3_stmt* Prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        return s;
    }

private:
    sqlite3* m_db = nullptr;
};

// Runs an insert once and rewinds it, since SQLite rejects binds on a statement that has not been
// reset. Bound values survive the reset, so callers rebind each parameter for every row.
bool Step(sqlite3_stmt* s)
{
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return ok;
}

// Splits by shifting, so the low byte comes first whatever the host's byte order: 32768 (0x8000)
// becomes 00 80.
std::vector<uint8_t> Le16(const uint16_t* codes, size_t n)
{
    std::vector<uint8_t> out(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = static_cast<uint8_t>(codes[i] & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(codes[i] >> 8);
    }
    return out;
}

// Element e's voltage (311 V peak) or current (10 A peak, lagging 30 degrees, a little less per element).
uint16_t Code(int channel, int64_t sample, int rate)
{
    const int element = channel / 2;
    const double t = static_cast<double>(sample) / rate;
    double value = 0;
    if (channel % 2 == 0)
        value = 311.0 * std::sin(2 * kPi * kHz * t) / kVoltsPerCode;
    else
        value = (10.0 - element) * std::sin(2 * kPi * kHz * t - kPi / 6) / kAmpsPerCode;
    // Zero sits at mid-scale, 32768. The 311 V peak is 31100 codes, giving 1668 to 63868, so the
    // cast to 16 bits does not wrap; a larger amplitude or finer scale must keep that true.
    return static_cast<uint16_t>(std::lround(32768.0 + value));
}

bool WriteChannel(const std::string& path, int channel, int64_t samples, int rate, std::string& error)
{
    Db db;
    if (!db.Open(path, error) ||
        !db.Exec("CREATE TABLE frame(first INTEGER PRIMARY KEY, codes BLOB);"
                 "CREATE TABLE block(first INTEGER PRIMARY KEY, maxima BLOB, minima BLOB);"
                 "CREATE TABLE trigger(n INTEGER PRIMARY KEY, sample INTEGER);"
                 "CREATE TABLE zero(n INTEGER PRIMARY KEY, sample INTEGER);",
                 error))
        return false;
    sqlite3_stmt* frame = db.Prepare("INSERT INTO frame VALUES(?1, ?2)");
    sqlite3_stmt* block = db.Prepare("INSERT INTO block VALUES(?1, ?2, ?3)");
    sqlite3_stmt* trigger = db.Prepare("INSERT INTO trigger VALUES(?1, ?2)");
    sqlite3_stmt* zero = db.Prepare("INSERT INTO zero VALUES(?1, ?2)");
    bool ok = frame && block && trigger && zero;
    std::vector<uint16_t> codes;
    int64_t zeros = 0;
    // Carried across frames, so a crossing between the last code of one frame and the first of the
    // next is still found.
    uint16_t previous = Code(channel, 0, rate);
    // The last frame may be short: 100000 samples give a frame of 65536 codes and one of 34464.
    for (int64_t first = 0; ok && first < samples; first += kFrameCodes) {
        const int64_t n = std::min<int64_t>(kFrameCodes, samples - first);
        codes.resize(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) {
            const uint16_t c = Code(channel, first + i, rate);
            codes[static_cast<size_t>(i)] = c;
            // Sample 0 has no predecessor and never counts. At 50000 samples per second the
            // voltage starts at exactly 32768, and its first entry is sample 1000, one period
            // later.
            if (first + i > 0 && previous < 32768 && c >= 32768) {
                sqlite3_bind_int64(zero, 1, zeros++);
                sqlite3_bind_int64(zero, 2, first + i);
                ok = ok && Step(zero);
            }
            previous = c;
        }
        const auto blob = Le16(codes.data(), codes.size());
        sqlite3_bind_int64(frame, 1, first);
        // SQLITE_TRANSIENT makes SQLite copy the bytes; the binding outlives this pass of the
        // loop, the vector does not.
        sqlite3_bind_blob(frame, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        ok = ok && Step(frame);
        // The frame's blocks (frames start on a block boundary).
        std::vector<uint16_t> maxima, minima;
        for (int64_t b = 0; b < n; b += kBlock) {
            const auto from = codes.begin() + b;
            // The last block is cut at the frame's end: 34464 codes make 270 blocks, the last of
            // 32 codes.
            const auto to = codes.begin() + std::min<int64_t>(b + kBlock, n);
            maxima.push_back(*std::max_element(from, to));
            minima.push_back(*std::min_element(from, to));
        }
        const auto hi = Le16(maxima.data(), maxima.size());
        const auto lo = Le16(minima.data(), minima.size());
        // Keyed by block number, not by sample: the frame at sample 65536 gets the row 512.
        sqlite3_bind_int64(block, 1, first / kBlock);
        sqlite3_bind_blob(block, 2, hi.data(), static_cast<int>(hi.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(block, 3, lo.data(), static_cast<int>(lo.size()), SQLITE_TRANSIENT);
        ok = ok && Step(block);
    }
    for (int64_t s = 0, n = 0; ok && s < samples; s += rate, ++n) {
        sqlite3_bind_int64(trigger, 1, n);
        sqlite3_bind_int64(trigger, 2, s);
        ok = Step(trigger);
    }
    // Runs on success and failure alike, before any return; finalizing a null statement does
    // nothing.
    for (sqlite3_stmt* s : {frame, block, trigger, zero})
        sqlite3_finalize(s);
    if (!ok) {
        error = "cannot write the data of " + path;
        return false;
    }
    return db.Exec("COMMIT", error);
}

} // namespace

bool WriteHistory(const HistoryOptions& options, std::string& error)
{
    if (options.folder.empty() || options.seconds < 1 || options.rate < 1) {
        error = "a history needs a folder, a positive duration and a positive rate";
        return false;
    }
    // The result is ignored because the folder may already exist; an unusable one shows up when
    // the first database fails to open.
    mkdir(options.folder.c_str(), 0755);
    // Widened before multiplying, since a day at 50000 samples per second already exceeds 32 bits.
    const int64_t samples = int64_t{options.seconds} * options.rate;
    // The start as the recorder keeps times: microseconds since 1601-01-01 UTC.
    const int64_t unixMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    const int64_t start = unixMicros + int64_t{11644473600} * 1000000;
    Db meta;
    if (!meta.Open(options.folder + "/MXR900.mxs", error) ||
        !meta.Exec("CREATE TABLE recording(first INTEGER, second INTEGER, rate INTEGER);"
                   "CREATE TABLE channel(idx INTEGER, file TEXT, coefficient REAL);",
                   error))
        return false;
    sqlite3_stmt* rec = meta.Prepare("INSERT INTO recording VALUES(?1, ?2, ?3)");
    sqlite3_stmt* ch = meta.Prepare("INSERT INTO channel VALUES(?1, ?2, ?3)");
    bool ok = rec && ch;
    if (ok) {
        sqlite3_bind_int64(rec, 1, start);
        sqlite3_bind_int64(rec, 2, samples);
        sqlite3_bind_int64(rec, 3, options.rate);
        ok = Step(rec);
    }
    for (int c = 0; ok && c < kChannels; ++c) {
        // Files count from 1 while the stored index counts from 0: index 0 is CH1.db, index 11 is
        // CH12.db.
        const std::string file = "CH" + std::to_string(c + 1) + ".db";
        sqlite3_bind_int64(ch, 1, c);
        sqlite3_bind_text(ch, 2, file.c_str(), -1, SQLITE_TRANSIENT);
        // The factor that undoes Code: (63868 - 32768) * 0.01 is 311 V.
        sqlite3_bind_double(ch, 3, c % 2 == 0 ? kVoltsPerCode : kAmpsPerCode);
        ok = Step(ch) && WriteChannel(options.folder + "/" + file, c, samples, options.rate, error);
    }
    sqlite3_finalize(rec);
    sqlite3_finalize(ch);
    if (!ok) {
        // WriteChannel leaves its own message; only a failed statement on the index arrives here
        // without one.
        if (error.empty())
            error = "cannot write " + options.folder + "/MXR900.mxs";
        return false;
    }
    return meta.Exec("COMMIT", error);
}

} // namespace sim::recorder

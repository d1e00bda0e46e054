#pragma once

// CSV storage of the power-meter readings of a store run. The acquisition thread pushes every reading; it
// only appends to memory and never waits. Full batches go to writer threads, one after the other, so one
// file never has two writers and the lines keep the order of the readings. A run's folder is made fresh
// (a name already taken gets a number), so no run ever writes into the files of another.

#include "base/SmartPtr.h"
#include "views/PMValuelist/StoreSettings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pmview {

struct StoreTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    static StoreTime Now();
};

struct StoreEntry {
    StoreTime time;
    Utility::SmartPtr<qw40::MeasureData> reading;
};

// The column names of the settings' header line (without "Date" and "Time").
std::vector<std::string> BuildHeader(const StoreSettings& settings);
// One number per header column, in column order.
std::vector<double> CollectValues(const StoreSettings& settings, const qw40::MeasureData& reading);
// The text of one of the instrument's reserved values ("NAN", "INF", "------", "---OL-", "---OF-",
// "ERROR"); null for any other value.
const char* ReservedValueText(double value);
// The number text of the files and the list: the reserved value's text, otherwise "%0.5lf".
std::string FormatValue(double value);
// Each field followed by ",".
std::string JoinCsvFields(const std::vector<std::string>& fields);
// "YYYY/MM/DD,hh:mm:ss:mmm," and every number followed by ","; no line feed.
std::string FormatStoreLine(const StoreTime& time, const std::vector<double>& values);
// "%04d:%02d:%02d" of hours, minutes and seconds.
std::string FormatSeconds(long long seconds);
// The device's display name as one path component: every character a file name cannot hold or that
// could lead elsewhere ("/", "\", ":", "*", "?", quotes, "<", ">", "|", control characters) becomes "-",
// and leading dots and spaces and trailing dots and spaces are dropped; "PM" when nothing is left.
std::string SafeFolderComponent(const std::string& name);
// "<name>_CSV_DATA_YYYYMMDDhhmmss".
std::string RunFolderName(const std::string& deviceName, const StoreTime& time);

// How many full batches may wait for a run's writer while it writes another. A reading that finds them all
// waiting is dropped and counted: the acquisition thread never waits for the disk.
inline constexpr int kMaxBatchesInFlight = 2;

// What the store manager reports to its owner, from the writer threads. The counts are those of the run
// the report comes from: a writer that finishes after the next run began reports its own run's.
struct StoreReport {
    enum Kind { kWritten, kFailed, kFinished } kind = kWritten;
    std::string text;     // the failure in words
    uint64_t written = 0; // lines written in the run so far
    uint64_t dropped = 0; // readings dropped in the run so far
    uint64_t run = 0;     // the run's number (StoreManager::RunNumber)
};

class StoreManager {
public:
    using Listener = std::function<void(const StoreReport&)>;

    // deviceName is UTF-8; listener runs on the writer threads, and on the thread of a Push or Stop that
    // could not start a writer (it must only hand the report on).
    StoreManager(std::string deviceName, Listener listener);
    ~StoreManager();
    StoreManager(const StoreManager&) = delete;
    StoreManager& operator=(const StoreManager&) = delete;

    // The device's display name (UTF-8) that names the next run's folder.
    void SetDeviceName(const std::string& name);
    // Arms the manager for a run with a copy of settings; false when already armed.
    bool Start(const StoreSettings& settings);
    // Acquisition thread.
    void Push(const Utility::SmartPtr<qw40::MeasureData>& reading);
    // Ends the run: what is pending goes to a last writer; then waits up to waitMs for every writer of the
    // run. True when all is written; false when the time passed (the writers go on and report kFinished).
    bool Stop(int waitMs = 3000);

    bool Armed() const { return m_armed.load(); }
    // The number of the run the last Start armed, from 1 (0 before the first).
    uint64_t RunNumber() const;
    // The counts of that run; a writer of an earlier run still finishing adds only to its own.
    uint64_t Dropped() const;
    uint64_t Written() const;
    // The run's folder, once its first writer has made it ("" before).
    std::string RunFolder() const;
    // Full batches of the current run that its writer has not taken up yet (at most kMaxBatchesInFlight).
    int QueuedBatches() const;

    // Starts a thread that runs body, as std::thread does; throws when no thread can be made.
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
    // Test hook: how the writer threads are started (std::thread unless a test stands in for the system's
    // refusal).
    void SetThreadStarter(ThreadStarter start);

private:
    struct Batch;
    struct Counts;
    struct Run;
    // Under m_lock; both return the failure to report once the lock is let go ("" when none).
    std::string Accept(const Utility::SmartPtr<qw40::MeasureData>& reading);
    std::string Launch();
    void WriterMain(std::shared_ptr<Run> run);
    void WriteBatch(Run& run, Batch& batch);
    bool Report(StoreReport::Kind kind, const std::string& text, const Counts& counts);

    std::string m_deviceName;
    Listener m_listener;
    ThreadStarter m_startThread;

    mutable std::mutex m_lock; // the fields below up to m_run
    StoreSettings m_settings;
    std::vector<StoreEntry> m_active;
    int m_batchSize = 1000;
    int m_triggerState = 0;
    int m_splitCounter = 0;
    std::shared_ptr<Run> m_run;
    std::shared_ptr<Counts> m_counts; // the current run's, replaced by Start
    std::atomic<bool> m_armed{false};
    struct Writer {
        std::shared_ptr<Run> run;
        std::thread thread;
    };
    std::vector<Writer> m_writers;
};

} // namespace pmview

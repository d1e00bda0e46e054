#pragma once

// The online store: every complete online frame handed to it while a store run goes becomes one dated
// comma-separated line in a file of the run's own folder. The user-interface thread stamps and queues the
// frames into two alternating queues; each full queue is written by a writer thread of its own, which
// owns the queue until it signals the queue free again.
//
// Nothing is lost without a report: a run folder that cannot be made, a file that cannot be opened or
// written and frames that arrive while both queues are being written are counted as dropped and reported
// (the reporter, the log). No run ever writes into an earlier run's folder or file.

#include "app/shell/online/COnLineSaveCfgDlg.h"
#include "app/shell/online/OnLineFrame.h"
#include "base/ManualResetEvent.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace online {

// The local time a frame was handed to the store (the fields of a SYSTEMTIME).
struct StoreTime {
    std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0,
                  millisecond = 0;
};
StoreTime LocalStoreTime();

// A store record: 624 bytes, the time followed by a copy of the frame.
struct StoreRecord {
    StoreTime time;
    OnLineFrame frame;
};
static_assert(sizeof(StoreRecord) == 624, "a store record is a time stamp and a frame");

// The header line and a data line of the store file, without the line feed (8-bit, GBK for η and ∑).
std::string HeaderLine(const StoreSettings& settings);
std::string DataLine(const StoreRecord& record, const StoreSettings& settings);

// Where store problems go: called on any thread (the writers' too) with a text for the user; it must only
// queue (post to the user-interface thread), never touch a window.
using StoreReporter = std::function<void(const std::wstring&)>;

class COnLineStoreThread;

class COnLineStoreManager {
public:
    explicit COnLineStoreManager(const StoreSettings* settings);
    // Joins both writers.
    ~COnLineStoreManager();
    COnLineStoreManager(const COnLineStoreManager&) = delete;
    COnLineStoreManager& operator=(const COnLineStoreManager&) = delete;

    // Begins a store run; 0 when one already runs or there are no settings, else 1.
    int Start();
    // Queues the frame; 1 when queued, 0 when not storing (mode "show only" included) or dropped.
    int AddFrame(const OnLineFrame& frame);
    // Ends the run and writes what is pending (waits for the active queue's writer).
    void Stop();
    // Waits until no writer owns a queue (tests and the end of a run).
    void WaitWriters();

    void SetReporter(StoreReporter reporter);
    // Frames that were handed to the store and will never reach a file.
    std::uint64_t Dropped() const { return m_dropped->load(); }
    // The folder of the current (or last) run; empty before its first flush.
    std::string RunFolder() const;
    bool Storing() const;

    // For tests: the clock of the time stamps, and a hook every writer calls before it writes.
    void SetClock(std::function<StoreTime()> clock);
    void SetWriterHook(std::function<void()> hook);
    // Starts a thread that runs body, as std::thread does; throws when no thread can be made.
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
    // For tests: how the writer threads are started (std::thread unless a test stands in for the system's
    // refusal).
    void SetThreadStarter(ThreadStarter start);

private:
    void Flush(int count);
    void Report(const std::wstring& text);
    bool MakeRunFolder();

    const StoreSettings* m_settings;
    mutable std::recursive_mutex m_lock;
    int m_pending = 0;
    std::deque<StoreRecord> m_queues[2];
    Utility::ManualResetEvent m_free[2];
    std::shared_ptr<COnLineStoreThread> m_writers[2];
    std::shared_ptr<COnLineStoreThread> m_lastWriter;
    bool m_storing = false;
    bool m_newRun = true;
    std::string m_runFolder;
    int m_fileNumber = 0;
    int m_active = 0;
    int m_perFlush = 1000;
    std::shared_ptr<std::atomic<std::uint64_t>> m_dropped;
    std::shared_ptr<StoreReporter> m_reporter;
    std::function<StoreTime()> m_clock;
    std::function<void()> m_writerHook;
    ThreadStarter m_startThread;
};

} // namespace online

/*
 * Turns power-meter readings into CSV files on a writer thread of their own, so that the acquiring
 * thread does not wait for the disk. Push hands a reading to Accept, which applies the store mode
 * and trigger lists and gathers entries in m_active; Launch moves a full or closed batch into the
 * queue of the current Run, and WriterMain takes batches from there for WriteBatch to append to a
 * file. Start must arm the manager first, and Stop queues the remainder and tells the writer to
 * end once its queue is empty. m_lock guards the manager and Run::lock guards one run; where both
 * are needed, m_lock is taken first.
 */
#include "views/PMValuelist/StoreManager.h"

#include "app/scpi/PmMeasureData.h"
#include "base/ProgramFolder.h"
#include "base/bytes/Fd.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pmview {

// Seconds and milliseconds come from the same clock reading, so the two parts of a stamp always
// belong together. The result is local time, which can repeat or jump when the clocks change.
StoreTime StoreTime::Now()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    StoreTime st;
    // tm counts years from 1900 and months from 0, hence the two offsets.
    st.year = tm.tm_year + 1900;
    st.month = tm.tm_mon + 1;
    st.day = tm.tm_mday;
    st.hour = tm.tm_hour;
    st.minute = tm.tm_min;
    st.second = tm.tm_sec;
    st.millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return st;
}

namespace {

// The position in this table is the item number: StoreSettings::items, IsOrderItem and ItemValue
// all index by it, so an entry cannot move without changing those too.
const char* const kCsvColumnNames[kItemCount] = {
    "U",        "I",        "P",        "S",        "Q",        "PF",       "Angle", "Ufreq",     "Ifreq",
    "Upeak(+)", "Upeak(-)", "Ipeak(+)", "Ipeak(-)", "Ppeak(+)", "Ppeak(-)", "Math",  "IntegTime", "Wh",
    "Wh(+)",    "Wh(-)",    "Ah",       "Ah(+)",    "Ah(-)",    "Uk",       "Ik",    "Pk",        "PFk(1)",
    "Udegreek", "Idegreek", "Uhdfk",    "Ihdfk",    "Phdfk",    "Uthd",     "Ithd"};

// Order items give one column per harmonic order. Item 26, PFk(1), lies between the two ranges but
// is left out, because it has a value for the first order alone.
bool IsOrderItem(int i)
{
    return (i >= 23 && i <= 25) || (i >= 27 && i <= 31);
}

// The value of item i (not an order item, or an order item at order k) of element e.
double ItemValue(const qw40::MeasureData& m, int i, size_t e, int k)
{
    static constexpr double kMissing = 9.89e37; // "------": the reading holds no such value
    if (i <= 15) {
        if (e >= m.normal.size())
            return kMissing;
        // The reading holds these two peaks in the opposite order to the columns: item 11,
        // Ipeak(+), is taken from slot 12 and item 12, Ipeak(-), from slot 11.
        int index = i == 11 ? 12 : i == 12 ? 11 : i;
        return m.normal[e][index];
    }
    if (i <= 22) {
        if (e >= m.integ.size())
            return kMissing;
        // Items 16 to 22 map to slots 0 to 6, so Wh, item 17, is slot 1.
        return m.integ[e][i - 16];
    }
    if (e >= m.harmonics.size())
        return kMissing;
    const auto& h = m.harmonics[e];
    if (i == 32)
        return h.thdU;
    if (i == 33)
        return h.thdI;
    if (i == 26)
        return h.table[0][3];
    // Maps an item to its column in the harmonic table, whose rows are orders counted from 1. Item
    // 27 at order 3, for example, reads table[2][5].
    static constexpr int kColumn[9] = {0, 1, 2, 0, 5, 6, 7, 8, 9}; // items 23..31 (26 unused here)
    if (k < 1 || k > 50)
        return kMissing;
    return h.table[k - 1][kColumn[i - 23]];
}

// The single place that decides which columns exist and in what order. BuildHeader and
// CollectValues both walk it with the same settings, so names and values line up; a column rule
// added outside it would shift the values against the header.
template <class Emit> void ForEachColumn(const StoreSettings& s, Emit emit)
{
    static const char* const kElementTags[4] = {"<E-1>", "<E-2>", "<E-3>", "<E-\xA6\xB2>"};
    // Orders are clamped to the 50 that ItemValue accepts: a range of 0 to 60 becomes 1 to 50. If
    // begin is above end, the loops over k do not run and order items give no columns.
    const int begin = std::max(1, s.harmOrderBegin), end = std::min(50, s.harmOrderEnd);
    // Model 1 uses the first channel alone, and its column names carry no element tag.
    if (s.model == 1) {
        if (!s.channels[0])
            return;
        for (int i = 0; i < kItemCount; ++i) {
            if (!s.items[i])
                continue;
            if (IsOrderItem(i)) {
                for (int k = begin; k <= end; ++k)
                    emit(std::string(kCsvColumnNames[i]) + "<K-" + std::to_string(k) + ">", i, 0, k);
            } else {
                emit(kCsvColumnNames[i], i, 0, 0);
            }
        }
        return;
    }
    const bool any = s.channels[0] || s.channels[1] || s.channels[2] || s.channels[3];
    for (int i = 0; i < kItemCount; ++i) {
        if (!s.items[i])
            continue;
        // Math and IntegTime are written once per line, not once per element. They are read from
        // element 0 even when only another channel is ticked.
        if (i == 15 || i == 16) {
            if (any)
                emit(kCsvColumnNames[i], i, 0, 0);
            continue;
        }
        for (int e = 0; e < 4; ++e) {
            // The fourth element has no harmonic columns, so items from 23 on are skipped for it.
            if (!s.channels[e] || (e == 3 && i >= 23))
                continue;
            const std::string name = std::string(kCsvColumnNames[i]) + kElementTags[e];
            if (IsOrderItem(i)) {
                // With item 23, the first element and orders 1 to 2, this gives Uk<E-1><K-1> and
                // then Uk<E-1><K-2>.
                for (int k = begin; k <= end; ++k)
                    emit(name + "<K-" + std::to_string(k) + ">", i, e, k);
            } else {
                emit(name, i, e, 0);
            }
        }
    }
}

} // namespace

std::vector<std::string> BuildHeader(const StoreSettings& settings)
{
    std::vector<std::string> names;
    ForEachColumn(settings, [&](const std::string& name, int, int, int) { names.push_back(name); });
    return names;
}

std::vector<double> CollectValues(const StoreSettings& settings, const qw40::MeasureData& reading)
{
    std::vector<double> values;
    ForEachColumn(settings, [&](const std::string&, int i, int e, int k) {
        // A value the reading lacks still takes its place as the missing code, so each line has as
        // many fields as the header.
        values.push_back(ItemValue(reading, i, static_cast<size_t>(e), k));
    });
    return values;
}

// Translates the codes that stand in for a number into their text, and returns null for an
// ordinary value. Neighbouring doubles of this size are about 2e22 apart, so the tolerance amounts
// to an exact match.
const char* ReservedValueText(double value)
{
    static constexpr struct {
        double code;
        const char* text;
    } kCodes[] = {{9.91e37, "NAN"},    {9.9e37, "INF"},     {9.89e37, "------"},
                  {9.88e37, "---OL-"}, {9.87e37, "---OF-"}, {9.86e37, "ERROR"}};
    for (const auto& c : kCodes)
        if (std::fabs(value - c.code) < 1e-7)
            return c.text;
    return nullptr;
}

std::string FormatValue(double value)
{
    if (const char* reserved = ReservedValueText(value))
        return reserved;
    // The largest double prints 309 digits before the point; with sign, point, five decimals and
    // terminator that is 317 characters, which fits.
    char text[400];
    std::snprintf(text, sizeof text, "%0.5lf", value);
    return text;
}

// Puts a comma after the last field too, as FormatStoreLine does, so header and data lines have
// the same shape. Fields are not quoted, so a name must not contain a comma.
std::string JoinCsvFields(const std::vector<std::string>& fields)
{
    std::string line;
    for (const auto& f : fields)
        line += f + ",";
    return line;
}

std::string FormatStoreLine(const StoreTime& t, const std::vector<double>& values)
{
    char head[64];
    // Date and time are two fields, matching the Date and Time that WriteBatch puts before the
    // item names. A stamp looks like 2024/03/05,14:07:09:042, with the milliseconds after a colon.
    std::snprintf(head, sizeof head, "%04d/%02d/%02d,%02d:%02d:%02d:%03d,", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond);
    std::string line = head;
    for (double v : values) {
        line += FormatValue(v);
        line += ',';
    }
    return line;
}

// Negative input counts as zero, and hours may grow past four digits. For 3725 seconds h is 1, the
// minutes are 62 - 60 = 2 and the seconds 5, giving 0001:02:05.
std::string FormatSeconds(long long s)
{
    if (s < 0)
        s = 0;
    const long long h = s / 3600;
    char text[48];
    std::snprintf(text, sizeof text, "%04lld:%02lld:%02lld", h, s / 60 - h * 60, s % 60);
    return text;
}

// Makes a device name usable as one folder level: separators, wildcards and control characters
// become '-', then dots and spaces are trimmed from both ends, so " a/b. " becomes "a-b" and ".."
// cannot come through as a path step. Bytes above 0x7F are kept, which leaves UTF-8 names whole.
std::string SafeFolderComponent(const std::string& name)
{
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c))
            out += '-';
        else
            out += static_cast<char>(c);
    }
    // With only dots and spaces, or nothing at all, there is no name left, so a fixed one is used.
    const auto first = out.find_first_not_of(". ");
    if (first == std::string::npos)
        return "PM";
    out.erase(0, first);
    out.erase(out.find_last_not_of(". ") + 1);
    return out;
}

// The stamp goes down to the second, so two runs can ask for the same name; WriteBatch settles
// that with a suffix.
std::string RunFolderName(const std::string& deviceName, const StoreTime& t)
{
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return SafeFolderComponent(deviceName) + "_CSV_DATA_" + stamp;
}

// One batch for the writer: its entries and the file they go to.
struct StoreManager::Batch {
    // Each entry shares its reading with whoever else holds it, so the batch must be dropped for
    // the memory to be released.
    std::vector<StoreEntry> entries;
    std::string file; // name inside the run folder
};

// The counts of one run. The manager and the run's writer share them, and Start makes new ones, so a writer
// that finishes after the next run began neither adds to that run's counts nor loses its own.
struct StoreManager::Counts {
    uint64_t run = 0;
    std::atomic<uint64_t> written{0};
    std::atomic<uint64_t> dropped{0};
};

// The state of one run shared by the manager and the run's writer thread.
struct StoreManager::Run {
    // Settings, counts and folderName are filled in before the writer thread starts and the
    // pointers and texts stay unchanged after that, which is why they are read without the lock.
    StoreSettings settings;
    std::shared_ptr<Counts> counts;
    std::string folderName; // chosen when the first batch is handed over
    std::mutex lock;        // the fields below
    std::condition_variable changed;
    std::deque<Batch> queue;
    bool closing = false;
    bool finished = false;
    std::string folder; // made by the writer
    std::thread::id writer;
};

// Counts exist from the beginning, so the count getters work before the first Start and report run
// 0.
StoreManager::StoreManager(std::string deviceName, Listener listener)
    : m_deviceName(std::move(deviceName)), m_listener(std::move(listener)),
      m_startThread([](std::function<void()> body) { return std::thread(std::move(body)); }),
      m_counts(std::make_shared<Counts>())
{
}

// Launch calls the starter with m_lock held. The body runs until the run is closed, so a starter
// must return a thread that runs it and must not run it in place.
void StoreManager::SetThreadStarter(ThreadStarter start)
{
    std::scoped_lock lock(m_lock);
    m_startThread = std::move(start);
}

StoreManager::~StoreManager()
{
    // No wait is needed here because the joins below do the waiting. The writers use this object
    // and its listener until they end, so whatever the listener refers to must outlive the
    // destructor.
    Stop(0);
    // Every queued reading is written before the view goes: the writers end on their own.
    for (auto& w : m_writers)
        if (w.thread.joinable())
            w.thread.join();
}

void StoreManager::SetDeviceName(const std::string& name)
{
    std::scoped_lock lock(m_lock);
    m_deviceName = name;
}

// Arms a new run and returns false if one is already armed. No folder or thread is made yet; that
// happens when the first batch is launched, so a run that stores nothing leaves nothing on disk.
bool StoreManager::Start(const StoreSettings& settings)
{
    std::scoped_lock lock(m_lock);
    if (m_armed)
        return false;
    // The writers of earlier runs that have ended are reaped here; a writer still busy goes on.
    for (auto it = m_writers.begin(); it != m_writers.end();) {
        bool done = false;
        {
            std::scoped_lock runLock(it->run->lock);
            done = it->run->finished;
        }
        if (done) {
            // finished is the last state the writer sets, so this join waits only for the thread
            // to return.
            it->thread.join();
            it = m_writers.erase(it);
        } else {
            ++it;
        }
    }
    m_settings = settings;
    m_active.clear();
    m_batchSize = settings.splitStore ? settings.singleStoreCounts : 1000;
    if (m_batchSize < 1)
        m_batchSize = 1000;
    m_triggerState = 0;
    m_splitCounter = 0;
    m_run.reset();
    // Fresh counts replace the old object instead of being zeroed, as a writer of an earlier run
    // may still be adding to its own.
    auto counts = std::make_shared<Counts>();
    counts->run = m_counts->run + 1;
    m_counts = std::move(counts);
    m_armed = true;
    return true;
}

// Null readings are ignored. A failure is reported after m_lock is released, so that the listener
// can call methods that take it; the counts are picked up under the lock because Start may replace
// them.
void StoreManager::Push(const Utility::SmartPtr<qw40::MeasureData>& reading)
{
    if (!reading)
        return;
    std::string failure;
    std::shared_ptr<Counts> counts;
    {
        std::scoped_lock lock(m_lock);
        failure = Accept(reading);
        counts = m_counts;
    }
    if (!failure.empty())
        Report(StoreReport::kFailed, failure, *counts);
}

// Called with m_lock held. Returns an error text if a writer could not be started and an empty
// string otherwise, including when the reading is not stored.
std::string StoreManager::Accept(const Utility::SmartPtr<qw40::MeasureData>& reading)
{
    if (!m_armed || m_settings.storeMode == kDisplayOnly)
        return {};
    const StoreTime t = StoreTime::Now();
    bool closes = false;
    if (m_settings.storeMode == kTrigger) {
        const auto& s = m_settings;
        // State 0 waits for the start list and state 1 is recording. All start conditions must
        // hold on the same reading, and an empty start list never starts.
        if (m_triggerState == 0) {
            bool start = !s.startList.empty();
            for (const auto& c : s.startList)
                start = start && EvaluateTrigerCondition(*reading, c);
            if (!start)
                return {};
            m_triggerState = 1;
        }
        // The end list is tested on the starting reading as well. If it is empty, end stays true,
        // so each reading that meets the start list forms a batch of its own.
        bool end = true;
        for (const auto& c : s.endList)
            end = end && EvaluateTrigerCondition(*reading, c);
        if (end) {
            m_triggerState = 0;
            closes = true; // this reading closes the batch
        }
        m_batchSize = s.splitStore ? s.singleStoreCounts : 1000;
    }
    if (m_run) {
        std::scoped_lock runLock(m_run->lock);
        if (static_cast<int>(m_run->queue.size()) >= kMaxBatchesInFlight) {
            // The disk is behind: the acquisition thread does not wait, and the reading is counted as lost.
            ++m_counts->dropped;
            // The trigger state has already gone back to 0 even though the closing reading was
            // lost. There is something to launch only if earlier readings are waiting.
            closes = closes && !m_active.empty();
            if (!closes)
                return {};
        } else {
            m_active.push_back(StoreEntry{t, reading});
        }
    } else {
        m_active.push_back(StoreEntry{t, reading});
    }
    if (closes || static_cast<int>(m_active.size()) >= m_batchSize)
        return Launch();
    return {};
}

// Called with m_lock held. Hands m_active to the run's writer, creating the run and its thread on
// the first batch, and returns an error text if the thread cannot be started.
std::string StoreManager::Launch()
{
    if (m_active.empty())
        return {};
    Batch batch;
    batch.entries = std::move(m_active);
    // A moved-from vector has unspecified contents, so it is cleared before being filled again.
    m_active.clear();
    // When splitting, each batch gets its own numbered file: with 250 readings a file, readings
    // 251 to 500 go to PM_CSV_Data_1.csv. Otherwise all batches of the run are appended to one
    // file.
    batch.file = m_settings.splitStore ? "PM_CSV_Data_" + std::to_string(m_splitCounter++) + ".csv"
                                       : "PM_CSV_Data.csv";
    if (!m_run) {
        auto run = std::make_shared<Run>();
        run->settings = m_settings;
        run->counts = m_counts;
        run->folderName = RunFolderName(m_deviceName, StoreTime::Now());
        // Queued before the thread exists, so no lock or wake-up is needed: the writer's first
        // check finds the batch.
        run->queue.push_back(std::move(batch));
        // The slot is made first, so a started thread has an owner at once. If adding it failed
        // with the thread already running, destroying the joinable std::thread would end the
        // program.
        m_writers.push_back(Writer{run, {}});
        try {
            // The lambda holds its own reference to the run, which keeps it alive after Stop has
            // let go of m_run.
            m_writers.back().thread = m_startThread([this, run] { WriterMain(run); });
        } catch (const std::exception& e) {
            // No thread to be had (threads or memory used up): this batch is lost like one whose folder
            // cannot be made, and the run stays without a writer, so that its next batch tries again.
            // That batch then opens the run's folder with the first file number.
            m_writers.pop_back();
            m_counts->dropped += run->queue.front().entries.size();
            if (m_settings.splitStore)
                --m_splitCounter;
            return std::string("无法启动存储写入线程: ") + e.what();
        }
        m_run = std::move(run);
        return {};
    }
    {
        std::scoped_lock runLock(m_run->lock);
        m_run->queue.push_back(std::move(batch));
    }
    m_run->changed.notify_all();
    return {};
}

// Ends the run and waits up to waitMs for its writer; false means the writer is still busy and
// goes on by itself. A further call finds no current run and returns true without waiting.
bool StoreManager::Stop(int waitMs)
{
    std::shared_ptr<Run> run;
    std::string failure;
    std::shared_ptr<Counts> counts;
    {
        std::scoped_lock lock(m_lock);
        const bool wasArmed = m_armed.exchange(false);
        // A partly filled batch is stored too. For a run shorter than one batch, this is where its
        // folder name is chosen and its writer started.
        if (wasArmed && m_settings.storeMode != kDisplayOnly)
            failure = Launch();
        counts = m_counts;
        m_active.clear();
        run = m_run;
        m_run.reset();
        if (run) {
            std::scoped_lock runLock(run->lock);
            // Set under the run's lock, so the writer cannot miss it between testing its condition
            // and going to sleep.
            run->closing = true;
        }
    }
    if (!failure.empty())
        Report(StoreReport::kFailed, failure, *counts);
    if (!run)
        return true;
    run->changed.notify_all();
    std::unique_lock runLock(run->lock);
    // A wait of zero or less just tests finished once. As it is set after the final report, true
    // also means the listener call for kFinished is over.
    return run->changed.wait_for(runLock, std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs),
                                 [&] { return run->finished; });
}

// Empty until the writer has made the folder for the first batch, and empty again after Stop.
std::string StoreManager::RunFolder() const
{
    std::scoped_lock lock(m_lock);
    if (!m_run)
        return {};
    std::scoped_lock runLock(m_run->lock);
    return m_run->folder;
}

// Does not include the batch being written, as the writer takes it off the queue first.
int StoreManager::QueuedBatches() const
{
    std::scoped_lock lock(m_lock);
    if (!m_run)
        return 0;
    std::scoped_lock runLock(m_run->lock);
    return static_cast<int>(m_run->queue.size());
}

uint64_t StoreManager::RunNumber() const
{
    std::scoped_lock lock(m_lock);
    return m_counts->run;
}

// Counts readings refused because the queue was full as well as those lost with a failed batch.
// The figure stays readable after Stop, until the next Start.
uint64_t StoreManager::Dropped() const
{
    std::scoped_lock lock(m_lock);
    return m_counts->dropped.load();
}

uint64_t StoreManager::Written() const
{
    std::scoped_lock lock(m_lock);
    return m_counts->written.load();
}

// Runs on the pushing, stopping or writer thread, so the listener must cope with all of them. The
// counts are passed in, so a late writer reports its own run's number and not the current one.
bool StoreManager::Report(StoreReport::Kind kind, const std::string& text, const Counts& counts)
{
    if (!m_listener)
        return false;
    StoreReport r;
    r.kind = kind;
    r.text = text;
    r.written = counts.written.load();
    r.dropped = counts.dropped.load();
    r.run = counts.run;
    try {
        m_listener(r);
    } catch (...) {
        return false;
    }
    return true;
}

void StoreManager::WriterMain(std::shared_ptr<Run> run)
{
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(run->lock);
            run->changed.wait(lock, [&] { return !run->queue.empty() || run->closing; });
            // The wait returns with an empty queue only when the run is closing, so leaving here
            // means that all queued batches have been handled.
            if (run->queue.empty())
                break;
            batch = std::move(run->queue.front());
            run->queue.pop_front();
        }
        // Runs without the run's lock, so Push can go on queueing during a slow write.
        WriteBatch(*run, batch);
    }
    Report(StoreReport::kFinished, {}, *run->counts);
    {
        std::scoped_lock lock(run->lock);
        run->finished = true;
    }
    run->changed.notify_all();
}

namespace {

std::string ErrorText(int error)
{
    char buffer[256];
    // The GNU form of strerror_r returns the text's address, which need not be buffer, so the
    // return value has to be used.
    return strerror_r(error, buffer, sizeof buffer);
}

// Makes every missing level of path; false with errno set when a level cannot be made.
bool MakeFolders(const std::string& path)
{
    // Stops at each '/' and at the end: "/a/b" is checked as "/a" and then "/a/b". Starting at 1
    // skips the root.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const std::string level = path.substr(0, i);
        struct stat st {};
        if (::stat(level.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            continue;
        }
        // EEXIST is accepted because something else may have made the level since the stat.
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Writes all of text at the end of fd; on failure cuts the file back to the end of the last whole line
// written, so that the file never ends in a broken line. Returns the lines written.
size_t WriteLines(int fd, const std::string& text, const std::vector<size_t>& lineEnds, off_t start,
                  int& error)
{
    size_t done = 0;
    error = 0;
    while (done < text.size()) {
        // write may take only part of the text, so the loop continues from what has been written
        // so far.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // lineEnds holds the offset just past each line feed. With ends 10, 25 and 40 and 30 bytes
    // written, two lines are whole and the file is cut to start + 25.
    size_t lines = 0;
    while (lines < lineEnds.size() && lineEnds[lines] <= done)
        ++lines;
    if (error) {
        const size_t keep = lines ? lineEnds[lines - 1] : 0;
        if (::ftruncate(fd, start + static_cast<off_t>(keep)) != 0) {
            // Nothing more can be done; the reader stops at the last line feed.
        }
    }
    return lines;
}

} // namespace

void StoreManager::WriteBatch(Run& run, Batch& batch)
{
    const auto& s = run.settings;
    // Taken now because entries is emptied before the losses are worked out.
    const size_t count = batch.entries.size();
    Counts& counts = *run.counts;
    auto lose = [&](const std::string& why) {
        counts.dropped += count;
        batch.entries.clear();
        Report(StoreReport::kFailed, why, counts);
    };
    // Done for the first batch of a run. If it fails, folder stays empty and the next batch tries
    // again. This thread alone sets folder, so it reads it without the lock, while the assignment
    // is locked for RunFolder.
    if (run.folder.empty()) {
        // A name already taken (a run in the same second, or any earlier folder) gets "_2", "_3", ...
        std::string base = Utility::NormaliseSeparators(s.folder);
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        if (!MakeFolders(base)) {
            lose("无法创建存储文件夹 " + base + ": " + ErrorText(errno));
            return;
        }
        for (int n = 1; n < 1000 && run.folder.empty(); ++n) {
            std::string path = base + "/" + run.folderName + (n > 1 ? "_" + std::to_string(n) : "");
            if (::mkdir(path.c_str(), 0777) == 0) {
                std::scoped_lock lock(run.lock);
                run.folder = path;
            } else if (errno != EEXIST) {
                lose("无法创建存储文件夹 " + path + ": " + ErrorText(errno));
                return;
            }
        }
        if (run.folder.empty()) {
            lose("无法创建存储文件夹 " + base + "/" + run.folderName);
            return;
        }
    }
    const std::string path = run.folder + "/" + batch.file;
    bool header = false;
    // Opened without O_CREAT first: success means an earlier batch of this run made the file, so
    // lines are appended without a second header.
    bytes::Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!fd) {
        // Only files of this run's own fresh folder are ever created; an existing name is never emptied.
        fd.reset(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        header = true;
    }
    if (!fd) {
        lose("无法创建存储文件 " + path + ": " + ErrorText(errno));
        return;
    }
    // The end before this batch, to which WriteLines cuts the file back if not one line fits.
    const off_t start = ::lseek(fd.get(), 0, SEEK_END);
    std::string text;
    std::vector<size_t> lineEnds;
    if (header) {
        std::vector<std::string> fields{"Date", "Time"};
        for (auto& name : BuildHeader(s))
            fields.push_back(std::move(name));
        text = JoinCsvFields(fields) + "\n";
        lineEnds.push_back(text.size());
    }
    const size_t headerLines = lineEnds.size();
    for (const auto& entry : batch.entries) {
        text += FormatStoreLine(entry.time, CollectValues(s, *entry.reading));
        text += '\n';
        lineEnds.push_back(text.size());
    }
    batch.entries.clear(); // releases the readings
    int error = 0;
    const size_t lines = WriteLines(fd.get(), text, lineEnds, start < 0 ? 0 : start, error);
    // The header is not a reading, so it is taken off the count: 600 whole lines in a new file are
    // 599 readings, and of a batch of 1000 the other 401 count as dropped.
    const size_t dataLines = lines > headerLines ? lines - headerLines : 0;
    counts.written += dataLines;
    if (error) {
        // If the empty file stayed, the next batch for it would find it present and append data
        // without a header.
        if (lines == 0 && header) {
            fd.reset();
            ::unlink(path.c_str()); // not even the header fitted: leave no empty file behind
        }
        counts.dropped += count - dataLines;
        Report(StoreReport::kFailed, "写入存储文件失败 " + path + ": " + ErrorText(error), counts);
        return;
    }
    // Some file systems, NFS among them, report a failed write only at close, so its result is
    // checked too.
    if (fd.close() != 0) {
        Report(StoreReport::kFailed, "写入存储文件失败 " + path + ": " + ErrorText(errno), counts);
        return;
    }
    Report(StoreReport::kWritten, {}, counts);
}

} // namespace pmview

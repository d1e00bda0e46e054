#include "app/shell/online/OnLineStore.h"

#include "app/shell/services/MeasuredValueText.h"
#include "base/Logging.h"
#include "base/NameTables.h"
#include "base/TextConvert.h"

#include <log4cplus/loggingmacros.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/bytes/Fd.h"

namespace online {

namespace {

// Positions in the name table's stored item names: η; U, I, P; U∑A, I∑A, P∑A and so on for the groups B
// and C; Pm, Speed, Torque. The names are 8-bit text already (the GBK bytes of η and ∑).
constexpr std::size_t kEtaName = 0;
constexpr std::size_t kItemNames = 1;  // U, I, P
constexpr std::size_t kGroupNames = 4; // three per group
constexpr std::size_t kMotorNames = 13;

log4cplus::Logger& StoreLog()
{
    static log4cplus::Logger logger = Utility::CreateTempLogger("OnLineStore.log");
    return logger;
}

std::string Narrow(const std::wstring& text)
{
    return Utility::wstringToString(text, Utility::lenientConversion);
}

std::wstring Wide(const std::string& utf8)
{
    return Utility::stringToWstring(utf8, Utility::lenientConversion);
}

std::string ErrorText(int error)
{
    return std::strerror(error);
}

// Calls f(name, value) for every selected column in file order.
template <class F> void ForEachColumn(const StoreSettings& s, const OnLineFrame* frame, F&& f)
{
    const std::vector<std::string>& names = Utility::GetNameTables().storedItemNames;
    for (int q = 0; q < 6; ++q)
        if (s.eta[q])
            f(names[kEtaName] + std::to_string(q + 1), frame ? frame->eta[q] : 0.0);
    for (int d = 0; d < 2; ++d) {
        const std::string dev = "-dev" + std::to_string(d + 1);
        const double* arrays[3] = {frame ? frame->U : nullptr, frame ? frame->I : nullptr,
                                   frame ? frame->P : nullptr};
        for (int e = 0; e < kElements; ++e) {
            if (!s.elements[d][e])
                continue;
            for (std::size_t k = 0; k < 3; ++k)
                if (s.normal[k])
                    f(names[kItemNames + k] + std::to_string(e + 1) + dev,
                      frame ? arrays[k][kPerDevice * d + e] : 0.0);
        }
        for (int g = 0; g < kGroups; ++g) {
            if (!s.groups[d][g])
                continue;
            for (std::size_t k = 0; k < 3; ++k)
                if (s.normal[k])
                    f(names[kGroupNames + 3 * static_cast<std::size_t>(g) + k] + dev,
                      frame ? arrays[k][kPerDevice * d + kElements + g] : 0.0);
        }
        if (s.normal[3])
            f(names[kMotorNames] + dev, frame ? frame->Pm[d] : 0.0);
        if (s.normal[4])
            f(names[kMotorNames + 1] + dev, frame ? frame->Speed[d] : 0.0);
        if (s.normal[5])
            f(names[kMotorNames + 2] + dev, frame ? frame->Torque[d] : 0.0);
    }
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

StoreTime LocalStoreTime()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    StoreTime t;
    t.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    t.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    t.day = static_cast<std::uint16_t>(local.tm_mday);
    t.hour = static_cast<std::uint16_t>(local.tm_hour);
    t.minute = static_cast<std::uint16_t>(local.tm_min);
    t.second = static_cast<std::uint16_t>(local.tm_sec);
    t.millisecond = static_cast<std::uint16_t>(ms);
    return t;
}

std::string HeaderLine(const StoreSettings& settings)
{
    std::string line = "Date,Time,";
    ForEachColumn(settings, nullptr, [&](const std::string& name, double) {
        line += name;
        line += ',';
    });
    return line;
}

std::string DataLine(const StoreRecord& record, const StoreSettings& settings)
{
    char stamp[64];
    const StoreTime& t = record.time;
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d,%02d:%02d:%02d:%03d,", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond);
    std::string line = stamp;
    ForEachColumn(settings, &record.frame, [&](const std::string&, double value) {
        line += FormatMeasuredValue(value);
        line += ',';
    });
    return line;
}

// One flush of one queue: appends up to count records to its file, on a thread of its own. A writer of
// the same run's file waits for the writer before it, so lines stay in order and a file is never opened
// by two writers at once.
class COnLineStoreThread {
public:
    struct Job {
        std::string path;
        int count = 0;
        std::deque<StoreRecord>* queue = nullptr;
        StoreSettings settings;
        bool firstFile = false;
        Utility::ManualResetEvent* free = nullptr;
        std::shared_ptr<COnLineStoreThread> previous;
        std::shared_ptr<StoreReporter> reporter;
        std::shared_ptr<std::atomic<std::uint64_t>> dropped;
        std::function<void()> hook;
    };

    explicit COnLineStoreThread(Job job) : m_job(std::move(job)) {}
    ~COnLineStoreThread() { Join(); }

    // Throws what start throws when it cannot make the thread; the writer has then done nothing.
    void Start(const COnLineStoreManager::ThreadStarter& start)
    {
        m_thread = start([this] {
            try {
                Run();
            } catch (...) {
                Lost(static_cast<int>(m_job.queue->size()), L"存储线程异常");
            }
            m_job.queue->clear();
            m_done.Set();
            m_job.free->Set();
        });
    }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    void WaitDone() const { m_done.Wait(); }

private:
    void Lost(int records, const std::wstring& why)
    {
        if (records <= 0)
            return;
        m_job.dropped->fetch_add(static_cast<std::uint64_t>(records));
        const std::wstring text = L"联机存储失败: " + why + L", " + std::to_wstring(records) +
                                  L" 条记录未保存 (" + Wide(m_job.path) + L")";
        LOG4CPLUS_ERROR(StoreLog(), Narrow(text));
        if (m_job.reporter && *m_job.reporter)
            (*m_job.reporter)(text);
    }

    void Run()
    {
        if (m_job.previous) {
            m_job.previous->WaitDone();
            m_job.previous.reset();
        }
        if (m_job.hook)
            m_job.hook();
        const int count = std::min<int>(m_job.count, static_cast<int>(m_job.queue->size()));
        if (m_job.settings.mode == kShowOnly)
            return;
        // A file of this run is created once, never truncated: an existing file is appended to, and the
        // first file of a run must be new.
        bytes::Fd fd;
        bool header = false;
        if (!m_job.firstFile)
            fd.reset(::open(m_job.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        if (!fd && (m_job.firstFile || errno == ENOENT)) {
            fd.reset(::open(m_job.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            header = true;
        }
        if (!fd) {
            Lost(count, L"无法打开文件 " + Wide(ErrorText(errno)));
            return;
        }
        if (header && !WriteAll(fd.get(), HeaderLine(m_job.settings) + "\n")) {
            Lost(count, L"无法写入文件 " + Wide(ErrorText(errno)));
            return;
        }
        for (int k = 0; k < count; ++k) {
            const std::string line = DataLine(m_job.queue->front(), m_job.settings) + "\n";
            if (!WriteAll(fd.get(), line)) {
                Lost(count - k, L"无法写入文件 " + Wide(ErrorText(errno)));
                return;
            }
            m_job.queue->pop_front();
        }
        if (fd.close() != 0)
            Lost(1, L"关闭文件失败 " + Wide(ErrorText(errno)));
    }

    Job m_job;
    Utility::ManualResetEvent m_done{false};
    std::thread m_thread;
};

COnLineStoreManager::COnLineStoreManager(const StoreSettings* settings)
    : m_settings(settings), m_free{Utility::ManualResetEvent(true), Utility::ManualResetEvent(true)},
      m_dropped(std::make_shared<std::atomic<std::uint64_t>>(0)),
      m_reporter(std::make_shared<StoreReporter>()), m_clock(LocalStoreTime),
      m_startThread([](std::function<void()> body) { return std::thread(std::move(body)); })
{
}

COnLineStoreManager::~COnLineStoreManager()
{
    WaitWriters();
    std::scoped_lock lock(m_lock);
    m_writers[0].reset();
    m_writers[1].reset();
    m_lastWriter.reset();
}

void COnLineStoreManager::SetReporter(StoreReporter reporter)
{
    std::scoped_lock lock(m_lock);
    m_reporter = std::make_shared<StoreReporter>(std::move(reporter));
}

void COnLineStoreManager::SetClock(std::function<StoreTime()> clock)
{
    std::scoped_lock lock(m_lock);
    m_clock = std::move(clock);
}

void COnLineStoreManager::SetWriterHook(std::function<void()> hook)
{
    std::scoped_lock lock(m_lock);
    m_writerHook = std::move(hook);
}

void COnLineStoreManager::SetThreadStarter(ThreadStarter start)
{
    std::scoped_lock lock(m_lock);
    m_startThread = std::move(start);
}

std::string COnLineStoreManager::RunFolder() const
{
    std::scoped_lock lock(m_lock);
    return m_runFolder;
}

bool COnLineStoreManager::Storing() const
{
    std::scoped_lock lock(m_lock);
    return m_storing;
}

void COnLineStoreManager::WaitWriters()
{
    m_free[0].Wait();
    m_free[1].Wait();
    std::shared_ptr<COnLineStoreThread> writers[2];
    {
        std::scoped_lock lock(m_lock);
        writers[0] = m_writers[0];
        writers[1] = m_writers[1];
    }
    for (auto& w : writers)
        if (w)
            w->Join();
}

void COnLineStoreManager::Report(const std::wstring& text)
{
    LOG4CPLUS_ERROR(StoreLog(), Narrow(text));
    if (m_reporter && *m_reporter)
        (*m_reporter)(text);
}

int COnLineStoreManager::Start()
{
    if (!m_settings)
        return 0;
    {
        std::scoped_lock lock(m_lock);
        if (m_storing)
            return 0;
    }
    m_free[0].Wait();
    m_free[1].Wait();
    std::scoped_lock lock(m_lock);
    m_queues[0].clear();
    m_queues[1].clear();
    m_pending = 0;
    m_storing = true;
    m_newRun = true;
    m_runFolder.clear();
    m_fileNumber = 0;
    m_active = 0;
    m_perFlush = m_settings->split ? std::max(1, m_settings->perFile) : 1000;
    m_dropped->store(0);
    return 1;
}

int COnLineStoreManager::AddFrame(const OnLineFrame& frame)
{
    std::scoped_lock lock(m_lock);
    if (!m_storing || !m_settings || m_settings->mode == kShowOnly)
        return 0;
    StoreRecord record{m_clock(), frame};
    if (!m_free[m_active].IsSet()) {
        // Both queues are being written: this frame cannot be kept. Counted and reported, never silent.
        const std::uint64_t dropped = m_dropped->fetch_add(1) + 1;
        if (dropped == 1 || dropped % 100 == 0)
            Report(L"联机存储过慢: 已丢弃 " + std::to_wstring(dropped) + L" 帧");
        return 0;
    }
    m_queues[m_active].push_back(record);
    if (++m_pending >= m_perFlush)
        Flush(m_perFlush);
    return 1;
}

bool COnLineStoreManager::MakeRunFolder()
{
    std::string base = m_settings->folder;
    if (base.empty() || base.back() != '/')
        base.push_back('/');
    std::string failed;
    if (!CreateFolderPrefixes(base, &failed)) {
        Report(L"联机存储失败: 无法创建存储目录 " + Wide(failed) + L" (" + Wide(ErrorText(errno)) + L")");
        return false;
    }
    const StoreTime t = m_clock();
    char name[64];
    std::snprintf(name, sizeof name, "OnLine_CSV_DATA_%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    // Two runs in the same second get two folders: the later one takes the next free suffix.
    for (int n = 1; n < 10000; ++n) {
        std::string folder = base + name;
        if (n > 1) {
            folder += '_';
            folder += std::to_string(n);
        }
        if (::mkdir(folder.c_str(), 0777) == 0) {
            m_runFolder = folder + "/";
            return true;
        }
        if (errno != EEXIST) {
            Report(L"联机存储失败: 无法创建存储目录 " + Wide(folder) + L" (" + Wide(ErrorText(errno)) + L")");
            return false;
        }
    }
    Report(L"联机存储失败: 无法创建存储目录 " + Wide(base + name));
    return false;
}

void COnLineStoreManager::Flush(int count)
{
    m_pending -= count;
    const bool firstFile = m_newRun || m_settings->split;
    if (m_newRun && !MakeRunFolder()) {
        const auto lost = m_queues[m_active].size();
        m_dropped->fetch_add(lost);
        m_queues[m_active].clear();
        return;
    }
    std::string path = m_runFolder;
    if (m_settings->split)
        path += "OnLine_CSV_Data_" + std::to_string(m_fileNumber++) + ".csv";
    else
        path += "OnLine_CSV_Data.csv";
    // The folder is there: the next flush of this run writes into it, whatever becomes of this one.
    m_newRun = false;
    m_free[m_active].Reset();
    COnLineStoreThread::Job job;
    job.path = path;
    job.count = count;
    job.queue = &m_queues[m_active];
    job.settings = *m_settings;
    job.firstFile = firstFile;
    job.free = &m_free[m_active];
    job.previous = m_lastWriter;
    job.reporter = m_reporter;
    job.dropped = m_dropped;
    job.hook = m_writerHook;
    // The queue's previous writer has signalled free, so joining it here returns at once.
    if (m_writers[m_active])
        m_writers[m_active]->Join();
    auto writer = std::make_shared<COnLineStoreThread>(std::move(job));
    try {
        writer->Start(m_startThread);
    } catch (const std::exception& e) {
        // No thread to be had (threads or memory used up). This runs on the user-interface thread, inside
        // the handling of a frame or a stop: the flush's records are lost like those of a file that cannot
        // be opened, the queue is free again for the next flush, which tries anew (with the same file
        // number), and nothing is thrown at the caller.
        const auto lost = m_queues[m_active].size();
        m_dropped->fetch_add(lost);
        m_queues[m_active].clear();
        if (m_settings->split)
            --m_fileNumber;
        m_free[m_active].Set();
        Report(L"联机存储失败: 无法启动存储写入线程 " + Wide(e.what()) + L", " + std::to_wstring(lost) +
               L" 条记录未保存 (" + Wide(path) + L")");
        return;
    }
    m_writers[m_active] = writer;
    m_lastWriter = writer;
    m_active = 1 - m_active;
}

void COnLineStoreManager::Stop()
{
    std::unique_lock lock(m_lock);
    if (!m_storing)
        return;
    m_storing = false;
    if (m_pending > 0 && m_settings && m_settings->mode != kShowOnly) {
        // The active queue is free here (AddFrame never fills a queue a writer owns).
        Flush(m_pending);
    }
    m_pending = 0;
}

} // namespace online

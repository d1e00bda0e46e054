/*
 * Runs one download at a time as a series of tasks on a single worker thread. The public calls and
 * the manager's progress callback only Post a task; Run takes the tasks in order, so the transfer
 * state needs no lock, while m_lock guards the task queue and the local paths that other threads
 * read. Download lists the files and starts the first transfers, and each Progress task counts the
 * finished ones and starts a successor for each. Fail and Cancel both clear m_active before
 * CancelAll, which makes reports still waiting in the queue harmless.
 */
#include "views/host/Download.h"

#include "app/sdk/IDevice.h"
#include "base/TextConvert.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <filesystem>

namespace views {

namespace {

bool Running(int state)
{
    return state == kFtpDownloading || state == kFtpWaiting;
}

std::wstring Format(const wchar_t* format, const std::wstring& first, const std::wstring& second = {})
{
    // The 256 extra characters are room for the pattern's own text and the terminator, so a longer
    // pattern would need a larger reserve.
    std::vector<wchar_t> text(first.size() + second.size() + 256);
    std::swprintf(text.data(), text.size(), format, first.c_str(), second.c_str());
    return text.data();
}

// Why a local file could not be written, in the suite's language: the reasons a download meets (the
// system's own text is English), else the error's number.
std::wstring ErrorText(int error)
{
    static const struct {
        int error;
        const wchar_t* text;
    } kReasons[] = {
        {ENOSPC, L"磁盘空间已满"},      {EDQUOT, L"超出磁盘配额"},       {EACCES, L"没有写入权限"},
        {EPERM, L"没有写入权限"},       {EROFS, L"文件系统为只读"},      {ENOENT, L"文件夹不存在"},
        {ENOTDIR, L"文件夹不存在"},     {EISDIR, L"同名的文件夹已存在"}, {ENAMETOOLONG, L"文件名过长"},
        {EFBIG, L"文件超出允许的大小"}, {EIO, L"磁盘读写错误"},
    };
    for (const auto& r : kReasons)
        if (r.error == error)
            return r.text;
    return L"系统错误" + std::to_wstring(error);
}

} // namespace

CDownload::CDownload(IDevice* device) : m_device(device)
{
    // Started in the body, when all members are constructed, because Run uses the lock and the
    // queue at once.
    m_worker = std::thread([this] { Run(); });
}

CDownload::~CDownload()
{
    {
        std::scoped_lock lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    // Run empties the task queue before it obeys m_stop, so the join also waits for tasks posted
    // earlier. After it no other task can touch m_manager, and the manager can be released from
    // this thread.
    m_worker.join();
    // The monitor thread stops with the manager; transfers still running stop with it.
    ReleaseManager();
}

void CDownload::SetProgressTarget(IDownloadPrecent* target)
{
    // The change takes its turn in the queue. A caller about to destroy the target has to clear it
    // and then Drain, since tasks already posted still use the old one.
    Post([this, target] { m_target = target; });
}

void CDownload::Start(const std::wstring& localFolder, const std::wstring& storageName)
{
    Post([this, localFolder, storageName] { Download(localFolder, storageName); });
}

void CDownload::Cancel()
{
    Post([this] {
        // Once a download has finished or failed there is nothing to cancel, and the files of a
        // finished one must stay.
        if (!m_active)
            return;
        m_active = false;
        CancelAll();
    });
}

void CDownload::Drain()
{
    std::unique_lock lock(m_lock);
    // An empty queue is not enough, because Run removes a task before executing it; m_busy covers
    // that time.
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
}

std::wstring CDownload::LogInFailedText(const std::wstring& address)
{
    return Format(L"下载失败: 无法登录终端 %ls 的FTP服务,请检测网络连接!", address);
}

std::wstring CDownload::ListFailedText(const std::wstring& address)
{
    return Format(L"下载失败: 无法读取终端 %ls 的存储目录,请检测网络连接!", address);
}

std::wstring CDownload::TransferFailedText(const std::wstring& address, const std::wstring& remote)
{
    return Format(L"下载失败: 未能从终端 %ls 取得文件 %ls,请检测网络连接!", address, remote);
}

std::wstring CDownload::LocalFailedText(const std::wstring& local, int error)
{
    return Format(L"下载失败: 无法写入本地文件 %ls (%ls)!", local, ErrorText(error));
}

std::wstring CDownload::Address() const
{
    return m_device ? m_device->GetIpAddress() : std::wstring();
}

std::vector<std::wstring> CDownload::LocalPaths() const
{
    std::scoped_lock lock(m_lock);
    return m_localPaths;
}

// For storageName "run_1" the entry "data/run_1_0002.qwd" is reduced to "run_1_0002.qwd", whose
// part before the last underscore is "run_1", so that base name is returned. For storageName "run"
// the same entry gives nullopt. A name without an underscore must equal storageName as a whole.
std::optional<std::wstring> CDownload::MatchStoredFile(const std::wstring& listed,
                                                       const std::wstring& storageName)
{
    std::wstring name = listed;
    // A listing line's carriage return is no part of the name.
    while (!name.empty() && (name.back() == L'\r' || name.back() == L'\n'))
        name.pop_back();
    const size_t slash = name.find_last_of(L"/\\");
    if (slash != std::wstring::npos)
        name = name.substr(slash + 1);
    if (name.empty() || name.find(L"..") != std::wstring::npos ||
        name.find_first_of(L"/\\") != std::wstring::npos)
        return std::nullopt;
    const size_t underscore = name.rfind(L'_');
    const std::wstring stem = underscore == std::wstring::npos ? name : name.substr(0, underscore);
    if (stem != storageName)
        return std::nullopt;
    return name;
}

void CDownload::Post(std::function<void()> task)
{
    {
        std::scoped_lock lock(m_lock);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_all();
}

void CDownload::Run()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
        // Waiting tasks go before the stop request: the thread leaves only when the queue is empty
        // as well.
        if (m_tasks.empty()) {
            if (m_stop)
                return;
            continue;
        }
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_busy = true;
        // The task runs unlocked, as tasks such as Download take m_lock themselves and the mutex
        // is not recursive; other threads can also go on posting meanwhile.
        lock.unlock();
        task();
        lock.lock();
        m_busy = false;
        if (m_tasks.empty())
            m_idle.notify_all();
    }
}

void CDownload::ReleaseManager()
{
    if (m_manager) {
        m_manager->Release();
        // StartNext and CancelAll test this pointer, so it must not keep pointing at a released
        // manager.
        m_manager = nullptr;
    }
}

void CDownload::Download(const std::wstring& localFolder, const std::wstring& storageName)
{
    // A new download releases the previous file manager (and whatever it still transfers).
    ReleaseManager();
    m_active = false;
    m_queue.clear();
    m_finished.clear();
    m_known.clear();
    m_remoteNames.clear();
    {
        std::scoped_lock lock(m_lock);
        m_localPaths.clear();
    }
    m_localFolder = localFolder;
    m_storageName = storageName;
    m_finishedCount = 0;
    m_total = 0;
    ++m_generation;

    // The library handle is kept for later downloads; loading is tried again only while it is
    // null.
    if (!m_library)
        m_library = compat::LoadModule("Linkway.dll");
    if (auto create = compat::GetModuleFunction<CreateLinkwayFMFn>(m_library, "CreateLinkwayFM"))
        m_manager = create();
    if (!m_manager) {
        Fail(kNoManagerText);
        return;
    }
    if (!m_device || m_manager->Connect(Address().c_str()) != 0) {
        Fail(LogInFailedText(Address()));
        return;
    }
    // Reports that arrive from now on queue up behind this task, so Progress sees them only after
    // the job list and the total are complete.
    m_manager->StartMonitor(this);
    std::list<FTP_FILE_ITEM> items;
    if (m_manager->List(L"/", &items) != 0) {
        Fail(ListFailedText(Address()));
        return;
    }
    for (const FTP_FILE_ITEM& item : items) {
        if (item.type != 1)
            continue;
        const auto local = MatchStoredFile(item.name, storageName);
        if (!local)
            continue;
        // The remote name keeps any folder part of the listing and loses only its line end,
        // whereas the local file uses the base name from MatchStoredFile.
        std::wstring remote = item.name;
        while (!remote.empty() && (remote.back() == L'\r' || remote.back() == L'\n'))
            remote.pop_back();
        m_remoteNames.push_back(remote);
        {
            std::scoped_lock lock(m_lock);
            m_localPaths.push_back(localFolder + *local);
        }
        m_queue.push_back({L"/" + remote, localFolder + *local});
    }
    // Taken before StartNext shortens the queue, as the percentages refer to the full number of
    // files.
    m_total = static_cast<unsigned>(m_queue.size());
    if (m_total == 0) {
        Fail(kNoFileText);
        return;
    }
    // Set before the first transfer starts, so that a Fail inside StartNext can clear it again.
    m_active = true;
    if (m_target)
        m_target->OnStart(100);
    // Three files start three transfers and twenty start eight; the rest follow from Progress. If
    // a start fails, Fail empties the queue and thereby ends this loop.
    for (size_t i = 0; i < kStartLimit && !m_queue.empty(); ++i)
        StartNext();
}

void CDownload::StartNext()
{
    if (m_queue.empty() || !m_manager)
        return;
    const Job job = m_queue.front();
    m_queue.pop_front();
    // A transfer that cannot even be started ends the whole download, not just its own file.
    if (m_manager->Download(job.remote.c_str(), job.local.c_str()) != 0)
        Fail(TransferFailedText(Address(), job.remote));
}

int CDownload::OnProgress(std::list<FTP_TRANSFER_INFO>* transfers)
{
    // The manager's lock is held here: copy and hand over.
    if (!transfers)
        return 0;
    std::vector<Seen> seen;
    for (const FTP_TRANSFER_INFO& t : *transfers)
        seen.push_back({t.id, t.fileIndex, t.remote, t.local, t.percent, t.state, t.localError});
    Post([this, seen = std::move(seen)]() mutable { Progress(std::move(seen)); });
    return 0;
}

void CDownload::Progress(std::vector<Seen> transfers)
{
    if (!m_active)
        return;
    // The latest state of each transfer, identified by id and file index together, is kept even if
    // later reports omit it, because CancelAll works from this list.
    for (const Seen& t : transfers) {
        bool known = false;
        for (Seen& k : m_known)
            if (k.id == t.id && k.fileIndex == t.fileIndex) {
                k = t;
                known = true;
            }
        if (!known)
            m_known.push_back(t);
    }
    // Failures are looked for before anything is counted, so a report with a failed transfer
    // starts no new one.
    for (const Seen& t : transfers) {
        if (t.state != kFtpFinished && !Running(t.state)) {
            Fail(t.localError != 0 ? LocalFailedText(t.local, t.localError)
                                   : TransferFailedText(Address(), t.remote));
            return;
        }
    }
    double running = 0;
    for (const Seen& t : transfers) {
        if (t.state == kFtpFinished) {
            // The manager may report a finished transfer again; only the first insertion counts it
            // and starts a successor.
            if (m_finished.insert({t.id, t.fileIndex}).second) {
                ++m_finishedCount;
                StartNext();
                // StartNext may have failed, in which case the target has already been told and
                // must get no progress after it.
                if (!m_active)
                    return;
            }
        } else if (t.percent > 0) {
            running += t.percent;
        }
    }
    if (m_total == 0)
        return;
    // Done only when every file is in: with a thousand files or more, the last one still on its way is
    // under 0.1 % of the whole.
    const bool done = m_finishedCount >= m_total;
    // With four files, one finished and two at 50 and 30, this is (100 + 80) / 4 = 45. The cap
    // matters when the last transfer stands at 100 percent but is not yet reported finished: 99 is
    // shown, as 100 would tell the target that the download is over.
    const double percent = std::min((m_finishedCount * 100.0 + running) / m_total, 99.0);
    if (m_target)
        m_target->OnProgress(done ? 100 : static_cast<int>(percent));
    if (done)
        m_active = false;
}

// Stops what is queued or running and removes the partial files. Files whose transfer was seen
// finished stay on the disk, even when the download as a whole failed.
void CDownload::CancelAll()
{
    m_queue.clear();
    if (!m_manager)
        return;
    for (const Seen& t : m_known)
        if (!m_finished.count({t.id, t.fileIndex}))
            m_manager->CancelTransfer(t.id, t.fileIndex);
    // What did not arrive whole goes, whether its transfer still ran or had already failed.
    std::vector<std::wstring> locals;
    {
        std::scoped_lock lock(m_lock);
        // A copy, so that the lock is not held during the file deletions.
        locals = m_localPaths;
    }
    std::error_code ignored;
    for (const std::wstring& local : locals) {
        bool finished = false;
        for (const Seen& t : m_known)
            if (t.local == local && m_finished.count({t.id, t.fileIndex}))
                finished = true;
        if (finished)
            continue;
        // Files that were never started do not exist; the error code overload lets the loop pass
        // over them without an exception.
        std::filesystem::remove(std::filesystem::path(local), ignored);
        std::filesystem::remove(std::filesystem::path(local + L".dhm"), ignored);
    }
}

void CDownload::Fail(const std::wstring& text)
{
    m_active = false;
    // The cleanup comes before the notice, so the target hears of the failure when the partial
    // files have been dealt with.
    CancelAll();
    if (m_target)
        m_target->OnFinish(text);
}

} // namespace views

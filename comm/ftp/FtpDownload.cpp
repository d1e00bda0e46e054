// The download side of FtpClient: transfer threads, resume files and transfer control.
#include "base/TextConvert.h"
#include "comm/ftp/FtpClient.h"
#include "comm/ftp/FtpControl.h"

#include <log4cplus/loggingmacros.h>

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

using ftp::FtpControl;

namespace {

constexpr int kDataStartWaitMs = 8000;
// A data connection without data for this long counts as broken.
constexpr int kDataGapMs = 3000;
// Waits on the data connection are cut into steps of this length, so a stop request is seen at once.
constexpr int kWaitStepMs = 100;
constexpr size_t kPiece = 4096;
constexpr size_t kMaxPath = 1023;
constexpr size_t kMaxDhmLine = 511;

// Downloads are held to one 4096-byte piece per millisecond, the pace the instrument's FTP service is
// built for. The pause after each piece runs to an absolute deadline counted from the first byte, so the
// overshoot of each sleep does not add up over a long file. A transfer that falls behind by a few pieces
// (a late wake-up, a pause of the sender) makes up for it; one that falls further behind (a slow link) is
// not allowed to catch up in a burst: the count starts again from where it is.
class ReceivePace {
public:
    void after(ssize_t bytes)
    {
        using namespace std::chrono;
        const auto now = steady_clock::now();
        if (m_paced == 0)
            m_start = now;
        m_paced += bytes;
        auto deadline = m_start + nanoseconds(m_paced * 1'000'000 / static_cast<int64_t>(kPiece));
        if (now > deadline + kCatchUp) {
            m_start = now;
            m_paced = bytes;
            deadline = now + nanoseconds(bytes * 1'000'000 / static_cast<int64_t>(kPiece));
        }
        std::this_thread::sleep_until(deadline);
    }

private:
    static constexpr std::chrono::milliseconds kCatchUp{8};
    std::chrono::steady_clock::time_point m_start;
    int64_t m_paced = 0;
};

// Transfer ids, process-wide, from 1.
std::atomic<int> g_nextTransferId{1};

std::string dhmPath(const std::string& local)
{
    return local + ".dhm";
}

// The note after the byte count in every resume file, in the ANSI code page.
const std::string& dhmNote()
{
    static const std::string note =
        Unicode2MBCS(L"*此为下载配置文件，勿删、勿修改!文件下载完成后将自动删除!*");
    return note;
}

void removeFile(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// The resume offset a ".dhm" file records; -1 when it is missing or unreadable.
int64_t readDhm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -1;
    std::string line;
    char c;
    while (line.size() < kMaxDhmLine && in.get(c) && c != '\n' && c != '\r')
        line += c;
    int64_t value = 0;
    size_t digits = 0;
    for (char d : line) {
        if (d < '0' || d > '9')
            break;
        if (value > (INT64_MAX - 9) / 10)
            return -1;
        value = value * 10 + (d - '0');
        ++digits;
    }
    return digits ? value : -1;
}

// The size after a 213 reply; -1 when it is not a non-negative 64-bit decimal.
int64_t parseSize(const std::string& reply)
{
    size_t at = 3;
    while (at < reply.size() && reply[at] == ' ')
        ++at;
    int64_t value = 0;
    size_t digits = 0;
    for (; at < reply.size() && reply[at] >= '0' && reply[at] <= '9'; ++at, ++digits) {
        if (value > (INT64_MAX - 9) / 10)
            return -1;
        value = value * 10 + (reply[at] - '0');
    }
    return digits ? value : -1;
}

std::wstring remoteText(const std::string& remote)
{
    return MBCS2Unicode(remote.c_str());
}

std::wstring localText(const std::string& local)
{
    return Utility::stringToWstring(local, Utility::lenientConversion);
}

// An update of the record (id, file index) that keeps every field it does not set.
FTP_TRANSFER_INFO updateOf(int id, int fileIndex)
{
    FTP_TRANSFER_INFO update;
    update.id = id;
    update.fileIndex = fileIndex;
    return update;
}

// The record of a file about to be fetched: size not known yet, nothing done.
FTP_TRANSFER_INFO waitingRecord(int id, const std::string& remote, const std::string& local, int fileIndex)
{
    FTP_TRANSFER_INFO record;
    record.id = id;
    record.remote = remoteText(remote);
    record.local = localText(local);
    record.size = -1;
    record.percent = 0;
    record.state = kFtpWaiting;
    record.fileIndex = fileIndex;
    return record;
}

std::string localPathOf(const FTP_TRANSFER_INFO& record)
{
    return Utility::wstringToString(record.local, Utility::lenientConversion);
}

} // namespace

// ---- progress records ----

void FtpClient::addRecord(const FTP_TRANSFER_INFO& record)
{
    std::scoped_lock lock(m_progressLock);
    m_progress.push_back(record);
}

bool FtpClient::updateRecord(const FTP_TRANSFER_INFO& update)
{
    std::scoped_lock lock(m_progressLock);
    for (auto& r : m_progress) {
        if (r.id != update.id || (r.fileIndex != -2 && r.fileIndex != update.fileIndex))
            continue;
        if (!update.remote.empty())
            r.remote = update.remote;
        if (!update.local.empty())
            r.local = update.local;
        if (update.size != -1)
            r.size = update.size;
        if (std::fabs(update.percent - (-1.0)) >= 0.0001)
            r.percent = update.percent;
        if (update.state != kFtpWaiting) {
            r.state = update.state;
            r.localError = update.localError;
        }
        if (update.fileIndex != -1 && r.fileIndex != -2)
            r.fileIndex = update.fileIndex;
        r.reported = update.reported;
        return true;
    }
    return false;
}

bool FtpClient::takeRecord(int id, int fileIndex, FTP_TRANSFER_INFO* taken)
{
    std::scoped_lock lock(m_progressLock);
    for (auto it = m_progress.begin(); it != m_progress.end(); ++it) {
        if (it->id != id || (it->fileIndex != -2 && it->fileIndex != fileIndex))
            continue;
        if (taken)
            *taken = *it;
        m_progress.erase(it);
        return true;
    }
    return false;
}

std::list<FTP_TRANSFER_INFO> FtpClient::ProgressSnapshot() const
{
    std::scoped_lock lock(m_progressLock);
    return m_progress;
}

// ---- starting ----

int FtpClient::DownLoadDirOrFile(const std::string& remote, const std::string& local, bool useId, int id)
{
    log("will DownLoad file: ", false, remote, "...");
    std::scoped_lock gate(m_startGate);
    int transferId = useId ? id : g_nextTransferId.fetch_add(1);
    int slot = ConnectForTransfer(useId ? id : -1);
    if (slot < 0) {
        log("will DownLoad file:  ", true, remote, "server reject!");
        return 2;
    }
    TransferParam param;
    {
        std::scoped_lock lock(m_slotLock);
        Slot& s = m_slots[slot];
        if (m_shutDown) {
            s.control.reset();
            return 1;
        }
        // A stop, resume or restart of the same id between the log-in and here may have taken the slot's
        // connection away; the transfer then has nothing to run on.
        if (!s.control)
            return 1;
        s.id = transferId;
        m_allowed[slot].store(1);
        param.control = s.control;
        param.slot = slot;
        param.id = transferId;
        param.remote = remote;
        param.local = local;
        try {
            s.running = true;
            s.thread = std::thread(
                [self = shared_from_this(), param]() mutable { self->transferThread(std::move(param)); });
            return 0;
        } catch (...) {
            s.running = false;
            s.control.reset();
            s.id = 0;
        }
    }
    log("will DownLoad file:  ", true, remote, "craete thread failed!");
    return 1;
}

// ---- the transfer thread ----

void FtpClient::transferThread(TransferParam param)
{
    bool ok = false;
    try {
        log("DownLoaing file:  ", true, param.remote, "");
        int code = 0;
        if (param.control->Send("CWD", param.remote.c_str()))
            code = param.control->ReadReply();
        else
            code = -1;
        if (code == 250) {
            int fileIndex = 1;
            ok = downloadFolder(param, fileIndex, 0);
            log("DownLoaded file:  ", true, param.remote,
                ok ? "successed! " : "failed! crashed socket or server reject!");
        } else if (code != -1) {
            addRecord(waitingRecord(param.id, param.remote, param.local, -2));
            param.fileIndex = -2;
            FetchResult r = fetchFile(param);
            if (r != FetchResult::NoData)
                param.control->ReadReply();
            ok = r == FetchResult::Complete;
            log("DownLoaded file:  ", true, param.remote, ok ? "successed! " : "failed! crashed socket! ");
        } else {
            ok = true; // nothing was started: the slot is freed
        }
    } catch (...) {
        ok = false;
    }
    std::scoped_lock lock(m_slotLock);
    Slot& s = m_slots[param.slot];
    if (s.control == param.control)
        s.control.reset();
    // A failed transfer keeps its id in the slot, so that it can be resumed or restarted.
    if (ok)
        s.id = 0;
    s.running = false;
    // param.control goes with this frame: the connection closes here, on the thread that used it.
}

// A folder entry that could not be fetched at all (its folder not listed, its name refused) is reported as
// one failed record of size 0, so the observer learns of it once, as of a file the instrument refused.
void FtpClient::reportUnfetched(const TransferParam& param, const std::string& remote,
                                const std::string& local, int& fileIndex)
{
    FTP_TRANSFER_INFO record = waitingRecord(param.id, remote, local, fileIndex++);
    record.size = 0;
    record.state = kFtpFailed;
    addRecord(record);
}

bool FtpClient::downloadFolder(TransferParam& param, int& fileIndex, int depth)
{
    std::error_code ec;
    std::filesystem::create_directories(param.local, ec);
    if (!allowed(param.slot))
        return false;
    FtpControl& control = *param.control;
    std::vector<ftp::ListedEntry> entries;
    if (ec || (depth > 0 && control.Command("CWD", param.remote.c_str()) != 250) ||
        listOn(control, entries) != 0) {
        LOG4CPLUS_INFO(m_logger, "DownLoading folder: " << param.remote << " \" could not be listed");
        reportUnfetched(param, param.remote, param.local, fileIndex);
        return false;
    }
    bool ok = true;
    const std::string remote = param.remote;
    const std::string local = param.local;
    // The paths name this folder again on every way out, so the caller logs and keeps the folder's own.
    struct Restore {
        TransferParam& param;
        const std::string& remote;
        const std::string& local;
        ~Restore()
        {
            param.remote = remote;
            param.local = local;
        }
    } restore{param, remote, local};
    for (const auto& entry : entries) {
        if (!allowed(param.slot))
            return false;
        // The folder's own entry and its parent's are not descended into.
        if (entry.rawType == "cdir" || entry.rawType == "pdir")
            continue;
        std::string remoteName = Unicode2MBCS(entry.item.name.c_str());
        std::string localName = Utility::wstringToString(entry.item.name, Utility::lenientConversion);
        // A name too long for its field is refused whole: cut, it could name another file.
        if (entry.nameTooLong) {
            LOG4CPLUS_INFO(m_logger,
                           "DownLoading folder: " << remote << " \" refused a name too long to keep");
            reportUnfetched(param, remote + ftp::kRemoteSeparator + remoteName, local + "/" + localName,
                            fileIndex);
            ok = false;
            continue;
        }
        // Names come from the instrument: one that could leave the target folder (or the remote folder)
        // is refused, and so is one that makes a path too long to keep whole.
        if (!ftp::IsSafeEntryName(entry.rawName) || !ftp::IsSafeAnsiName(remoteName) ||
            !ftp::IsSafeEntryName(localName) || remote.size() + 1 + remoteName.size() > kMaxPath ||
            local.size() + 1 + localName.size() > kMaxPath) {
            LOG4CPLUS_INFO(m_logger, "DownLoading folder: " << remote << " \" refused an entry name");
            ok = false;
            continue;
        }
        param.remote = remote + ftp::kRemoteSeparator + remoteName;
        param.local = local + "/" + localName;
        if (entry.item.type == 1) {
            addRecord(waitingRecord(param.id, param.remote, param.local, fileIndex));
            param.fileIndex = fileIndex;
            FetchResult r = fetchFile(param);
            if (r != FetchResult::NoData)
                control.ReadReply();
            ++fileIndex;
            if (r != FetchResult::Complete)
                ok = false;
            if (r == FetchResult::ConnectionLost)
                break;
        } else if (!downloadFolder(param, fileIndex, depth + 1)) {
            ok = false;
        }
    }
    return ok;
}

FtpClient::FetchResult FtpClient::fetchFile(TransferParam& param)
{
    FtpControl& control = *param.control;
    // A file the instrument refuses before its data start ends as failed with size 0, so the monitor
    // reports it once instead of leaving it waiting for ever.
    auto refused = [&](FetchResult result) {
        FTP_TRANSFER_INFO update = updateOf(param.id, param.fileIndex);
        update.size = 0;
        update.state = kFtpFailed;
        updateRecord(update);
        return result;
    };
    std::string text;
    if (control.Command("SIZE", param.remote.c_str(), &text) != 213)
        return refused(FetchResult::NoData);
    int64_t size = parseSize(text);
    if (size < 0)
        return refused(FetchResult::NoData);
    param.size = size;

    // Resume only from an offset the local file really holds; anything else starts over.
    const std::string dhm = dhmPath(param.local);
    int64_t offset = readDhm(dhm);
    std::error_code ec;
    auto localSize = std::filesystem::file_size(param.local, ec);
    if (offset < 0 || ec || offset > static_cast<int64_t>(localSize) || offset > size) {
        offset = 0;
        removeFile(param.local);
    } else if (offset < static_cast<int64_t>(localSize)) {
        // Bytes after the recorded offset were written but never recorded; the resumed data replace them.
        std::filesystem::resize_file(param.local, static_cast<uintmax_t>(offset), ec);
        if (ec) {
            offset = 0;
            removeFile(param.local);
        }
    }
    param.offset = offset;
    param.toCome = size - offset;

    if (control.Command("REST", std::to_string(offset).c_str()) != 350)
        return refused(FetchResult::NoData);
    int code = 0;
    auto data = openData(control, code);
    if (!data)
        return refused(FetchResult::NoData);
    if (control.Command("RETR", param.remote.c_str()) != 150) {
        data.reset();
        releaseSlotControl(param.slot, param.control, false);
        control.Shutdown();
        refused(FetchResult::ConnectionLost);
        return FetchResult::ConnectionLost;
    }
    FetchResult r = receive(param, *data);
    data.reset();
    return r;
}

FtpClient::FetchResult FtpClient::receive(TransferParam& param, FtpControl& data)
{
    const int fd = data.fd();
    for (int waited = 0; waited < kDataStartWaitMs && allowed(param.slot); waited += kWaitStepMs)
        if (compat::net::WaitReadable(fd, kWaitStepMs) != 0)
            break;

    // Both files are opened close-on-exec ('e'), so a program the suite starts meanwhile does not inherit
    // them.
    std::FILE* file = std::fopen(param.local.c_str(), "abe");
    if (!file) {
        const int error = errno;
        log("DownLoading file: ", false, param.local, "failed, for create local file failed!");
        FTP_TRANSFER_INFO update = updateOf(param.id, param.fileIndex);
        update.size = param.size;
        update.state = kFtpFailed;
        update.localError = error;
        updateRecord(update);
        return FetchResult::Incomplete;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> localFile(file, &std::fclose);
    const std::string dhm = dhmPath(param.local);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> dhmFile(std::fopen(dhm.c_str(), "wbe"), &std::fclose);
    auto recordReceived = [&](int64_t total) {
        if (!dhmFile)
            return;
        std::string line = std::to_string(total) + dhmNote();
        std::rewind(dhmFile.get());
        std::fwrite(line.data(), 1, line.size(), dhmFile.get());
        std::fflush(dhmFile.get());
    };
    // The new resume file holds the resume point from the start: a transfer that ends before its first
    // byte must not leave it empty, which would make the next download start over.
    recordReceived(param.offset);

    FTP_TRANSFER_INFO start = updateOf(param.id, param.fileIndex);
    start.remote = remoteText(param.remote);
    start.local = localText(param.local);
    start.size = param.size;
    start.state = kFtpDownloading;
    updateRecord(start);

    ReceivePace pace;
    int64_t received = param.offset;
    bool socketError = false;
    int localError = 0;
    double percent = -1;
    char piece[kPiece];
    while (param.toCome > 0) {
        if (!allowed(param.slot))
            break;
        int ready = 0;
        for (int waited = 0; waited < kDataGapMs && allowed(param.slot); waited += kWaitStepMs)
            if ((ready = compat::net::WaitReadable(fd, kWaitStepMs)) != 0)
                break;
        if (!allowed(param.slot))
            break;
        if (ready <= 0) {
            log("DownLoading file: ", false, param.local, "failed, for recv socket crash!");
            socketError = true;
            break;
        }
        size_t want = static_cast<size_t>(std::min<int64_t>(kPiece, param.toCome));
        ssize_t n = ::recv(fd, piece, want, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            log("DownLoading file: ", false, param.local, "failed, for recv socket crash!");
            socketError = n < 0;
            break;
        }
        if (std::fwrite(piece, 1, static_cast<size_t>(n), file) != static_cast<size_t>(n) ||
            std::fflush(file) != 0) {
            // A full disk, say: the transfer fails for the local file, not for the link.
            localError = errno != 0 ? errno : EIO;
            log("DownLoading file: ", false, param.local, "failed, for write local file failed!");
            socketError = true;
            break;
        }
        received += n;
        recordReceived(received);
        param.toCome -= n;
        percent =
            param.size > 0 ? static_cast<double>(param.size - param.toCome) / param.size * 100.0 : 100.0;
        if (allowed(param.slot)) {
            FTP_TRANSFER_INFO update = updateOf(param.id, param.fileIndex);
            update.percent = percent;
            update.state = kFtpDownloading;
            updateRecord(update);
        }
        pace.after(n);
    }
    localFile.reset();
    dhmFile.reset();

    FTP_TRANSFER_INFO end = updateOf(param.id, param.fileIndex);
    if (param.toCome == 0) {
        end.state = kFtpFinished;
        end.percent = 100;
        updateRecord(end);
        removeFile(dhm);
        return FetchResult::Complete;
    }
    end.state = socketError ? kFtpFailed : kFtpStopped;
    end.localError = localError;
    end.percent = percent;
    updateRecord(end);
    return FetchResult::Incomplete;
}

// ---- transfer control ----

int FtpClient::stopAndWait(int id)
{
    int slot = findSlot(id);
    if (slot < 0)
        return -1;
    std::thread thread = stopSlot(slot);
    if (thread.joinable())
        thread.join();
    return slot;
}

// Sets the record to downloading and takes it out of the list, for a new start of its file.
bool FtpClient::takeForNewStart(int id, int fileIndex, FTP_TRANSFER_INFO& record)
{
    FTP_TRANSFER_INFO update = updateOf(id, fileIndex);
    update.state = kFtpDownloading;
    return updateRecord(update) && takeRecord(id, fileIndex, &record);
}

int FtpClient::StopTransfer(int id, int fileIndex)
{
    if (stopAndWait(id) < 0)
        return 1;
    FTP_TRANSFER_INFO update = updateOf(id, fileIndex);
    update.state = kFtpStoppedByUser;
    return updateRecord(update) ? 0 : 1;
}

int FtpClient::CancelTransfer(int id, int fileIndex)
{
    int slot = stopAndWait(id);
    if (slot < 0)
        return 1;
    {
        std::scoped_lock lock(m_slotLock);
        m_slots[slot].id = 0;
    }
    FTP_TRANSFER_INFO record;
    if (!takeRecord(id, fileIndex, &record))
        return 1;
    std::string local = localPathOf(record);
    if (!local.empty()) {
        removeFile(local);
        removeFile(dhmPath(local));
    }
    return 0;
}

int FtpClient::ResumeTransfer(int id, int fileIndex)
{
    if (stopAndWait(id) < 0)
        return 1;
    FTP_TRANSFER_INFO record;
    if (!takeForNewStart(id, fileIndex, record))
        return 1;
    return DownLoadDirOrFile(Unicode2MBCS(record.remote.c_str()), localPathOf(record), true, id);
}

int FtpClient::RestartTransfer(int id, int fileIndex)
{
    {
        std::scoped_lock lock(m_progressLock);
        if (m_progress.empty())
            return 1;
    }
    // The thread is waited for as well, so it cannot write the file again after it has been deleted.
    stopAndWait(id);
    FTP_TRANSFER_INFO record;
    if (!takeForNewStart(id, fileIndex, record))
        return 1;
    std::string local = localPathOf(record);
    removeFile(local);
    removeFile(dhmPath(local));
    return DownLoadDirOrFile(Unicode2MBCS(record.remote.c_str()), local, true, id);
}

#pragma once

#include "base/ManualResetEvent.h"
#include "comm/ftp/IFileManager.h"

#include <log4cplus/logger.h>

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ftp {

class FtpControl;

// One parsed listing line: the entry as the file manager hands it out, and the raw bytes of its name and
// type, which a folder download checks before it builds a path from them.
struct ListedEntry {
    FTP_FILE_ITEM item;
    std::string rawName;
    std::string rawType;
    // The name is longer than the 511 characters of its field: it is never cut (a cut name can be another
    // file), the entry is refused instead.
    bool nameTooLong = false;
};

// Parses an MLSD listing whose facts come in the order type, modify and (files only) size. A last line
// without CR LF is dropped.
std::vector<ListedEntry> ParseListing(const std::string& text);

// The address of a 227 reply's "(h1,h2,h3,h4,p1,p2)": host in host order, port not 0; false for any other
// text, a field above 255 or port 0.
bool ParsePassive(const std::string& text, uint32_t& host, uint16_t& port);

// True when a listed name may become one path component of a local or remote path: not empty, not "." or
// "..", no '/', '\', NUL or other control character.
bool IsSafeEntryName(const std::string& name);

// The same for a name in the ANSI code page (GBK), where 0x5C is '\\' only as a character of its own: it is
// also the second byte of many double-byte characters (運, 乗, ...), which are kept.
bool IsSafeAnsiName(const std::string& name);

// The instrument's path separator, which joins the names of a folder download on the instrument's side
// (local paths join with '/').
inline constexpr char kRemoteSeparator = '\\';

} // namespace ftp

// The FTP client of one instrument: a shared control connection for listings, deletes and "RDM", and one
// control connection and worker thread per transfer in 300 slots. Always held by std::shared_ptr: every
// worker thread keeps the client alive while it runs, so Shutdown can give up waiting for a slow thread
// without that thread ever touching a destroyed object.
//
// Paths are 8-bit: remote paths in the ANSI code page (they go into FTP commands), local paths UTF-8.
class FtpClient : public std::enable_shared_from_this<FtpClient> {
public:
    static constexpr int kSlotCount = 300;

    // The listing connection is proved with a command the instrument does not know once it has been idle
    // for probeIntervalMs (8 s on an instrument; tests shorten it).
    static constexpr int kDefaultProbeIntervalMs = 8000;

    static std::shared_ptr<FtpClient> Create(const std::string& host, int port, const std::string& user,
                                             const std::string& password,
                                             int probeIntervalMs = kDefaultProbeIntervalMs);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Stops the monitor and every transfer, waiting at most about 4 s for their threads, and closes every
    // connection. Call once, before letting go; threads still running afterwards end by themselves.
    void Shutdown();

    // 0 done, 1 failed, 2 no connection.
    int List(const std::string& dir, std::list<FTP_FILE_ITEM>& items);
    // 1 done (250 / 220), 0 failed, 2 no connection.
    int Delete(const std::string& path);
    int Rdm(const std::string& path);

    // Logs in on a new control connection kept in a slot for the transfer id (-1: a slot of its own).
    // The slot index, or -1 when no slot is free or the log-in failed.
    int ConnectForTransfer(int id);

    // 0 started, 1 failed, 2 no connection (log-in refused).
    int DownLoadDirOrFile(const std::string& remote, const std::string& local, bool useId, int id);

    // 0, or 4 (null observer, thread not started) / 4 (no monitor).
    int StartMonitor(IFileManagerObserver* observer);
    int StopMonitor();

    // 0 done, 1 not found; Resume and Restart give the result of the new start.
    int StopTransfer(int id, int fileIndex);
    int CancelTransfer(int id, int fileIndex);
    int ResumeTransfer(int id, int fileIndex);
    int RestartTransfer(int id, int fileIndex);

    // A copy of the progress list, for callers that inspect it.
    std::list<FTP_TRANSFER_INFO> ProgressSnapshot() const;

private:
    FtpClient(const std::string& host, int port, const std::string& user, const std::string& password,
              int probeIntervalMs);

    struct Slot {
        int id = 0;
        std::shared_ptr<ftp::FtpControl> control; // the slot's control connection; null = none
        std::thread thread;
        bool running = false;
    };

    // Thread parameters of one transfer or file.
    struct TransferParam {
        std::shared_ptr<ftp::FtpControl> control;
        int slot = -1;
        int id = 0;
        int fileIndex = -2;
        std::string remote;
        std::string local;
        int64_t toCome = 0;
        int64_t size = 0;
        int64_t offset = 0;
    };

    enum class FetchResult { Complete, Incomplete, NoData, ConnectionLost };

    std::shared_ptr<ftp::FtpControl> listingConnection(int& result);
    // One command on the listing connection: 1 when the reply has doneCode, 0 otherwise, 2 no connection.
    int listingCommand(const char* command, const std::string& path, int doneCode);
    int listOn(ftp::FtpControl& control, std::vector<ftp::ListedEntry>& entries);
    std::shared_ptr<ftp::FtpControl> openData(ftp::FtpControl& control, int& code);
    int takeSlot(int id, std::thread& oldThread);
    void releaseSlotControl(int slot, const std::shared_ptr<ftp::FtpControl>& control, bool freeSlot);
    int findSlot(int id) const;
    std::thread stopSlot(int slot);
    // Stops the transfer holding the id and waits for its thread: its slot, or -1 when no slot holds it.
    int stopAndWait(int id);
    bool takeForNewStart(int id, int fileIndex, FTP_TRANSFER_INFO& record);

    void transferThread(TransferParam param);
    bool downloadFolder(TransferParam& param, int& fileIndex, int depth);
    void reportUnfetched(const TransferParam& param, const std::string& remote, const std::string& local,
                         int& fileIndex);
    FetchResult fetchFile(TransferParam& param);
    FetchResult receive(TransferParam& param, ftp::FtpControl& data);
    bool allowed(int slot) const;

    void addRecord(const FTP_TRANSFER_INFO& record);
    bool updateRecord(const FTP_TRANSFER_INFO& update);
    bool takeRecord(int id, int fileIndex, FTP_TRANSFER_INFO* taken);
    void monitorThread(const std::shared_ptr<Utility::ManualResetEvent>& stop);
    bool stopMonitorLocked();

    void log(const char* lead, bool quoted, const std::string& path, const char* trail);

    std::string m_host;
    std::string m_user;
    std::string m_password;
    int m_port;
    log4cplus::Logger m_logger;

    std::mutex m_listingLock; // one listing, delete or "RDM" at a time
    std::shared_ptr<ftp::FtpControl> m_listing;
    int m_listingSlot = -1;
    std::chrono::milliseconds m_probeInterval;
    std::chrono::steady_clock::time_point m_lastProbe;

    mutable std::recursive_mutex m_slotLock; // slots and allowed flags
    std::array<Slot, kSlotCount> m_slots;
    std::array<std::atomic<uint8_t>, kSlotCount> m_allowed;

    mutable std::recursive_mutex m_progressLock; // progress and snapshot lists, observer call
    std::list<FTP_TRANSFER_INFO> m_progress;
    std::list<FTP_TRANSFER_INFO> m_snapshot;
    IFileManagerObserver* m_observer = nullptr;

    std::mutex m_monitorLock; // start and stop of the monitor
    std::shared_ptr<Utility::ManualResetEvent> m_monitorStop;
    std::thread m_monitor;
    std::shared_ptr<std::atomic<bool>> m_monitorRunning;

    std::mutex m_startGate; // one DownLoadDirOrFile start at a time
    bool m_shutDown = false;
};

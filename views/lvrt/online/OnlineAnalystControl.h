#pragma once

// The online recording of a ride-through test: the connected QW750-series analyser stores the waveforms of
// the test group at the 20 ms update rate on its own storage; after the test time the control stops it,
// lists the instrument's folder over FTP, fetches the files of this recording into the test's data folder
// and reports the progress; later the user may keep copies of them under a name of their choice.
//
// FTP goes through the file manager of the Linkway library (loaded by name once), which takes the account
// and port from the data folder's Config/Ftp.ini; neither is logged here.
//
// What comes from the instrument is not trusted: a name of its listing becomes a local path only when it is
// a plain file name (no separator, no ".."), and a refused name is logged and reported in the error text.
// The files this control deletes are only those it wrote itself into its data folder.
//
// Threads: Init, StartStorage and StopAndResetStorage run on the test view's worker and window threads,
// one at a time; StopAndDownload on the view's download thread; OnProgress on the file manager's monitor
// thread; a save copies on a thread of its own (SaveData returns at once). The counters shared by the
// download and the monitor threads are atomic, the name lists are behind their own lock.

#include "comm/ftp/IFileManager.h"
#include "compat/module/Module.h"

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class IDevice;
class IQwInfo;

namespace device {
class IDevController;
}

namespace lvrt {

// What a save shows while it copies (the test view's "保存文件" dialog with its progress bar). Show is
// called on the thread that calls SaveData, SetPercent and Hide on the copy thread: a window posts them on.
class ISaveProgress {
public:
    virtual void Show() = 0;
    // 0 to 100, only increases within one save.
    virtual void SetPercent(int percent) = 0;
    // Called after every file was copied; after a failure the dialog stays as it is.
    virtual void Hide() = 0;

protected:
    ~ISaveProgress() = default;
};

class COnlineAnalystControl : public IFileManagerObserver {
public:
    // Receives the download's progress: the fraction done (0 to 1), or -1 after a failed transfer. Called
    // on the download thread and on the file manager's monitor thread (with the manager's lock held): it
    // hands the value on (the test view posts it to its window) and never calls back into the control.
    using ProgressCallback = std::function<void(const double*)>;

    static constexpr int kTargetRateMs = 20;
    static constexpr const wchar_t* kRequester = L"低电压穿越测试";
    // The instrument's folder of its stored files, as the storage set-up names it and as its FTP shows it.
    static constexpr const char kStoreDirectory[] = "root\\local";

    COnlineAnalystControl();
    ~COnlineAnalystControl() override;
    COnlineAnalystControl(const COnlineAnalystControl&) = delete;
    COnlineAnalystControl& operator=(const COnlineAnalystControl&) = delete;

    // Keeps the device (not owned), its information cache and the DC element (0-based, -1 none) and loads
    // the connection library when it is not loaded yet (a failure is noticed by the download). True.
    bool Init(IDevice* device, IQwInfo* info, int dcElement);
    // Sets the instrument up to record into localFolder and starts it; false with the reason.
    bool StartStorage(const std::wstring& localFolder, std::wstring& errorText);
    // A null callback is refused (false, the current one stays).
    bool SetProgressCallback(std::shared_ptr<ProgressCallback> callback);
    void ResetProgressCallback();
    // STOP then RESET when the device is connected and has a controller; results ignored.
    void StopAndResetStorage();
    // Stops the recording and downloads its files into the local folder. True when the listing worked and
    // at least one file of the recording was selected (files that failed wait in FailedNames(), the names of
    // this download only: the next download starts its own list).
    bool StopAndDownload(std::wstring& errorText);
    // Starts copying the downloaded files into destFolder as baseName + each file's "_<n>.<ext>"; the
    // outcome is told by a message box ("保存数据成功" / "保存数据失败"). True.
    bool SaveData(const std::wstring& destFolder, const std::wstring& baseName);
    // Waits for the running save: whether it copied everything (false when none ran).
    bool WaitSave();
    void SetSaveProgress(ISaveProgress* progress) { m_saveProgress = progress; }

    std::vector<std::wstring> LocalFiles() const;
    std::vector<std::wstring> RemoteNames() const;
    std::vector<std::wstring> FailedNames() const;
    std::wstring StorageStem() const { return m_storageStem; }

    // The name given to the instrument for a recording begun at `local`: "%Y%m%d%H%M%S", so that no two
    // dates share a stem (2024-1-11 and 2024-11-1 would, without the zeros).
    static std::wstring MakeStorageStem(const std::tm& local);
    // The first element of the recording group: the wiring group of the first three-phase element,
    // counted among the wired ones; 0 when the information names none.
    static int RecordingGroupStart(const IQwInfo* info);
    // The plain file name a listing entry may be stored under: the name without the listing line's end,
    // or nullopt when it is empty, "." or "..", or holds a separator or "..".
    static std::optional<std::wstring> PlainListedName(const std::wstring& listed);

private:
    int OnProgress(std::list<FTP_TRANSFER_INFO>* transfers) override;

    device::IDevController* Controller() const;
    bool DownloadFiles(std::wstring& errorText);
    // Fetches remote into local over the file manager and waits for its end; true when it arrived whole.
    bool Fetch(const std::wstring& remote, const std::wstring& local);
    void RetryFailed();
    void ReportProgress(double percent);
    void DeleteOldDownloads();
    bool Copy(const std::vector<std::wstring>& files, const std::wstring& folder, const std::wstring& base);

    IDevice* m_device = nullptr;
    IQwInfo* m_info = nullptr;
    int m_dcElement = -1;
    std::wstring m_storageStem;
    std::wstring m_localFolder;
    std::wstring m_remoteFolder;
    std::wstring m_saveFolder;
    std::wstring m_saveBaseName;
    compat::ModuleHandle m_library = nullptr;
    IFileManager* m_manager = nullptr; // only during StopAndDownload

    mutable std::mutex m_listLock; // the three name lists and the written set
    std::vector<std::wstring> m_localFiles;
    std::vector<std::wstring> m_remoteNames;
    std::vector<std::wstring> m_failedNames;
    std::set<std::wstring> m_written; // local paths a transfer of this control wrote to

    std::mutex m_fileLock; // held while old downloads are deleted

    std::mutex m_callbackLock;
    std::shared_ptr<ProgressCallback> m_callback;

    std::atomic<int> m_FinishDownloadCount{0};
    std::atomic<int> m_nFilesCount{0};

    // The transfer under way: its local path, and what the monitor last reported of it.
    std::mutex m_fetchLock;
    std::condition_variable m_fetchWake;
    std::wstring m_fetchLocal;
    int m_fetchState = kFtpWaiting;
    double m_fetchPercent = 0;
    unsigned m_fetchReports = 0;
    int m_fetchId = -1;
    int m_fetchIndex = -2;

    ISaveProgress* m_saveProgress = nullptr;
    std::thread m_copyThread;
    std::atomic<bool> m_saveResult{false};
    std::atomic<int> m_lastPercent{0};
};

} // namespace lvrt

#pragma once

// Fetching a storage run's files from a QW750-series instrument over FTP: CDownload lists the instrument's
// storage folder, takes the files of one storage name ("<name>_0001.qwd", "<name>_0002.qwd", ..., the part
// before the last underscore equal to the name) and downloads them into a local folder through the file
// manager of the Linkway library, at most eight at a time, reporting the progress to an IDownloadPrecent
// (the progress dialog CAnalysisProg).
//
// The listed names come from the instrument: each is reduced to its base name, and a name that still
// holds a separator or ".." is skipped, so nothing is written outside the chosen folder. A missing file
// manager, a failed log-in or listing, no matching file or a failed transfer each end the download with a
// text for the user that says what failed and where: the instrument's address and file for the network
// side, the local file and why it could not be written (a full disk, say) in the suite's language; Cancel
// stops the running and the queued transfers and deletes what they wrote.
//
// Threads: every call of the file manager runs on the download's own worker thread, in order; the file
// manager's monitor thread only hands its progress records over (it calls back under the manager's lock,
// where the manager must not be called). The progress target is called on the worker thread.

#include "comm/ftp/IFileManager.h"
#include "compat/module/Module.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class IDevice;

namespace views {

class IDownloadPrecent {
public:
    // The download started: total is the range of the percentages that follow (100).
    virtual void OnStart(int total) = 0;
    // 0 to 100; 100 ends the download as finished.
    virtual void OnProgress(int percent) = 0;
    // The download ended without the files: why, for the user.
    virtual void OnFinish(const std::wstring& text) = 0;

protected:
    ~IDownloadPrecent() = default;
};

class CDownload : public IFileManagerObserver {
public:
    static constexpr size_t kStartLimit = 8;
    static constexpr const wchar_t* kNoFileText = L"终端中没有找到本次存储的文件!";
    static constexpr const wchar_t* kNoManagerText = L"下载失败: 无法加载文件传输库 Linkway!";

    // The texts of a failure at the instrument (address) and of a local file that could not be written
    // (error: the errno the file manager reported).
    static std::wstring LogInFailedText(const std::wstring& address);
    static std::wstring ListFailedText(const std::wstring& address);
    static std::wstring TransferFailedText(const std::wstring& address, const std::wstring& remote);
    static std::wstring LocalFailedText(const std::wstring& local, int error);

    explicit CDownload(IDevice* device);
    ~CDownload() override;
    CDownload(const CDownload&) = delete;
    CDownload& operator=(const CDownload&) = delete;

    void SetProgressTarget(IDownloadPrecent* target);
    // Starts fetching storageName's files into localFolder (created by the caller, ending in '/') on the
    // worker thread; returns at once.
    void Start(const std::wstring& localFolder, const std::wstring& storageName);
    // Stops the running and queued transfers of the current download and deletes their files.
    void Cancel();
    // Waits until the worker has done everything asked so far (tests, and the view before it goes).
    void Drain();

    // The local base name a listed name of storageName's files is written under, or nullopt when the
    // entry is not one of them or its name is not safe to write.
    static std::optional<std::wstring> MatchStoredFile(const std::wstring& listed,
                                                       const std::wstring& storageName);

    // Files fetched so far, by local path.
    std::vector<std::wstring> LocalPaths() const;

private:
    struct Job {
        std::wstring remote;
        std::wstring local;
    };
    struct Seen {
        int id;
        int fileIndex;
        std::wstring remote;
        std::wstring local;
        double percent;
        int state;
        int localError;
    };

    int OnProgress(std::list<FTP_TRANSFER_INFO>* transfers) override;

    void Post(std::function<void()> task);
    void Run();
    void Download(const std::wstring& localFolder, const std::wstring& storageName);
    void Progress(std::vector<Seen> transfers);
    void StartNext();
    void Fail(const std::wstring& text);
    void CancelAll();
    void ReleaseManager();
    std::wstring Address() const;

    IDevice* m_device;
    IDownloadPrecent* m_target = nullptr;
    compat::ModuleHandle m_library = nullptr;
    IFileManager* m_manager = nullptr;

    // Worker-thread state.
    std::deque<Job> m_queue;
    std::vector<std::wstring> m_remoteNames;
    std::vector<std::wstring> m_localPaths;
    std::set<std::pair<int, int>> m_finished;
    std::vector<Seen> m_known; // every transfer reported so far, latest state
    std::wstring m_storageName;
    std::wstring m_localFolder;
    unsigned m_finishedCount = 0;
    unsigned m_total = 0;
    unsigned m_generation = 0; // of the current download: reports of an earlier one are dropped
    bool m_active = false;

    mutable std::mutex m_lock; // the task queue and the local path list
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_worker;
};

} // namespace views

#pragma once

// The device file browser: a dialog over an instrument's storage, listed and downloaded over FTP with the
// file manager of Linkway, which it loads by name.
//
// Threads: the dialog, its lists and the row map belong to the UI thread. The connection is made on a
// thread of its own; downloads start on a worker, which asks its questions (save-as, yes/no) on the UI
// thread by blocking calls, never holding the dialog lock; queued downloads are retried on a worker at
// most once a second. Progress arrives from the file manager's monitor thread as queued calls.

#include "comm/ftp/IFileManager.h"
#include "tools/Pickerdeck/BrowserText.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QIcon>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;

namespace pickerdeck {

// The file list's rows: ".." first, then the entries the filter lets through, in listing order.
class FileListModel final : public QAbstractTableModel {
public:
    explicit FileListModel(QObject* parent) : QAbstractTableModel(parent) {}
    void Reset(std::vector<FTP_FILE_ITEM> rows);
    const std::vector<FTP_FILE_ITEM>& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QIcon IconFor(const FTP_FILE_ITEM& item) const;

    std::vector<FTP_FILE_ITEM> m_rows;
    mutable std::map<std::wstring, QIcon> m_icons; // by upper-case extension with its dot
};

// One row the user chose, as it stood when the download started.
struct ChosenRow {
    int row = 0;
    FTP_FILE_ITEM entry;
    std::wstring folder; // the remote folder it was listed in
};

class CPickerdeck : public QDialog {
    Q_OBJECT
public:
    CPickerdeck(std::wstring address, const wchar_t* filter, QWidget* parent);
    ~CPickerdeck() override;

    // Connects (once) and shows the dialog modally; the result of done().
    int exec() override;
    // Connects (once) and shows the dialog without a modal loop.
    void StartModeless();

    // Navigation, as the buttons and the list do it.
    bool ListFolder(const std::wstring& path);
    void GoToPath(const std::wstring& text);
    void GoBack();
    void Refresh();
    void EnterItem(int row);
    virtual void OnItemDoubleClick(int row);
    // Downloads the file list's selected rows on a worker (the download button, the context command).
    void StartDownloads();
    // The download list's commands on its first selected row: 32775 resume, 32776 pause, 32779 download
    // again; and whether the row's status offers them.
    void RunDownloadCommand(int command);
    static bool CommandEnabled(int command, const std::wstring& status);

    const std::wstring& CurrentFolder() const { return m_current; }
    const std::vector<std::wstring>& History() const { return m_history; }
    const FileListModel& Files() const { return *m_model; }
    QTableView* FileView() const { return m_files; }
    QTableWidget* DownloadList() const { return m_downloads; }
    bool Idle() const { return m_idle; }
    bool DownloadPaneShown() const { return m_paneShown; }
    // Whether the marquee was shown while the last listing's rows were built (large folders).
    bool MarqueeShownForLastListing() const { return m_marqueeForListing; }

    void StopAllTransfers();

    // Where browsers made afterwards take their file manager from instead of Linkway (an empty function:
    // Linkway again). For tests that play the file manager themselves.
    static void SetFileManagerFactory(std::function<IFileManager*()> factory);

protected:
    // What a finished transfer does (base: the dialog is idle again).
    virtual void OnDownloadFinished(const FTP_TRANSFER_INFO& entry);
    virtual void ResetDownloadCounters();
    // Starts the download of one row on the download worker; returns the folder later rows of the same
    // start go into (mode 1), or empty. Mode 0: one row, 2: the first of several, 1: a later one.
    virtual std::wstring DownloadItem(const ChosenRow& row, int mode, const std::wstring& folder);

    // Helpers for the download operations (any thread unless said).
    // Starts a download under the dialog lock: the file manager's result, 1 without one.
    int StartTransfer(const std::wstring& remote, const std::wstring& local);
    // Queues a download that could not start; the retry worker takes it up.
    void QueuePending(const std::wstring& local, const std::wstring& remote);
    // Asks on the UI thread and waits: a yes/no box, or a save-as name (empty when cancelled). Gives the
    // fallback when the dialog closes meanwhile.
    int AskBox(const std::wstring& text, const std::wstring& caption, unsigned type);
    int AskYesNo(const std::wstring& text, const std::wstring& caption);
    std::wstring AskSaveName(const std::wstring& suggestion);
    // Queued to the UI thread.
    void ShowDownloadPane();
    void AddFolderRow(const std::wstring& name, const std::wstring& local, const std::wstring& remote);
    // A row for a download that never ran or was given up: its status "下载中断" (UI thread).
    void MarkBroken(const std::wstring& name, const std::wstring& local, const std::wstring& remote);
    // The local path a download into `folder` stores `name` under: folder + name, or a "复件 " copy
    // beside it when a complete file is there or another download of this browser already writes to
    // that path. The path is then spoken for (any thread).
    std::wstring ClaimLocalPath(const std::wstring& folder, const std::wstring& name);
    // How many downloads wait to be retried.
    std::size_t PendingCount();
    // True when every download counted as started has finished and none waits to be retried.
    bool NothingOnItsWay();
    // A queued download was given up, or the worker that starts the chosen rows has ended (UI thread;
    // base: nothing).
    virtual void OnDownloadsSettled() {}
    // Lists a remote folder through the file manager (any thread): 0 and the entries, else the result.
    int ListRemote(const std::wstring& folder, std::list<FTP_FILE_ITEM>* items);

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    std::atomic<int> m_started{0};
    std::atomic<int> m_finished{0};
    std::atomic<bool> m_idle{true};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_starting{false}; // the chosen rows are being started

private:
    class Observer;

    void StartConnect();
    void OnConnectResult(int result);
    void OnRefreshDownloadList();
    int RowForEntry(const FTP_TRANSFER_INFO& entry, bool* found);
    int AddDownloadRow(const FTP_TRANSFER_INFO& entry);
    void SetStatus(int row, const QString& status);
    void RetryPending();
    void Layout();
    void ShowContextMenu(const QPoint& at);
    void ShowDownloadMenu(const QPoint& at);
    void JoinWorkers();

    std::wstring m_address;
    Filter m_filter;
    std::wstring m_current = L"\\";
    std::wstring m_previous = L"\\";
    std::vector<std::wstring> m_history;
    bool m_paneShown = false;
    bool m_connectStarted = false;
    bool m_connecting = false;
    bool m_marqueeForListing = false;

    // Guards m_manager and m_pending.
    std::mutex m_lock;
    IFileManager* m_manager = nullptr;
    std::deque<std::pair<std::wstring, std::wstring>> m_pending; // (local, remote)
    std::condition_variable m_retryWake;
    std::mutex m_claimLock;
    std::set<std::wstring> m_claimed; // local paths this browser's downloads were started into
    bool m_retrying = false;

    void* m_linkway = nullptr;
    std::unique_ptr<Observer> m_observer;
    std::map<std::pair<int, int>, int> m_rowMap;
    // Transfers the user paused and has not resumed or restarted since (UI thread).
    std::set<std::pair<int, int>> m_paused;

    std::thread m_connectThread;
    std::mutex m_workerLock;
    std::vector<std::thread> m_workers;

    QLabel* m_label = nullptr;
    QPushButton* m_back = nullptr;
    QComboBox* m_addressBox = nullptr;
    QPushButton* m_go = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_paneButton = nullptr;
    QTableView* m_files = nullptr;
    FileListModel* m_model = nullptr;
    QTableWidget* m_downloads = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace pickerdeck

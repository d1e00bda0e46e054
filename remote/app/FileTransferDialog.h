#pragma once

#include "remote/core/filetransfer/FileTransferMessage.h"

#include <QDialog>
#include <QElapsedTimer>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace remote {

class ExtensionWindows;
namespace filetransfer {
class FileTransfer;
}

// The file-transfer window (dialog 1042): the local folders on the left, the server's on the right, the
// transfer buttons between them, the history, the progress and the file counter below. Controls keep their
// ids as object names. Local paths end with '/', remote ones with '\'.
class FileTransferDialog : public QDialog {
    Q_OBJECT
public:
    FileTransferDialog(ExtensionWindows& owner, filetransfer::FileTransfer& engine,
                       const std::string& desktopName);

    // --- the engine's reports ---
    void AddHistory(const std::string& text);
    void ShowProgress(uint64_t done, uint64_t total);
    void ShowCounter(int index, int total);
    void AccessAnswered(bool granted);
    void VersionChanged(int version);
    void SetRemoteDrives(const std::vector<std::pair<std::string, std::string>>& items);
    void RemoteListStarted(const std::string& path);
    void AddRemoteEntry(const filetransfer::ListEntry& e);
    void RemoteListEnded();
    void SetRemoteStatus(const std::string& text);
    void ReloadRemote();
    void ReloadLocal();
    void TransferEnded();
    void ShowStop(bool shown);

    // --- what the user does (public for tests) ---
    // Lists a local folder (ends with '/').
    void ListLocal(const std::string& folder);
    void ListRemote(const std::string& folder);
    void OpenLocalItem(const QString& text);
    void OpenRemoteItem(const QString& text);
    void Send();
    void Receive();
    void StopTransfer();
    void DeleteSelected();
    void NewFolder(const QString& name);
    void RenameSelected(const QString& name);
    // Selects the items of these texts in the local (true) or remote list.
    void Select(bool local, const QStringList& texts);
    QString LocalPath() const;
    QString RemotePath() const;
    QTreeWidget* LocalList() const { return m_localList; }
    QTreeWidget* RemoteList() const { return m_remoteList; }

    // Size text and the sort order of the lists.
    static bool Less(int column, const QString& a, const QString& b);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LoadLocalDrives();
    void UpdateButtons();
    void TransferLayout(bool running);
    void SortBy(QTreeWidget* list, int column, int flag);
    QTreeWidgetItem* AddItem(QTreeWidget* list, const QString& name, const QString& size, const QString& date,
                             int icon);
    QStringList SelectedTexts(QTreeWidget* list) const;
    bool HasText(QTreeWidget* list, const QString& text) const;
    // The confirmation dialog 182: 1 Yes, 2 Yes for All, 3 No, 4 No for all.
    int Confirm(const QString& caption, const QString& text);
    bool m_localFocus = true;

    ExtensionWindows& m_owner;
    filetransfer::FileTransfer& m_engine;
    QComboBox* m_localDrives = nullptr;
    QComboBox* m_remoteDrives = nullptr;
    QLabel* m_localLabel = nullptr;
    QLabel* m_remoteLabel = nullptr;
    QPushButton* m_localRoot = nullptr;
    QPushButton* m_localUp = nullptr;
    QPushButton* m_remoteRoot = nullptr;
    QPushButton* m_remoteUp = nullptr;
    QLineEdit* m_localPath = nullptr;
    QLineEdit* m_remotePath = nullptr;
    QTreeWidget* m_localList = nullptr;
    QTreeWidget* m_remoteList = nullptr;
    QLabel* m_localStatus = nullptr;
    QLabel* m_remoteStatus = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_receive = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_newFolder = nullptr;
    QPushButton* m_rename = nullptr;
    QPushButton* m_minimize = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_historyLabel = nullptr;
    QComboBox* m_history = nullptr;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_counter = nullptr;
    QStatusBar* m_status = nullptr;
    bool m_sortUp[6] = {true, true, true, true, true, true};
    int m_lastPercent = -1;
    QElapsedTimer m_fileClock;
    bool m_accessDenied = false;
    int m_version = 2;
    QStringList m_reselect;
};

} // namespace remote

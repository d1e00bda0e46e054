#pragma once

#include "remote/core/filetransfer/ExtensionMessage.h"
#include "remote/core/filetransfer/FileTransfer.h"
#include "remote/core/filetransfer/TextChat.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace remote {

class ClientConnection;
class FileTransferDialog;
class ChatDialog;

// The file-transfer and chat side of one frame window: the engines of the session, their windows, and the
// hand-over of messages 7 and 11 from the update thread (queued copies, in arrival order, never a blocking
// call) to the window thread. The upload pump is a timer on the window thread.
class ExtensionWindows : public QObject,
                         public ExtensionSink,
                         public filetransfer::TransferObserver,
                         public chat::ChatObserver {
    Q_OBJECT
public:
    // fullScreen tells whether the session shows full screen (the frame's own or the front panel's view):
    // then the windows open, and come back, above it.
    ExtensionWindows(ClientConnection& connection, std::function<bool()> fullScreen);
    ~ExtensionWindows() override;

    // The menu and key commands: open (or bring back) the windows.
    void OpenFileTransfer();
    void OpenChat();
    FileTransferDialog* FileTransferWindow() { return m_files.get(); }
    ChatDialog* ChatWindow() { return m_chatWindow.get(); }
    filetransfer::FileTransfer& Files() { return m_ft; }
    chat::TextChat& Chat() { return m_chat; }
    // The file-transfer window closed or was minimised (shown false) or restored: the screen pauses while it
    // is open and shown (always with version 1), and a full update follows the pause.
    void FileWindowShown(bool open, bool shown);

    // ExtensionSink (update thread).
    void ExtensionMessageArrived(ExtensionMessage message) override;
    void ExtensionSessionEnded() override;

    // TransferObserver, forwarded to the file-transfer window.
    void History(const std::string& line) override;
    void Progress(uint64_t done, uint64_t total) override;
    void FileCounter(int index, int total) override;
    void AccessAnswered(bool granted) override;
    void VersionChanged(int version) override;
    void RemoteDrives(const std::vector<std::pair<std::string, std::string>>& items) override;
    void RemoteListStarted(const std::string& path) override;
    void RemoteEntry(const filetransfer::ListEntry& entry) override;
    void RemoteListEnded(int count) override;
    void RemoteStatus(const std::string& text) override;
    void ReloadRemote() override;
    void ReloadLocal() override;
    void TransferEnded(bool stopped) override;
    void SchedulePump(int ms) override;
    void StopButtonShown(bool shown) override;

    // ChatObserver.
    void OpenRequested() override;
    void CloseRequested() override;
    void Finished() override;
    void Show(const std::string& name, const std::string& text, bool remote) override;

private:
    void Dispatch(const ExtensionMessage& m);
    bool InFullScreen() const { return m_fullScreen && m_fullScreen(); }
    // Brings an open window back, above the full-screen view when there is one.
    void BringBack(QWidget& window);

    ClientConnection& m_conn;
    std::function<bool()> m_fullScreen;
    filetransfer::FileTransfer m_ft;
    chat::TextChat m_chat;
    std::unique_ptr<FileTransferDialog> m_files;
    std::unique_ptr<ChatDialog> m_chatWindow;
    QTimer m_pump;
    bool m_filesPaused = false;
};

} // namespace remote

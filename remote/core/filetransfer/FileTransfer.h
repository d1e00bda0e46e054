#pragma once

#include "base/bytes/Fd.h"
#include "remote/core/filetransfer/ExtensionMessage.h"
#include "remote/core/filetransfer/FileTransferMessage.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace remote {
class ClientConnection;
}

namespace remote::filetransfer {

// What the transfer engine tells the window (or RemoteProbe). Called on the window thread, from the
// engine's operations and from Handle and PumpStep.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    // A history line (the text alone; the window adds the date and time).
    virtual void History(const std::string& line) = 0;
    // Bytes done of the current file's total; total 0 with done 0 when a file starts.
    virtual void Progress(uint64_t done, uint64_t total)
    {
        (void)done;
        (void)total;
    }
    virtual void FileCounter(int index, int total)
    {
        (void)index;
        (void)total;
    }
    // The server allowed (or refused) file transfer; the version decides whether Rename exists.
    virtual void AccessAnswered(bool granted) { (void)granted; }
    virtual void VersionChanged(int version) { (void)version; }
    // The remote drive list: item texts ("[ C: ]", "[ My Documents ]") with their type texts.
    virtual void RemoteDrives(const std::vector<std::pair<std::string, std::string>>& items) { (void)items; }
    // A remote listing: its start (the folder as the server names it, UTF-8; empty in version 1), each
    // entry but ".", and its end.
    virtual void RemoteListStarted(const std::string& path) { (void)path; }
    virtual void RemoteEntry(const ListEntry& entry) { (void)entry; }
    virtual void RemoteListEnded(int count) { (void)count; }
    virtual void RemoteStatus(const std::string& text) { (void)text; }
    // A remote command took effect, or an upload queue ended: list the remote folder again.
    virtual void ReloadRemote() {}
    // A download queue ended: list the local folder again.
    virtual void ReloadLocal() {}
    // The queue of a transfer ended (stopped by the user or not).
    virtual void TransferEnded(bool stopped) { (void)stopped; }
    // The upload pump: run PumpStep after ms milliseconds; -1 stops it.
    virtual void SchedulePump(int ms) { (void)ms; }
    virtual void StopButtonShown(bool shown) { (void)shown; }
};

// The file-transfer side of one session: the protocol state, the queue of a transfer, downloads (with
// resume through block checksums) and uploads (with compression and unchanged blocks), folders as zip
// archives and the remote commands. Runs on the window thread: messages arrive through Handle (copies the
// update thread read whole), uploads advance through PumpStep. Local paths are UTF-8 with '/'; remote
// paths keep the server's backslashes.
class FileTransfer {
public:
    FileTransfer(ClientConnection& connection, TransferObserver& observer);
    ~FileTransfer();
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;

    // --- requests (each writes one message) ---
    void RequestAccess();
    void RequestDrives();
    // remotePath ends with a backslash.
    void ListFolder(const std::string& remotePath);
    void MakeFolder(const std::string& remotePath);
    void Delete(const std::string& remotePath);
    // Nothing is sent when either path is longer than 260 characters or the new one holds "*".
    bool Rename(const std::string& oldPath, const std::string& newPath);
    // The window closes: SessionClose in version 3 while the session runs.
    void Close();

    // --- transfers ---
    // Items are list texts: "[ name ]" for a folder, the plain name of a file. Folders end with their
    // separator ('\' remote, '/' local). Ignored while busy.
    void Receive(const std::string& remoteFolder, const std::vector<std::string>& items,
                 const std::string& localFolder);
    void Send(const std::string& localFolder, const std::vector<std::string>& items,
              const std::string& remoteFolder);
    // The Stop button: the running item ends, a partial download is deleted, the queue stops.
    void Stop();
    // One step of the upload pump (the window's timer); it schedules the next through the observer.
    void PumpStep();
    // The window is minimised (false) or shown: the pump leaves the screen a share of the line when hidden.
    void SetWindowShown(bool shown) { m_windowShown = shown; }

    // A message the update thread read.
    void Handle(const ExtensionMessage& message);
    // The session ended: whatever runs is failed and closed (a partial download stays for a resume).
    void SessionEnded();

    // --- state ---
    int ProtocolVersion() const { return m_version; }
    std::size_t BlockSize() const { return m_blockSize; }
    bool AccessGranted() const { return m_accessGranted; }
    bool AccessAnswered() const { return m_accessAnswered; }
    bool Busy() const { return m_busy; }
    bool Transferring() const { return m_queueActive; }
    int PendingDeletions() const { return m_pendingDeletions; }
    // The last transfer's queue: an item failed or was refused; the user stopped it.
    bool LastTransferFailed() const { return m_lastFailed; }
    bool LastTransferStopped() const { return m_stopRequested; }
    // The server's answer to the last remote command was a failure.
    bool LastCommandFailed() const { return m_lastCommandFailed; }
    // The remote folder (as the viewer asked for it, ending with a backslash) whose listing is the last
    // started; empty before any.
    const std::string& ListedFolder() const { return m_listedFolder; }
    // A server of the viewer's own family (the instrument's among them): it keeps names in the code page and
    // reads block checksums, so a partial download resumes. Known by the instrument's logon (a user name and
    // password) or by a file-transfer version it announced (the first version's answer included). Others,
    // x11vnc's file transfer among them, keep UTF-8 names and read no checksums.
    bool FamilyServer() const;
    // How names travel to and from this server (the option FileNameEncoding, else the server's kind).
    WireText Names() const;

private:
    struct Item {
        std::string text;
    };
    void Write(const Header& h, const std::string& data = {}, bool typed = true);
    void WriteBytes(const Header& h, const uint8_t* data, std::size_t length, bool typed = true);
    void SetVersion(int version);
    void AnswerAccess(uint32_t value);
    void OnListReply(const Header& h, const ExtensionMessage& m);
    void OnCommandReply(const Header& h, const ExtensionMessage& m);
    void OnDownloadHeader(const Header& h, const ExtensionMessage& m);
    void RefuseDownload();
    void OnDataBlock(const Header& h, const ExtensionMessage& m);
    void EndDownload();
    void OnUploadReply(const Header& h, const ExtensionMessage& m);
    void EndUpload();
    void StartQueue(bool download, const std::string& source, const std::vector<std::string>& items,
                    const std::string& destination);
    void NextItem();
    void StartItem();
    bool OfferUpload(const std::string& localPath);
    void FinishQueue();
    void Report(const char* format, std::initializer_list<std::string> parts);
    std::string ToWire(const std::string& local) const { return LocalToWire(local, Names()); }
    std::string FromWire(const std::string& wire) const { return WireToLocal(wire, Names()); }
    bool ListedAsFolder(const std::string& folder, const std::string& name) const;

    ClientConnection& m_conn;
    TransferObserver& m_observer;

    // Protocol.
    int m_version = 2;
    std::size_t m_blockSize = 8192;
    bool m_accessGranted = false;
    bool m_accessAnswered = false;
    bool m_busy = false;
    bool m_listing = false;
    int m_listCount = 0;
    int m_pendingDeletions = 0;
    bool m_windowShown = true;
    bool m_versionKnown = false; // the server announced its file-transfer version
    bool m_lastCommandFailed = false;
    // The folders of the last listing, to know an item asked for as a file that the server listed as a
    // folder.
    std::string m_listRequested;
    std::string m_listedFolder;
    std::set<std::string> m_listedFolders;

    // The queue of a transfer.
    bool m_queueActive = false;
    bool m_downloading = false; // the queue's direction
    std::vector<Item> m_queue;
    std::size_t m_next = 0;
    int m_index = 0;
    std::string m_sourceFolder;
    std::string m_destFolder;
    bool m_lastFailed = false;
    bool m_stopRequested = false;
    bool m_discardPartial = false;
    bool m_cancelSent = false;

    // The current download.
    bytes::Fd m_recvFile;
    std::string m_tempPath;
    std::string m_finalPath;
    std::string m_dateText;
    uint64_t m_recvTotal = 0;
    uint64_t m_recvDone = 0;
    int m_ackCounter = 0;
    bool m_receiving = false;
    bool m_receiveFailed = false;
    std::vector<uint8_t> m_zipBuffer;

    // The current upload.
    bytes::Fd m_sendFile;
    std::string m_sendPath;
    std::string m_archiveFolder; // the private folder of a folder's archive
    uint64_t m_sendTotal = 0;
    uint64_t m_sendDone = 0;
    bool m_sending = false;
    bool m_sendEnded = false;
    bool m_sendFailed = false;
    bool m_compressAllowed = false;
    bool m_pumpRunning = false;
    std::vector<uint8_t> m_remoteChecksums;
    std::size_t m_checksumCursor = 0;
    std::vector<uint8_t> m_chunk;
};

} // namespace remote::filetransfer

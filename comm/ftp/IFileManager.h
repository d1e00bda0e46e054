#pragma once

#include <cstdint>
#include <list>
#include <string>

// One entry of an instrument folder listing.
struct FTP_FILE_ITEM {
    uint8_t type = 0;  // 1 file, 0 folder
    std::wstring name; // decoded from UTF-8, at most 511 characters
    std::wstring time; // the listing's time text as the instrument sends it, at most 15 characters
    std::wstring size; // decimal text, "0" for folders, at most 23 characters
};

// Transfer states of FTP_TRANSFER_INFO::state.
enum FtpTransferState : int32_t {
    kFtpDownloading = 0, // also the state of a resumed or restarted transfer
    kFtpStopped = 1,     // ended early without a socket error (stop request or closed data connection)
    kFtpStoppedByUser = 2,
    kFtpFinished = 3,
    kFtpFailed = 4,  // the file could not be fetched: broken data connection, or refused by the instrument
    kFtpWaiting = 6, // record created, the file has not started
};

// The progress of one file of a transfer. In an update, -1 (size, percent, id, file index), an empty path
// and state 6 mean "keep the stored value".
struct FTP_TRANSFER_INFO {
    int32_t id = -1;
    std::wstring remote;
    std::wstring local;
    int64_t size = -1;
    double percent = -1;
    int32_t state = kFtpWaiting;
    int32_t fileIndex = -1; // 1, 2, 3 ... per file of a folder download; -2 for a single file
    uint8_t reported = 0;   // set once the record has been handed out in its final state
    // With state kFtpFailed: the system's error number (errno) of the local file that could not be created
    // or written; 0 when the local side did not fail. Every update that carries a state carries its own.
    int32_t localError = 0;
};

// Implemented by the users of the file manager to receive progress.
class IFileManagerObserver {
public:
    // Called about once a second on the manager's monitor thread, with the manager's progress lock held:
    // copy what is needed and return; never call the manager from here. The result is not used.
    virtual int OnProgress(std::list<FTP_TRANSFER_INFO>* transfers) = 0;
    virtual ~IFileManagerObserver() = default;
};

// The instrument's stored files over FTP. Created by CreateLinkwayFM, destroyed by Release. Paths given as
// wide text are converted to the ANSI code page for the FTP commands; DeleteFile and SendRdm take them in
// that code page already.
class IFileManager {
public:
    // 0 connected, 1 out of memory, 2 log-in failed. Call once.
    virtual int Connect(const wchar_t* host) = 0;
    // 0, 1 null observer, 4 no client or monitor not started.
    virtual int StartMonitor(IFileManagerObserver* observer) = 0;
    // 0, 4 no client or no monitor.
    virtual int StopMonitor() = 0;
    // Appends the folder's entries to items. 0, 1 failed or no client, 2 no connection.
    virtual int List(const wchar_t* dir, std::list<FTP_FILE_ITEM>* items) = 0;
    // Starts fetching a file or a whole folder in the background. 0 started, 1 failed or no client,
    // 2 log-in refused.
    virtual int Download(const wchar_t* remote, const wchar_t* local) = 0;
    // Transfer control by the id and file index of a progress record: 0 done, 1 not found or no client;
    // Resume and Restart give the result of the new start.
    virtual int StopTransfer(int id, int fileIndex) = 0;
    virtual int CancelTransfer(int id, int fileIndex) = 0;
    virtual int ResumeTransfer(int id, int fileIndex) = 0;
    virtual int RestartTransfer(int id, int fileIndex) = 0;
    // Stops the monitor and every transfer and destroys the manager. Callers hold the manager in a
    // Utility::ReleasePtr from the moment CreateLinkwayFM returns it.
    virtual void Release() = 0;
    // 1 deleted / accepted, 0 failed or no client, 2 no connection.
    virtual int DeleteFile(const char* path) = 0;
    virtual int SendRdm(const char* path) = 0;

protected:
    ~IFileManager() = default;
};

// A new file manager without connection, or null when out of memory.
extern "C" ORVIX_EXPORT IFileManager* CreateLinkwayFM();
using CreateLinkwayFMFn = IFileManager* (*)();

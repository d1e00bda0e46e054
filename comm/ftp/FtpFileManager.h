#pragma once

#include "comm/ftp/IFileManager.h"

#include <memory>
#include <string>

class FtpClient;

// The FTP service of the instruments, a deployment setting: [FTP] User, Password and Port in
// Config/Ftp.ini. User and password are empty when missing (the log-in then fails); the port is 21 unless
// the file names another one.
struct FtpAccount {
    std::string user;
    std::string password;
    int port = 21;
    int probeIntervalMs = 8000; // [FTP] ProbeIntervalMs: idle time before the listing connection is proved
};
FtpAccount ReadFtpAccount();

// IFileManager over one FtpClient, created by Connect.
class FtpFileManager final : public IFileManager {
public:
    FtpFileManager() = default;
    ~FtpFileManager();

    int Connect(const wchar_t* host) override;
    int StartMonitor(IFileManagerObserver* observer) override;
    int StopMonitor() override;
    int List(const wchar_t* dir, std::list<FTP_FILE_ITEM>* items) override;
    int Download(const wchar_t* remote, const wchar_t* local) override;
    int StopTransfer(int id, int fileIndex) override;
    int CancelTransfer(int id, int fileIndex) override;
    int ResumeTransfer(int id, int fileIndex) override;
    int RestartTransfer(int id, int fileIndex) override;
    void Release() override;
    int DeleteFile(const char* path) override;
    int SendRdm(const char* path) override;

private:
    std::shared_ptr<FtpClient> m_client;
};

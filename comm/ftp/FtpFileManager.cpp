/*
 * Turns file manager calls into calls on one FtpClient, which Connect builds from the host and the
 * settings in Ftp.ini. While there is no client, the methods answer with a fixed code of their own
 * that differs by method: 0, 1, 2 or 4 do not mean the same everywhere. Remote wide paths go out
 * in the ANSI code page, local ones as UTF-8. Release deletes the object, so the pointer is dead
 * afterwards.
 */
#include "comm/ftp/FtpFileManager.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "comm/ftp/FtpClient.h"
#include "compat/ini/PrivateProfile.h"

#include <new>

namespace {

std::string ansi(const wchar_t* text)
{
    return text ? Unicode2MBCS(text) : std::string();
}

// Local paths reach the file system as UTF-8.
std::string localPath(const wchar_t* text)
{
    return text ? Utility::wstringToString(text, Utility::lenientConversion) : std::string();
}

} // namespace

FtpAccount ReadFtpAccount()
{
    const std::string file = Utility::JoinPath(Utility::GetConfigFolder(), "Ftp.ini");
    FtpAccount account;
    account.user = compat::GetProfileText("FTP", "User", "", file);
    account.password = compat::GetProfileText("FTP", "Password", "", file);
    account.port = static_cast<int>(GetPrivateProfileInt("FTP", "Port", 21, file.c_str()));
    const int probe = static_cast<int>(GetPrivateProfileInt("FTP", "ProbeIntervalMs", 8000, file.c_str()));
    // A zero or negative interval counts as unset: 0 gives 8000, while 400 is kept.
    account.probeIntervalMs = probe > 0 ? probe : 8000;
    return account;
}

FtpFileManager::~FtpFileManager()
{
    if (m_client)
        m_client->Shutdown();
}

int FtpFileManager::Connect(const wchar_t* host)
{
    try {
        // The earlier client goes first, so if building the new one runs out of memory, m_client
        // is null and later calls see no client.
        if (m_client) {
            m_client->Shutdown();
            m_client.reset();
        }
        FtpAccount account = ReadFtpAccount();
        m_client = FtpClient::Create(ansi(host), account.port, account.user, account.password,
                                     account.probeIntervalMs);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // After a refused log-in m_client stays set, so later calls reach the client and get its
    // answer instead of the code for a missing one.
    return m_client->ConnectForTransfer(-1) >= 0 ? 0 : 2;
}

int FtpFileManager::StartMonitor(IFileManagerObserver* observer)
{
    if (!observer)
        return 1;
    // The observer is checked first: a null observer without a client gives 1, not 4.
    if (!m_client)
        return 4;
    return m_client->StartMonitor(observer);
}

int FtpFileManager::StopMonitor()
{
    return m_client ? m_client->StopMonitor() : 4;
}

int FtpFileManager::List(const wchar_t* dir, std::list<FTP_FILE_ITEM>* items)
{
    if (!m_client || !items)
        return 1;
    return m_client->List(ansi(dir), *items);
}

int FtpFileManager::Download(const wchar_t* remote, const wchar_t* local)
{
    if (!m_client)
        return 1;
    return m_client->DownLoadDirOrFile(ansi(remote), localPath(local), false, 0);
}

int FtpFileManager::StopTransfer(int id, int fileIndex)
{
    return m_client ? m_client->StopTransfer(id, fileIndex) : 1;
}

int FtpFileManager::CancelTransfer(int id, int fileIndex)
{
    return m_client ? m_client->CancelTransfer(id, fileIndex) : 1;
}

int FtpFileManager::ResumeTransfer(int id, int fileIndex)
{
    return m_client ? m_client->ResumeTransfer(id, fileIndex) : 1;
}

int FtpFileManager::RestartTransfer(int id, int fileIndex)
{
    return m_client ? m_client->RestartTransfer(id, fileIndex) : 1;
}

void FtpFileManager::Release()
{
    if (m_client) {
        m_client->StopMonitor();
        m_client->Shutdown();
        // With the pointer empty, the destructor run by delete does not shut the client down a
        // second time.
        m_client.reset();
    }
    delete this;
}

int FtpFileManager::DeleteFile(const char* path)
{
    // Here 0 is the failure and 1 the success, the reverse of List and Download.
    if (!m_client || !path)
        return 0;
    return m_client->Delete(path);
}

int FtpFileManager::SendRdm(const char* path)
{
    if (!m_client || !path)
        return 0;
    return m_client->Rdm(path);
}

extern "C" IFileManager* CreateLinkwayFM()
{
    return new (std::nothrow) FtpFileManager;
}

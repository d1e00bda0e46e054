// What the tests of an instrument's storage share, the host's storage runs and downloads and the
// ride-through test's online recording alike: the instruments' FTP peer serving a folder (the simulated
// QW750's storage folder, or files a test lays out), temporary folders, and file helpers. The test target
// defines FTP_SERVER_SCRIPT, the peer's script.
#pragma once

#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "tests/support/XServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace storagetest {

namespace fs = std::filesystem;

// The instruments' FTP peer serving root on 127.0.0.1 at a free port, written into the run's Ftp.ini
// (rate: bytes a second, 0 unlimited).
class FtpPeer {
public:
    explicit FtpPeer(const fs::path& root, int rate = 0)
    {
        static const char kUser[] = "vexu";
        static const char kPassword[] = "vexu";
        std::vector<std::string> args = {
            "/usr/bin/python3", FTP_SERVER_SCRIPT, "--root",    root.string(), "--user", kUser,
            "--password",       kPassword,         "--address", "127.0.0.1",   "--port", "0"};
        if (rate)
            args.insert(args.end(), {"--rate", std::to_string(rate)});
        m_pid = support::SpawnListening(std::move(args), m_port);
        const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "Ftp.ini");
        WritePrivateProfileString("FTP", "User", kUser, ini.c_str());
        WritePrivateProfileString("FTP", "Password", kPassword, ini.c_str());
        WritePrivateProfileString("FTP", "Port", std::to_string(m_port).c_str(), ini.c_str());
    }
    ~FtpPeer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    FtpPeer(const FtpPeer&) = delete;
    FtpPeer& operator=(const FtpPeer&) = delete;
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

struct TempFolder {
    TempFolder()
    {
        char name[] = "/tmp/storage-run-XXXXXX";
        if (::mkdtemp(name))
            path = name;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

inline void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file and folder below folder, relative to it.
inline std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

} // namespace storagetest

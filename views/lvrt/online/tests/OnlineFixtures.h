#pragma once

// What the online tests share: the instruments' FTP peer, a temporary folder and file helpers.

#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "tests/support/XServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace lvrttest {

namespace fs = std::filesystem;

// The instruments' FTP peer serving root on 127.0.0.1 at a free port, written into the data folder's
// Ftp.ini, where the control's file manager takes its account and port from.
class FtpPeer {
public:
    explicit FtpPeer(const fs::path& root)
    {
        m_pid =
            support::SpawnListening({"/usr/bin/python3", FTP_SERVER_SCRIPT, "--root", root.string(), "--user",
                                     "vexu", "--password", "vexu", "--address", "127.0.0.1", "--port", "0"},
                                    m_port);
        const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "Ftp.ini");
        WritePrivateProfileString("FTP", "User", "vexu", ini.c_str());
        WritePrivateProfileString("FTP", "Password", "vexu", ini.c_str());
        WritePrivateProfileString("FTP", "Port", std::to_string(m_port).c_str(), ini.c_str());
    }
    ~FtpPeer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

struct TempFolder {
    TempFolder()
    {
        char name[] = "/tmp/lvrt-online-XXXXXX";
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

inline std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

} // namespace lvrttest

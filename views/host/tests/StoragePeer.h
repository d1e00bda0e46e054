// What the tests of a storage run and its download share: the instruments' FTP peer serving a folder (the
// simulated QW750's storage folder, or files a test lays out), temporary folders, and file helpers. The
// test target defines FTP_SERVER_SCRIPT, the peer's script.
#pragma once

#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/XServer.h"
#include "views/host/AnalysisProg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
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

// Answers the questions of a view's stop as the user does: the folder question with folder (it must ask
// for a folder under "目录选择" and open on the data folder), and every message box through the asker
// installed before, keeping what the status bar said (the last of status()) when the download was offered.
// The askers before it come back when it goes.
class StopAnswers {
public:
    StopAnswers(const fs::path& folder, std::function<std::vector<std::wstring>()> status)
    {
        namespace wm = compat::winmsg;
        const std::wstring data = fs::path(Utility::GetAppDataFolder()).wstring();
        m_files = wm::SetFileAsker([folder, data](const wm::FileQuestion& q) {
            EXPECT_EQ(q.kind, wm::FileQuestionKind::Folder);
            EXPECT_EQ(q.caption, L"目录选择");
            EXPECT_EQ(q.start, data);
            return std::vector<std::wstring>{folder.wstring()};
        });
        m_boxes = wm::SetAsker({});
        wm::SetAsker([this, status = std::move(status)](const wm::Question& q) {
            const auto texts = status();
            if (q.text == L"是否下载终端数据?" && !texts.empty())
                statusAtQuestion = texts.back();
            return m_boxes ? m_boxes(q) : 0;
        });
    }
    ~StopAnswers()
    {
        compat::winmsg::SetFileAsker(std::move(m_files));
        compat::winmsg::SetAsker(std::move(m_boxes));
    }
    StopAnswers(const StopAnswers&) = delete;
    StopAnswers& operator=(const StopAnswers&) = delete;
    std::wstring statusAtQuestion;

private:
    compat::winmsg::FileAsker m_files;
    compat::winmsg::Asker m_boxes;
};

// Watches for the download's progress window, which runs modally inside a view's stop: once it has ended,
// keeps the text it shows and closes it with its button, as the user does. started runs when the window
// first shows, ended when it has ended (before it closes), each with the window.
class ProgressWatch {
public:
    ProgressWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = dynamic_cast<views::CAnalysisProg*>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                if (!seen) {
                    seen = true;
                    if (started)
                        started(*dialog);
                }
                if (!dialog->Ended() || closed)
                    continue;
                shown = dialog->findChild<QLineEdit*>("2012")->text().toStdWString();
                if (ended)
                    ended(*dialog);
                closed = true;
                dialog->findChild<QPushButton*>("2")->click();
            }
        });
        m_timer.start(20);
    }
    std::function<void(views::CAnalysisProg&)> started, ended;
    bool seen = false;
    bool closed = false;
    std::wstring shown; // the read-only edit's text at the end

private:
    QTimer m_timer;
};

} // namespace storagetest

// What the tests of a storage run and its download share beside the FTP peer and the folder helpers of
// tests/support/FtpPeer.h: the answers to a view's stop and the watch on the download's progress window.
// The test target defines FTP_SERVER_SCRIPT, the peer's script.
#pragma once

#include "base/ProgramFolder.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/FtpPeer.h"
#include "views/host/AnalysisProg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace storagetest {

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

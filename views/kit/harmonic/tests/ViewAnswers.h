// What the harmonic views' tests answer for the user: every message box (yes to a question, else OK; its
// caption and text kept), every result tip (its verdict kept) and the save dialog (saveName typed in);
// StartAnswers accepts the start tip as well. ServeUntil serves the window's events until a condition holds.
#pragma once

#include "compat/winmsg/WinMsg.h"
#include "views/kit/harmonic/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <string>
#include <vector>

namespace overtoniatest {

struct ViewAnswers {
    ViewAnswers()
    {
        namespace wm = compat::winmsg;
        previous = wm::SetAsker([this](const wm::Question& q) {
            boxes.push_back(QString::fromStdWString(q.caption + L": " + q.text).toStdString());
            return (q.type & wm::MB_TYPEMASK) == wm::MB_YESNO ? wm::IDYES : wm::IDOK;
        });
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* tip = dynamic_cast<overtonia::CResultTipDlg*>(modal)) {
                tips.push_back(tip->Result().toStdString());
                tip->accept();
            } else if (auto* save = dynamic_cast<overtonia::CSaveDlg*>(modal)) {
                save->findChild<QLineEdit*>(QStringLiteral("6196"))
                    ->setText(QString::fromStdString(saveName));
                save->accept();
            }
        });
        timer.start(10);
    }
    ~ViewAnswers() { compat::winmsg::SetAsker(previous); }
    ViewAnswers(const ViewAnswers&) = delete;
    ViewAnswers& operator=(const ViewAnswers&) = delete;

    compat::winmsg::Asker previous;
    QTimer timer;
    std::vector<std::string> boxes;
    std::vector<std::string> tips;
    std::string saveName;
};

struct StartAnswers : ViewAnswers {
    StartAnswers()
    {
        QObject::connect(&starter, &QTimer::timeout, [] {
            if (auto* tip = dynamic_cast<overtonia::CStartTestTip*>(QApplication::activeModalWidget()))
                tip->accept();
        });
        starter.start(5);
    }
    QTimer starter;
};

template <class Done> bool ServeUntil(Done done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

} // namespace overtoniatest

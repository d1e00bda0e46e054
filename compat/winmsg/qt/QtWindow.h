#pragma once

#include "compat/winmsg/WinMsg.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

namespace compat::winmsg {

// A window handle for a Qt object of the user-interface thread: posted messages arrive as events in its
// thread's event loop, sent ones when that thread serves them, timers as WM_TIMER. Widgets own one and
// route its messages to their handlers. Created and destroyed on the owning thread; messages still queued
// when it goes are dropped and what they carry is discarded.
class QtWindow : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit QtWindow(Handler handler, QObject* parent = nullptr);
    ~QtWindow() override;

    HWND hwnd() const { return m_hwnd; }

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    class Target;
    friend class Target;

    Handler m_handler;
    std::unique_ptr<Target> m_target;
    std::map<UINT_PTR, int> m_timers; // our id -> Qt's timer id
    HWND m_hwnd = nullptr;
};

// The message layer of the user interface: one object on the user-interface thread, made after the
// QApplication and destroyed before it. While it lives, sends from other threads reach that thread's
// windows from its event loop, and MessageBox shows a QMessageBox on the user-interface thread (a worker
// that asks waits for the answer, also while the user-interface thread joins it).
class QtMessageLayer {
public:
    QtMessageLayer();
    ~QtMessageLayer();
    QtMessageLayer(const QtMessageLayer&) = delete;
    QtMessageLayer& operator=(const QtMessageLayer&) = delete;

    // The answer of a message box shown now, on the calling (user-interface) thread.
    static int ShowMessageBox(const Question& question);
    // The files chosen in a file dialog shown now, on the calling (user-interface) thread.
    static std::vector<std::wstring> ShowFileDialog(const FileQuestion& question);

private:
    std::unique_ptr<QObject> m_server;
    std::unique_ptr<QtWindow> m_asking;
    Asker m_previous;
    FileAsker m_previousFileAsker;
    DocumentOpener m_previousOpener;
};

} // namespace compat::winmsg

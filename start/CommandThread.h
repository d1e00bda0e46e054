#pragma once

#include "compat/mailslot/Mailslot.h"
#include "compat/winmsg/WinMsg.h"

#include <atomic>
#include <string>
#include <sys/types.h>
#include <thread>

namespace start {

// The start page's worker: creates the start mailslot (in its constructor, before anything is launched, so
// that the main program's start message is never lost), launches the main program from the program folder
// and waits until the start message arrives or the main program's process is gone. Then it prints what
// happened and posts WM_DESTROY to the splash window; it never touches the window otherwise.
class CommandThread {
public:
    // window: the splash window's handle; program: the main program's path.
    CommandThread(compat::winmsg::HWND window, std::string program);
    // Asks the worker to stop (when the splash went first) and joins it.
    ~CommandThread();
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;

    void Start();

private:
    void Run();
    // The main program's process id, 0 when it could not be launched.
    pid_t Launch() const;
    bool IsRunning(pid_t pid) const;

    compat::winmsg::HWND m_window;
    std::string m_program;
    compat::mailslot::MailslotReader m_reader;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace start

/*
 * Starts the main program on a worker thread, then alternates between reading the mailslot and
 * checking the child until one of them settles the result or m_stop is set. The destructor joins
 * the thread, so it may wait for a read that is still running.
 */
#include "start/CommandThread.h"

#include "base/TextConvert.h"
#include "start/SplashWindow.h"

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace start {

namespace {

constexpr const char* kMailslot = "\\\\.\\mailslot\\Orvix_COMMAND";
constexpr const wchar_t* kStartText = L"Orvix_START";
constexpr auto kReadTimeout = std::chrono::milliseconds(300);

} // namespace

CommandThread::CommandThread(compat::winmsg::HWND window, std::string program)
    : m_window(window), m_program(std::move(program)), m_reader(kMailslot)
{
}

CommandThread::~CommandThread()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void CommandThread::Start()
{
    m_thread = std::thread([this] { Run(); });
}

pid_t CommandThread::Launch() const
{
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(m_program.c_str()), nullptr};
    if (::posix_spawn(&pid, m_program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return 0;
    return pid;
}

bool CommandThread::IsRunning(pid_t pid) const
{
    // Launch gives 0 on failure, and waitpid would take 0 as any child of the process group.
    if (pid <= 0)
        return false;
    // The main program is our child: it is gone once waitpid reaps it (or it was reaped already).
    return ::waitpid(pid, nullptr, WNOHANG) == 0;
}

void CommandThread::Run()
{
    pid_t pid = Launch();
    const char* result = nullptr;
    while (!m_stop) {
        std::string message;
        bool got = m_reader.Read(message, kReadTimeout);
        if (got) {
            message.push_back('\0');
            std::string text(message.c_str()); // up to the first NUL
            if (MBCS2Unicode(text.c_str()) == kStartText) {
                result = "orvix start";
                break;
            }
        }
        // Checked after the mailslot, so a start text already read wins over a child that has
        // ended.
        if (!IsRunning(pid)) {
            result = "orvix not exist";
            break;
        }
        if (!got && !m_reader.valid())
            std::this_thread::sleep_for(kReadTimeout); // no mailslot: reads fail at once, so pace the checks
    }
    // No result means that m_stop ended the loop, and nothing is printed.
    if (result) {
        std::printf("%s\n", result);
        // Output to a pipe is block buffered, so a reader would otherwise get the line only at
        // exit.
        std::fflush(stdout);
    }
    compat::winmsg::PostMessage(m_window, kWmDestroy, 0, 0);
}

} // namespace start

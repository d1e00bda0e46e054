/*
 * Runs the simulator as a child process and exchanges text with it over loopback TCP. Spawn starts
 * the child and WaitFor polls for its end; both serve the long-lived SimProcess object and the
 * one-shot runToEnd. The SimProcess constructor blocks until the child has printed its port, its
 * output has ended or 20 seconds have passed. SimLink connects to a given port and carries bytes
 * received beyond one reply over to the next read.
 */
#include "sim/tests/SimProcess.h"

#include "base/ProgramFolder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qwsim::test {

namespace {

using Clock = std::chrono::steady_clock;

// Returns the child's pid, or -1. With stdoutRead the caller receives the read end of a pipe on
// the child's standard output and has to close it; without it that output is discarded.
pid_t Spawn(const std::vector<std::string>& args, int* stdoutRead)
{
    std::vector<std::string> full{SimProcess::programPath()};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of full, so full must not change from here until the spawn.
    for (std::string& a : full)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (stdoutRead) {
        // O_CLOEXEC keeps both pipe ends out of the child. The dup2 action gives it the write end
        // as its standard output, a copy without that flag.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (stdoutRead) {
        ::close(pipeFds[1]);
        if (rc != 0) {
            ::close(pipeFds[0]);
            return -1;
        }
        *stdoutRead = pipeFds[0];
    }
    return rc == 0 ? pid : -1;
}

// Waits for the child with a limit; its status, or nullopt when it is still running.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (true) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return status;
        // A failed waitpid, for instance when there is no such child, counts as ended. runToEnd
        // finds no normal exit in the -1 and returns -1 itself.
        if (r < 0)
            return -1;
        if (Clock::now() > end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

std::string SimProcess::programPath()
{
    return Utility::JoinPath(Utility::GetProgramFolder(), "qwsim");
}

SimProcess::SimProcess(std::vector<std::string> args)
{
    args.push_back("--port");
    args.push_back("0");
    m_pid = Spawn(args, &m_stdout);
    if (m_pid < 0)
        return;
    // The first line is "port <n>".
    std::string line;
    const auto end = Clock::now() + std::chrono::seconds(20);
    // The line may arrive in pieces, so they are collected up to the line feed. Polling in steps
    // of 100 ms lets the loop look at its deadline even when the child prints nothing.
    while (line.find('\n') == std::string::npos && Clock::now() < end) {
        pollfd p{m_stdout, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(m_stdout, buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    unsigned port = 0;
    // "port 5025" gives 5025. 0 and numbers above 65535 are refused, and m_port stays 0, which
    // started() reports as a failed start.
    if (std::sscanf(line.c_str(), "port %u", &port) == 1 && port > 0 && port < 65536)
        m_port = static_cast<std::uint16_t>(port);
}

std::optional<int> SimProcess::stop()
{
    if (m_pid < 0)
        return std::nullopt;
    ::kill(m_pid, SIGTERM);
    std::optional<int> status = WaitFor(m_pid, std::chrono::seconds(10));
    if (!status) {
        ::kill(m_pid, SIGKILL);
        WaitFor(m_pid, std::chrono::seconds(10));
    }
    // Clearing the pid makes a later stop(), such as the destructor's, return at once instead of
    // signalling a number the system may have given to another process.
    m_pid = -1;
    return status;
}

SimProcess::~SimProcess()
{
    stop();
    if (m_stdout >= 0)
        ::close(m_stdout);
}

int SimProcess::runToEnd(const std::vector<std::string>& args, std::chrono::seconds limit)
{
    const pid_t pid = Spawn(args, nullptr);
    if (pid < 0)
        return -1;
    std::optional<int> status = WaitFor(pid, limit);
    if (!status) {
        ::kill(pid, SIGKILL);
        WaitFor(pid, std::chrono::seconds(10));
        return -1;
    }
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

SimLink::SimLink(std::uint16_t port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

SimLink::~SimLink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SimLink::sendRaw(const std::string& text)
{
    std::size_t sent = 0;
    while (m_fd >= 0 && sent < text.size()) {
        // send may take only part of the text, so the loop goes on from sent. MSG_NOSIGNAL turns a
        // closed peer into an error return; otherwise SIGPIPE would end the test program.
        const ssize_t n = ::send(m_fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return m_fd >= 0;
}

SimLink::Status SimLink::readReply(std::string& reply, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    std::vector<char> buf(1 << 20);
    while (true) {
        // The buffer is searched before the socket is read: if "a\nb\n" arrives at once, this call
        // returns "a" and the next one "b" without waiting.
        if (const std::size_t lf = m_buffered.find('\n'); lf != std::string::npos) {
            reply = m_buffered.substr(0, lf);
            m_buffered.erase(0, lf + 1);
            return Status::Ok;
        }
        // The time left is worked out anew on each pass, so partial data or an interrupted poll
        // does not extend the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return Status::Timeout;
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return Status::Timeout;
        const ssize_t n = ::recv(m_fd, buf.data(), buf.size(), 0);
        if (n <= 0)
            return Status::Closed;
        m_buffered.append(buf.data(), static_cast<std::size_t>(n));
    }
}

std::optional<std::string> SimLink::query(const std::string& text)
{
    std::string reply;
    if (!command(text) || readReply(reply) != Status::Ok)
        return std::nullopt;
    return reply;
}

} // namespace qwsim::test

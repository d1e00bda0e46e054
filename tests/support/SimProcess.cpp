/*
 * Starts the simulator as a child process, learns from its standard output which port it listens
 * on, and ends it again. The constructor sets m_pid, then m_stdout is read to find m_port; stop()
 * and the destructor work from m_pid, where -1 means that no child is left to end. runToEnd uses
 * the same helpers but keeps no state. SimCommand needs only an address and a port, so it does not
 * depend on a SimProcess object.
 */
#include "tests/support/SimProcess.h"

#include "base/ProgramFolder.h"

#include <algorithm>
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

namespace support {

namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& args, bytes::Fd* stdoutRead)
{
    std::vector<std::string> full{SimProcess::programPath()};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : full)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (stdoutRead) {
        // O_CLOEXEC keeps both pipe ends out of other children; the dup2 action below gives this
        // child a copy on its standard output without that flag.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (stdoutRead) {
        bytes::Fd write(pipeFds[1]);
        bytes::Fd read(pipeFds[0]);
        if (rc != 0)
            return -1;
        *stdoutRead = std::move(read);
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
        // There is no such child to wait for. As a status, -1 does not count as a normal exit, so
        // runToEnd returns -1 for it as well.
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
    if (std::find(args.begin(), args.end(), "--port") == args.end()) {
        args.push_back("--port");
        args.push_back("0");
    }
    m_pid = Spawn(args, &m_stdout);
    if (m_pid < 0)
        return;
    // The first line is "port <n>".
    std::string line;
    const auto end = Clock::now() + std::chrono::seconds(20);
    // A read can end inside the number, "port 50" and then "25\n", so bytes are gathered up to the
    // newline. A poll waits at most 100 ms, so the 20 s limit is looked at even while nothing is
    // printed.
    while (line.find('\n') == std::string::npos && Clock::now() < end) {
        pollfd p{m_stdout.get(), POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(m_stdout.get(), buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    unsigned port = 0;
    // "port 5025\n" gives 5025. With 0 or 70000, or with other text, m_port stays 0: started() is
    // then false, though the child may run on until stop().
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
    // Once reaped, the pid may be given to another process, so it is forgotten: a second stop(),
    // such as the destructor's after a test's own, sends no signal.
    m_pid = -1;
    return status;
}

SimProcess::~SimProcess()
{
    stop();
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

std::string SimCommand(const char* address, int port, const std::string& command)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address, &to.sin_addr);
    std::string reply;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        const std::string line = command + ";\n";
        if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
            command.back() == '?') {
            char c = 0;
            pollfd p{fd, POLLIN, 0};
            // The 5 s hold for each byte, not for the whole reply; the newline ends the reply and
            // is left out of it.
            while (::poll(&p, 1, 5000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n')
                reply += c;
        }
    }
    ::close(fd);
    return reply;
}

} // namespace support

/*
 * Starts child processes for the tests, waits for them and collects what they print; the X server,
 * the screenshots and the rerun of the test program are built on that. Spawn gives 0 when it fails
 * and WaitForExit answers -1 to that, so the two can be chained without a check between them.
 * After WaitForExit the pid is used up and must not be waited for again. An XServer object ties
 * one Xvfb to its lifetime: the constructor blocks while it waits for the display number, and the
 * destructor ends the server.
 */
#include "tests/support/XServer.h"

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace support {

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& settings, int outFd)
{
    if (args.empty())
        return 0;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string& setting : settings) {
        // The name keeps its '=', so "DISPLAY=:5" replaces an inherited "DISPLAY=:0" but leaves
        // "DISPLAY_X=1" alone. Each setting must therefore contain one; of two with the same name
        // the later stays.
        const std::string name = setting.substr(0, setting.find('=') + 1);
        std::erase_if(env, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
        env.push_back(setting);
    }
    std::vector<char*> argv, envp;
    // argv points into this copy and envp into env, so neither vector may change once the pointers
    // are taken.
    std::vector<std::string> arguments = args;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// Starts args[0], which must be a path since PATH is not searched, and blocks until the child
// prints its first line or closes its output. Without a "PORT <n>" line, port keeps the value the
// caller gave it.
pid_t SpawnListening(std::vector<std::string> args, int& port)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::FILE* out = ::fdopen(fds[0], "r");
    char line[64] = {};
    if (out && std::fgets(line, sizeof line, out))
        std::sscanf(line, "PORT %d", &port);
    if (out)
        std::fclose(out);
    return pid;
}

int WaitForExit(pid_t pid, std::chrono::milliseconds limit)
{
    // To waitpid and kill, 0 and -1 stand for groups of processes: kill(0, SIGKILL) would end the
    // test program itself, so the result of a failed start stops here.
    if (pid <= 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

XServer::XServer(const std::string& screen)
{
    int fds[2];
    // Plain pipe() leaves the descriptors open in the child, which is needed because Xvfb is told
    // fds[1] by its number.
    if (::pipe(fds) != 0)
        return;
    // Xvfb picks a free display and writes its number to the descriptor, so parallel tests never meet. It
    // does not reset when its last client leaves: a client connecting while it resets (the next tool a
    // test runs, a program it starts) is now and then turned away on a busy machine.
    m_pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                   "-noreset"});
    ::close(fds[1]);
    std::string number;
    char c = 0;
    pollfd wait{fds[0], POLLIN, 0};
    // "99\n" becomes the display ":99". If Xvfb ends early the read returns 0, as the parent's
    // writing end is already closed, and the loop stops without waiting out the 20 s.
    while (m_pid > 0 && ::poll(&wait, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number.push_back(c);
    ::close(fds[0]);
    if (!number.empty())
        m_display = ":" + number;
}

XServer::~XServer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        WaitForExit(m_pid, std::chrono::seconds(10));
    }
}

int RunSelfOnDisplay(const std::string& display, const std::string& filter, const std::string& childVariable,
                     std::chrono::milliseconds limit)
{
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // The sanitizer lets the later of two equal names win, so appending is enough to override a
    // strict_string_checks=1 further ahead.
    asan += (asan.empty() ? "" : ":") + std::string("strict_string_checks=0");
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return -1;
    self[length] = '\0';
    const pid_t child = Spawn({self, "--gtest_filter=" + filter},
                              {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", childVariable + "=1",
                               "ASAN_OPTIONS=" + asan, "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS});
    return child > 0 ? WaitForExit(child, limit) : -1;
}

bool Screenshot(const std::string& display, const std::filesystem::path& file)
{
    std::error_code error;
    // The old picture goes first, so that a file found afterwards can only come from this call.
    std::filesystem::remove(file, error);
    const pid_t pid = Spawn({"import", "-display", display, "-window", "root", file.string()});
    return WaitForExit(pid, std::chrono::seconds(60)) == 0 && std::filesystem::exists(file, error);
}

std::string ReadUntilClosed(int fd, std::chrono::seconds limit)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // poll takes a negative timeout as no limit at all, so a used-up limit has to be caught
        // before the call.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

int ReadUntilExit(int fd, pid_t child, std::chrono::seconds limit, std::string& text)
{
    int status = -1;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // While the child runs, a poll waits up to 200 ms, and only a quiet pipe leads to the exit
        // check below. After the exit the timeout is 0: the loop drains what is left and stops,
        // even if another process still holds the writing end.
        const int ready = ::poll(&p, 1, ended ? 0 : 200);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (ended)
            break; // everything the child wrote has been read
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    // The output closed or the limit passed before the exit was seen: the child gets 10 s more and
    // is then killed. Otherwise it is already reaped and its status is in hand.
    if (!ended)
        return WaitForExit(child, std::chrono::seconds(10));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace support

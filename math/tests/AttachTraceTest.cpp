// The load and unload trace lines, seen in a fresh process: this test program run again with only the child
// case selected, which loads the library by name and ends.
#include "compat/module/Module.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare environ; the parent test copies this list to build the
// child's environment.
extern char** environ;

namespace {

constexpr char kChildVariable[] = "NUMBRA_TRACE_CHILD";

// "Numbra : INF : built: Mmm dd yyyy, hh:mm:ss - <event>": the build date and time as the compiler gives
// them.
bool isTraceLine(const std::string& line, const std::string& event)
{
    // The length is compared first, so the two compare calls and the pattern walk below stay
    // inside the line, and a line with extra text at its end is refused.
    const std::string lead = "Numbra : INF : built: ";
    const std::string pattern = "Aaa 99 9999, 99:99:99 - ";
    if (line.size() != lead.size() + pattern.size() + event.size() ||
        line.compare(0, lead.size(), lead) != 0 ||
        line.compare(line.size() - event.size(), event.size(), event) != 0)
        return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = line[lead.size() + i];
        const char p = pattern[i];
        // In the pattern, A stands for a capital, a for a small letter and 9 for a digit. Index 4
        // is the tens place of the day, which the compiler pads with a space below 10, as in "Mar
        // 7".
        const bool ok = p == 'A'   ? (c >= 'A' && c <= 'Z')
                        : p == 'a' ? (c >= 'a' && c <= 'z')
                        : p == '9' ? ((c >= '0' && c <= '9') || (c == ' ' && i == 4))
                                   : c == p;
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

TEST(NumbraTrace, ChildLoadsTheLibrary)
{
    // In an ordinary run of the whole program the variable is unset, so this case skips and leaves
    // the loading to the child.
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "runs only in the child process of WritesItsLinesAtLoadAndUnload";
    std::string error;
    compat::ModuleHandle module = compat::LoadModule("Numbra.dll", {}, &error);
    ASSERT_TRUE(module) << error;
}

TEST(NumbraTrace, WritesItsLinesAtLoadAndUnload)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard error becomes the pipe's write end, so what it writes there reaches the
    // parent.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=NumbraTrace.ChildLoadsTheLibrary";
    std::vector<char*> argv = {self.data(), filter.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(kChildVariable) + "=1");
    std::vector<char*> envp;
    // The pointers are taken only once env is complete: a later push_back could move the strings
    // and leave them dangling.
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent's own write end is closed by now, otherwise read would never report end of file.
    // The pipe is drained before waitpid, so a child with much output cannot block on a full pipe.
    std::string err;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        err.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child that skipped its case would also exit with 0, so the proof of the load is the trace
    // lines, not this status.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;

    // One line at load, then one at unload, in that order.
    std::vector<std::string> events;
    size_t from = 0;
    for (size_t nl; (nl = err.find('\n', from)) != std::string::npos; from = nl + 1) {
        // Other output on standard error, such as gtest's, matches neither event and is dropped.
        const std::string line = err.substr(from, nl - from);
        for (const char* event : {"DLL_PROCESS_ATTACH", "DLL_PROCESS_DETACH"})
            if (isTraceLine(line, event))
                events.push_back(event);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"DLL_PROCESS_ATTACH", "DLL_PROCESS_DETACH"})) << err;
}

// The start page against real peers: the real main program, and small stand-ins of it that die before
// writing or write late, each started by the real OrvixStart.
#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

struct Outcome {
    int status = -1; // as waitpid gives it; -1 when it had to be killed
    std::string output;
};

// Runs program in a process group of its own with extra environment settings and waits (at most limit) for
// it to end; then ends whatever it left running in its group (the main program it started).
Outcome RunInGroup(const std::string& program, const std::vector<std::string>& settings,
                   std::chrono::seconds limit = 60s)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeFds[1]);
    Outcome outcome;
    if (spawned != 0) {
        ::close(pipeFds[0]);
        ADD_FAILURE() << "cannot start " << program;
        return outcome;
    }

    // The main program inherits the output too, so the pipe stays open after the start page ended: read
    // until the start page itself has exited, then take what is left.
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[256];
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd wait{pipeFds[0], POLLIN, 0};
        if (::poll(&wait, 1, 50) > 0) {
            ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0)
                outcome.output.append(buffer, static_cast<std::size_t>(n));
        }
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    for (pollfd wait{pipeFds[0], POLLIN, 0}; ended && ::poll(&wait, 1, 0) > 0;) {
        ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        outcome.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        status = -1;
    }
    outcome.status = status;
    ::kill(-pid, SIGTERM); // the main program it launched
    return outcome;
}

// A runtime folder and a program folder of the test's own.
class StartPage : public testing::Test {
protected:
    StartPage()
    {
        std::string pattern = (fs::temp_directory_path() / "orvix-start-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "run");
        fs::permissions(m_root / "run", fs::perms::owner_all);
        fs::create_directories(m_root / "program");
    }
    ~StartPage() override { fs::remove_all(m_root); }

    std::vector<std::string> Settings(const std::string& mode = {}) const
    {
        return {"XDG_RUNTIME_DIR=" + (m_root / "run").string(), "QT_QPA_PLATFORM=offscreen",
                "LD_LIBRARY_PATH=" + Utility::GetProgramFolder(), "FAKE_ORVIX_MODE=" + mode};
    }
    // The start page copied beside a stand-in of the main program.
    std::string WithStandIn()
    {
        fs::copy_file(Utility::GetProgramFolder() + "/OrvixStart", m_root / "program/OrvixStart");
        fs::path fake = m_root / "program/Orvix";
        std::ofstream(fake) << R"(#!/usr/bin/python3
import os, socket, time
slot = os.environ["XDG_RUNTIME_DIR"] + "/mailslot-Orvix_COMMAND"
mode = os.environ["FAKE_ORVIX_MODE"]
out = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
if mode == "lower-then-die":
    out.sendto(b"orvix_start\0", slot)
    time.sleep(0.5)
elif mode == "late":
    time.sleep(1.2)
    out.sendto(b"Orvix_START\0", slot)
    time.sleep(30)
)";
        fs::permissions(fake, fs::perms::owner_all);
        return (m_root / "program/OrvixStart").string();
    }

    fs::path m_root;
};

} // namespace

TEST_F(StartPage, ClosesOnTheStartMessageOfTheRealMainProgram)
{
    Outcome outcome = RunInGroup(Utility::GetProgramFolder() + "/OrvixStart", Settings());
    EXPECT_EQ(outcome.output, "orvix start\n");
    ASSERT_TRUE(WIFEXITED(outcome.status));
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0);
}

TEST_F(StartPage, ClosesWhenTheMainProgramDiesWithoutTheStartTextAndWaitsForALateOne)
{
    std::string start = WithStandIn();
    // A lower-case text does not end the wait; the main program's end does.
    Outcome died = RunInGroup(start, Settings("lower-then-die"));
    EXPECT_EQ(died.output, "orvix not exist\n");
    EXPECT_TRUE(WIFEXITED(died.status));

    auto begin = std::chrono::steady_clock::now();
    Outcome late = RunInGroup(start, Settings("late"));
    EXPECT_EQ(late.output, "orvix start\n");
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 1s); // it waited for the message
}

TEST_F(StartPage, MissingMainProgramEndsTheWait)
{
    fs::copy_file(Utility::GetProgramFolder() + "/OrvixStart", m_root / "program/OrvixStart");
    Outcome outcome = RunInGroup((m_root / "program/OrvixStart").string(), Settings());
    EXPECT_EQ(outcome.output, "orvix not exist\n");
}

// The run command's second half (scripts/run-suite.sh, what scripts/run.sh hands over to once it has built)
// on this tree's programs, under an X server of the test's own: ending the run command ends the suite. The
// script runs as it does from a terminal, in a process group of its own; SIGTERM goes to the script, Ctrl+C
// to its whole group as the terminal sends it. The suite's main program, which the start page left in a
// group of its own, must be gone afterwards, having closed as it does on SIGTERM (the device list saved).
#include "base/ProgramFolder.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Whether pid is a process that still runs (a zombie that its new parent has not reaped yet has ended).
bool Running(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

bool EndsWithin(pid_t pid, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (!Running(pid))
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

struct Ending {
    const char* name;
    int signal;
    bool wholeGroup; // the terminal's Ctrl+C reaches every process of the foreground group
    int exitCode;
};

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

class RunCommand : public ::testing::TestWithParam<Ending> {};

} // namespace

TEST_P(RunCommand, EndingItEndsTheSuite)
{
    const Ending& ending = GetParam();
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot(std::string("run-command-") + ending.name);
    // An instrument nobody plays: the suite does not connect by itself.
    support::PrepareSuiteData(root, "QW760", "QW-IP:127.0.6.9", "127.0.6.9", 9988);

    std::vector<std::string> settings = support::SuiteSettings(x, root);
    const fs::path stage = Utility::GetProgramFolder();
    settings.push_back("ORVIX_BUILD_DIR=" + stage.parent_path().string());
    // setsid: the script leads a process group of its own (its id is the group's), as a terminal's job.
    const pid_t script = support::Spawn(
        {"setsid", "/bin/bash", ORVIX_SOURCE_DIR "/scripts/run-suite.sh", "--instrument"}, settings);
    ASSERT_GT(script, 0);
    ASSERT_TRUE(support::WaitForMainWindow(x)) << "the suite's main window did not show";
    const std::string shown = support::ToolOutput(
        x, {"xdotool", "search", "--onlyvisible", "--name", "^Orvix$", "getwindowpid", "%1"});
    const pid_t orvix = static_cast<pid_t>(std::atoi(shown.c_str()));
    ASSERT_GT(orvix, 0) << shown;
    ASSERT_NE(orvix, script);
    ASSERT_TRUE(Running(script)) << "the run command ended while the suite runs";

    ::kill(ending.wholeGroup ? -script : script, ending.signal);
    EXPECT_EQ(support::WaitForExit(script, 90s), ending.exitCode);
    const bool ended = EndsWithin(orvix, 10s);
    if (!ended)
        ::kill(orvix, SIGKILL);
    EXPECT_TRUE(ended) << "the suite is still running after the run command ended";
    std::ifstream saved(root / "app_data/qw_devs.xml");
    const std::string list((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(list.find("name=\"QW-IP:127.0.6.9\""), std::string::npos) << list;
}

INSTANTIATE_TEST_SUITE_P(Endings, RunCommand,
                         ::testing::Values(Ending{"sigterm", SIGTERM, false, 143},
                                           Ending{"interrupt", SIGINT, true, 130},
                                           Ending{"hangup", SIGHUP, false, 129}),
                         [](const auto& info) { return std::string(info.param.name); });

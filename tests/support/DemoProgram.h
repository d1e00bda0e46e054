// The demo programs (LiveViewDemo, SnapDemo) as the screenshot tests run them: under an X server of the
// test's own, on a data folder of its own, with their output read until they end.
#pragma once

#include "tests/support/XServer.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace support {

// One run of the demo: whether it started, its exit code (-1 when it could not start, was killed or did not
// end) and what it printed.
struct DemoRun {
    int code = -1;
    bool started = false;
    std::string out;
    // Whether the demo printed this whole line.
    bool Says(const std::string& line) const { return out.find(line + "\n") != std::string::npos; }
};

// Starts the program folder's demo program (LiveViewDemo, SnapDemo, ...) with args under x and root as its
// data folder (root/run is made, private), its standard output going to outFd; a preload as RunLiveViewDemo
// says. Its process, 0 when it could not start.
pid_t StartDemo(const std::string& program, const XServer& x, const std::filesystem::path& root,
                std::vector<std::string> args, int outFd, const std::string& preload = {});

// Runs the program folder's program (a demo, a view's test host) with args under x and root as its data
// folder (root/run is made, private); its output is read until it has ended and all it wrote is read (a
// simulator it leaves behind may keep the pipe open), at most limit, and its exit waited for 10 s more. A
// preload as RunLiveViewDemo says.
DemoRun RunDemo(const std::string& program, const XServer& x, const std::filesystem::path& root,
                std::vector<std::string> args, std::chrono::seconds limit = std::chrono::seconds(120),
                const std::string& preload = {});

// Runs the program folder's LiveViewDemo as RunDemo says. A preload (Mesa's software renderer, kept loaded
// so that the leak checker can still read the frames of what it keeps until the process ends) goes into
// LD_PRELOAD and relaxes the sanitizer's link-order check.
DemoRun RunLiveViewDemo(const XServer& x, const std::filesystem::path& root, std::vector<std::string> args,
                        const std::string& preload = {},
                        std::chrono::seconds limit = std::chrono::seconds(120));

} // namespace support

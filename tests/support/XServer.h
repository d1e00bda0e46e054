// Programs a test starts beside itself, and an X server of the test's own for the tests that look at a
// window as a person sees it (screenshots into the build folder).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace support {

// Starts a program found on PATH with this process's environment, in which each NAME=value of settings
// replaces the one of that name; its standard output goes to outFd when one is given. 0 when it cannot start.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& settings = {},
            int outFd = -1);

// Starts a test peer that prints "PORT <n>" as its first line once it listens (the scripted servers started
// on port 0), with this process's environment, and reads that line; the rest of its output is not read. port
// stays as it is when no such line came. The process id, -1 when it could not start.
pid_t SpawnListening(std::vector<std::string> args, int& port);

// The exit code of pid, waited for at most limit; -1 when a signal ended it or when it did not end in time
// (then it is killed first).
int WaitForExit(pid_t pid, std::chrono::milliseconds limit);

// What is written to fd until its writing end closes or limit passes.
std::string ReadUntilClosed(int fd, std::chrono::seconds limit);

// Reads a child's output from fd into text until the child has ended and all it wrote is read (a program it
// leaves behind may keep the pipe open after it), at most limit; a child still running then is waited for
// 10 s more. Its exit code, -1 as WaitForExit says.
int ReadUntilExit(int fd, pid_t child, std::chrono::seconds limit, std::string& text);

// An Xvfb of its own on a free display (1280x800, 24 bits, no TCP, unless another screen is given, e.g.
// "1600x1000x24", the run command's), ended with the object.
class XServer {
public:
    explicit XServer(const std::string& screen = "1280x800x24");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":<n>", or empty when Xvfb did not start.
    const std::string& display() const { return m_display; }
    // "DISPLAY=:<n>", for Spawn's settings.
    std::string setting() const { return "DISPLAY=" + m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

// Runs this test program again on display with only the tests that filter names (a gtest filter) and
// childVariable=1 in its environment, so that the child shows the window in place of starting one more: Qt
// on xcb, strict string checks off (the X libraries read strings in ways they flag) and the suite's leak
// suppressions. The child's exit code, -1 as WaitForExit says or when it could not start.
int RunSelfOnDisplay(const std::string& display, const std::string& filter, const std::string& childVariable,
                     std::chrono::milliseconds limit);

// Writes the whole screen of display into file (ImageMagick's import); false when no picture was written.
bool Screenshot(const std::string& display, const std::filesystem::path& file);

} // namespace support

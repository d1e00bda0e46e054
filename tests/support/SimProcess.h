#pragma once

#include "base/bytes/Fd.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace support {

// Runs the real qwsim program from the program folder with "--port 0" added (unless the arguments name
// a port: a test whose peer cannot be told another port takes the instrument's own on an address of its
// own), and reads the port it prints. The destructor stops it (SIGTERM, then SIGKILL after a grace period)
// and reaps it.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool started() const { return m_port != 0; }
    std::uint16_t port() const { return m_port; }
    // Sends SIGTERM and waits; the exit status as waitpid gives it, or nullopt when it had to be killed.
    std::optional<int> stop();

    // Runs the program with these arguments (no port added) to its end; its exit code, or -1.
    static int runToEnd(const std::vector<std::string>& args,
                        std::chrono::seconds limit = std::chrono::seconds(20));
    static std::string programPath();

private:
    pid_t m_pid = -1;
    bytes::Fd m_stdout;
    std::uint16_t m_port = 0;
};

// One command to a simulator at address:port on a link of its own, and its reply line when the command is a
// query ("" when nothing came within 5 s).
std::string SimCommand(const char* address, int port, const std::string& command);

} // namespace support

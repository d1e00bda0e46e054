#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qwsim::test {

// Runs the real qwsim program from the program folder with "--port 0" added, and reads the port it
// prints. The destructor stops it (SIGTERM, then SIGKILL after a grace period) and reaps it.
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
    int m_stdout = -1;
    std::uint16_t m_port = 0;
};

// A plain blocking-with-time-out TCP client for the simulator's text protocol.
class SimLink {
public:
    enum class Status { Ok, Timeout, Closed };

    explicit SimLink(std::uint16_t port);
    ~SimLink();
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    bool connected() const { return m_fd >= 0; }
    // Sends the text as it is (add the ';' yourself with command()).
    bool sendRaw(const std::string& text);
    bool command(const std::string& text) { return sendRaw(text + ";"); }
    // Reads one reply up to its line feed (removed).
    Status readReply(std::string& reply, std::chrono::milliseconds limit = std::chrono::milliseconds(20000));
    // command() then readReply(); empty optional on time-out or a closed link.
    std::optional<std::string> query(const std::string& text);

private:
    int m_fd = -1;
    std::string m_buffered;
};

} // namespace qwsim::test

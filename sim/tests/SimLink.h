#pragma once

#include "base/bytes/Fd.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace sim::test {

// A plain blocking-with-time-out TCP client for the simulator's text protocol.
class SimLink {
public:
    enum class Status { Ok, Timeout, Closed };

    explicit SimLink(std::uint16_t port);
    ~SimLink();
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    bool connected() const { return m_fd.valid(); }
    // Sends the text as it is (add the ';' yourself with command()).
    bool sendRaw(const std::string& text);
    bool command(const std::string& text) { return sendRaw(text + ";"); }
    // Reads one reply up to its line feed (removed).
    Status readReply(std::string& reply, std::chrono::milliseconds limit = std::chrono::milliseconds(20000));
    // command() then readReply(); empty optional on time-out or a closed link.
    std::optional<std::string> query(const std::string& text);

private:
    bytes::Fd m_fd;
    std::string m_buffered;
};

} // namespace sim::test

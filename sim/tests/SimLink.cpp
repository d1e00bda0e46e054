/*
 * Talks to a TCP server on the loopback address, sending text and reading replies that end in a
 * newline. Bytes received past the first newline stay buffered for the next read, so replies come
 * out in arrival order. A failed connection leaves the descriptor invalid, which makes later sends
 * return false.
 */
#include "sim/tests/SimLink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace sim::test {

namespace {
using Clock = std::chrono::steady_clock;
} // namespace

SimLink::SimLink(std::uint16_t port)
{
    m_fd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!m_fd)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        m_fd.reset();
}

SimLink::~SimLink() = default;

bool SimLink::sendRaw(const std::string& text)
{
    std::size_t sent = 0;
    while (m_fd.valid() && sent < text.size()) {
        // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(m_fd.get(), text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return m_fd.valid();
}

SimLink::Status SimLink::readReply(std::string& reply, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    std::vector<char> buf(1 << 20);
    while (true) {
        // Looking here before the deadline returns an already buffered line even when the limit is
        // zero.
        if (const std::size_t lf = m_buffered.find('\n'); lf != std::string::npos) {
            reply = m_buffered.substr(0, lf);
            m_buffered.erase(0, lf + 1);
            return Status::Ok;
        }
        // Recomputed each round, so interrupted polls and partial lines cannot stretch the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return Status::Timeout;
        pollfd p{m_fd.get(), POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return Status::Timeout;
        const ssize_t n = ::recv(m_fd.get(), buf.data(), buf.size(), 0);
        // Zero means the peer closed the connection.
        if (n <= 0)
            return Status::Closed;
        m_buffered.append(buf.data(), static_cast<std::size_t>(n));
    }
}

std::optional<std::string> SimLink::query(const std::string& text)
{
    std::string reply;
    if (!command(text) || readReply(reply) != Status::Ok)
        return std::nullopt;
    return reply;
}

} // namespace sim::test

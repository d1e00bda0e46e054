/*
 * Sends a fixed list of queries again and again over one blocking socket, on a thread that Start
 * launches. Start needs a successful Connect, as Loop uses the socket unchecked. The first failed
 * exchange sets m_failed and ends the thread, and the socket stays open until Stop. The counters
 * are atomic so that other threads can read them during polling, while m_stopping is guarded by
 * m_lock.
 */
#include "bench/devices/PlainPoller.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace bench {

namespace {

// Room of the reply buffer at first; it doubles whenever a reply fills it.
constexpr std::size_t kInitialRoom = 512 * 1024;
// A simulator that stops answering ends the poller rather than hanging the benchmark.
constexpr int kReplyTimeoutSeconds = 5;

} // namespace

PlainPoller::PlainPoller(std::string address, std::uint16_t port, std::vector<std::string> queries,
                         int periodMs)
    : m_address(std::move(address)), m_port(port), m_periodMs(periodMs), m_reply(kInitialRoom)
{
    for (std::string& query : queries)
        m_commands.push_back(std::move(query) + ';');
}

PlainPoller::~PlainPoller()
{
    // Harmless after an explicit Stop: the thread is then no longer joinable and m_fd is -1.
    Stop();
}

bool PlainPoller::Connect()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(m_port);
    if (::inet_pton(AF_INET, m_address.c_str(), &peer.sin_addr) != 1 ||
        ::connect(m_fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0)
        return false;
    // The same socket options as the device's transport: commands go out at once, replies are waited for
    // with a bound.
    int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // When the bound runs out, recv or send returns -1 with an errno other than EINTR, which
    // Exchange reports as a failure.
    timeval timeout{kReplyTimeoutSeconds, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    return true;
}

void PlainPoller::Start()
{
    m_thread = std::thread([this] { Loop(); });
}

void PlainPoller::Stop()
{
    {
        std::scoped_lock lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Join before closing, since the thread may still be inside recv on this descriptor. Loop
    // looks at m_stopping only between updates, so this waits for the current one.
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool PlainPoller::Exchange(const std::string& command)
{
    for (std::size_t sent = 0; sent < command.size();) {
        const ssize_t n = ::send(m_fd, command.data() + sent, command.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    std::size_t size = 0;
    for (;;) {
        // A full buffer must grow first: recv with no room returns 0, which would read as a closed
        // connection.
        if (size == m_reply.size())
            m_reply.resize(2 * m_reply.size());
        const ssize_t n = ::recv(m_fd, m_reply.data() + size, m_reply.size() - size, 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        size += static_cast<std::size_t>(n);
        if (m_reply[size - 1] == '\n')
            return true;
    }
}

void PlainPoller::Loop()
{
    for (;;) {
        for (const std::string& command : m_commands) {
            if (!Exchange(command)) {
                m_failed = true;
                return;
            }
        }
        ++m_updates;
        std::unique_lock lock(m_lock);
        // The wait starts after the replies, so an update taking 3 ms with a 50 ms period repeats
        // about every 53 ms.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(m_periodMs), [this] { return m_stopping; }))
            return;
    }
}

} // namespace bench

/*
 * Provides two small network peers for tests, one answering UDP probes and one accepting TCP
 * links. In both, a thread polls a socket together with an eventfd, and the destructor signals
 * that eventfd to end the thread. The thread raises a counter under a lock and wakes the wait
 * method, which returns false if the counter is still zero at the limit. If binding fails, the
 * socket is reset and no thread starts.
 */
#include "Responders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>

namespace testpeers {

namespace {

sockaddr_in Address(const std::string& text, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, text.c_str(), &a.sin_addr);
    return a;
}

// The thread loops poll the eventfd but do not read it, so once written it stays readable and
// stops the thread even if the signal comes before the next poll.
void Signal(const bytes::Fd& fd)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd.get(), &one, sizeof one);
}

} // namespace

UdpResponder::UdpResponder(const std::string& address, std::uint16_t port, std::string probe,
                           std::vector<std::string> replies)
    : m_socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), m_stop(::eventfd(0, EFD_CLOEXEC)),
      m_probe(std::move(probe)), m_replies(std::move(replies))
{
    const sockaddr_in a = Address(address, port);
    if (::bind(m_socket.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        m_socket.reset();
        return;
    }
    m_thread = std::thread([this] { run(); });
}

UdpResponder::~UdpResponder()
{
    // The thread polls without a time limit, so the signal must come before the join.
    Signal(m_stop);
    if (m_thread.joinable())
        m_thread.join();
}

bool UdpResponder::waitForProbe(int limitMs)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                              [this] { return m_probes.load() > 0; });
}

void UdpResponder::run()
{
    char buffer[256];
    for (;;) {
        pollfd fds[2] = {{m_socket.get(), POLLIN, 0}, {m_stop.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[1].revents)
            return;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t got =
            ::recvfrom(m_socket.get(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // Only an exact match is answered: a datagram one byte longer than the probe is dropped,
        // as is a failed read, which gives -1.
        if (got != static_cast<ssize_t>(m_probe.size()) ||
            std::memcmp(buffer, m_probe.data(), m_probe.size()))
            continue;
        for (const std::string& reply : m_replies)
            ::sendto(m_socket.get(), reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from),
                     len);
        {
            // Counted after the sends, so waitForProbe returns true only once the replies have
            // gone out. The lock keeps a waiter from missing the change between its check and its
            // sleep.
            std::scoped_lock lock(m_lock);
            ++m_probes;
        }
        m_changed.notify_all();
    }
}

TcpWatch::TcpWatch(const std::string& address)
    : m_listen(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), m_stop(::eventfd(0, EFD_CLOEXEC))
{
    // Port 0 lets the system pick a free port; getsockname then reports which.
    sockaddr_in a = Address(address, 0);
    socklen_t len = sizeof a;
    if (::bind(m_listen.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listen.get(), 4) != 0 ||
        ::getsockname(m_listen.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        m_listen.reset();
        return;
    }
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
}

TcpWatch::~TcpWatch()
{
    Signal(m_stop);
    if (m_thread.joinable())
        m_thread.join();
}

bool TcpWatch::waitForLink(int limitMs)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                              [this] { return m_accepted.load() > 0; });
}

void TcpWatch::run()
{
    for (;;) {
        pollfd fds[2] = {{m_listen.get(), POLLIN, 0}, {m_stop.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[1].revents)
            return;
        bytes::Fd link(::accept4(m_listen.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!link)
            continue;
        {
            std::scoped_lock lock(m_lock);
            // Moved into the member so that the link outlives this round of the loop.
            m_links.push_back(std::move(link));
            ++m_accepted;
        }
        m_changed.notify_all();
    }
}

} // namespace testpeers

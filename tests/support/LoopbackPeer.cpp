#include "tests/support/LoopbackPeer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace support {

using compat::net::ConnectTcp;
using compat::net::Deadline;
using compat::net::MakeIpv4Address;
using compat::net::WaitReadable;

namespace {

// Waits are cut into slices so that a stopping peer is noticed quickly.
constexpr int kSliceMs = 20;

// Binding to port 0 lets the system choose a free port, which getsockname then reads back. On
// failure the socket is empty and port is left as it was.
Socket listenOnLoopback(int backlog, uint16_t& port)
{
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    MakeIpv4Address("127.0.0.1", 0, address);
    if (!s || ::bind(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.get(), backlog) != 0)
        return {};
    socklen_t len = sizeof address;
    ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&address), &len);
    port = ntohs(address.sin_port);
    return s;
}

} // namespace

// The flag is held by reference, so it must outlive the connection.
PeerConnection::PeerConnection(Socket socket, const std::atomic<bool>& stopping)
    : m_socket(std::move(socket)), m_stopping(stopping)
{
}

// Bytes past the terminator stay in m_pending for the next call: if "A\nB\n" arrives at once, the
// first call returns "A\n" and the second "B\n" without reading the socket. An unfinished line is
// kept there too when time runs out.
std::string PeerConnection::ReadUntil(char terminator, int timeoutMs)
{
    Deadline deadline(timeoutMs);
    for (;;) {
        auto end = m_pending.find(terminator);
        if (end != std::string::npos) {
            std::string line = m_pending.substr(0, end + 1);
            m_pending.erase(0, end + 1);
            return line;
        }
        if (m_stopping || deadline.expired())
            return {};
        // With 500 ms left this waits 20 ms, with 7 ms left only 7.
        if (WaitReadable(m_socket.get(), std::min(kSliceMs, deadline.remainingMs())) <= 0)
            continue;
        char buffer[4096];
        ssize_t n = ::recv(m_socket.get(), buffer, sizeof buffer, 0);
        if (n <= 0)
            return {};
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

bool PeerConnection::Send(const void* data, size_t len)
{
    const auto* bytes = static_cast<const char*>(data);
    while (len > 0) {
        if (m_stopping)
            return false;
        // send may take only part of the data, so the loop goes on from what is left. MSG_NOSIGNAL
        // makes a broken link return an error instead of raising SIGPIPE, which would end the test
        // program.
        ssize_t n = ::send(m_socket.get(), bytes, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

bool PeerConnection::SendChunks(const std::vector<std::string>& pieces, int pauseMs)
{
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            Pause(pauseMs);
        // A stop during the pause cuts it short, and Send then returns false.
        if (!Send(pieces[i]))
            return false;
    }
    return true;
}

void PeerConnection::WaitForClose(int timeoutMs)
{
    Deadline deadline(timeoutMs);
    while (!m_stopping && !deadline.expired()) {
        if (WaitReadable(m_socket.get(), std::min(kSliceMs, deadline.remainingMs())) <= 0)
            continue;
        char buffer[4096];
        if (::recv(m_socket.get(), buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

void PeerConnection::Pause(int ms)
{
    Deadline deadline(ms);
    while (!m_stopping && !deadline.expired())
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kSliceMs, deadline.remainingMs())));
}

LoopbackPeer::LoopbackPeer(Handler handler) : m_handler(std::move(handler))
{
    // The listener and port are set before the thread starts, as run() uses the listener at once.
    // If listening fails there is no thread and port() stays 0.
    m_listener = listenOnLoopback(8, m_port);
    if (m_listener)
        m_thread = std::thread([this] { run(); });
}

LoopbackPeer::~LoopbackPeer()
{
    // The flag must be set before the join, or run() would never leave its loop.
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}

void LoopbackPeer::run()
{
    while (!m_stopping) {
        if (WaitReadable(m_listener.get(), kSliceMs) <= 0)
            continue;
        Socket accepted(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!accepted)
            continue;
        ++m_accepted;
        {
            // The inner block destroys the connection, closing its socket, before m_closed is
            // raised.
            PeerConnection connection(std::move(accepted), m_stopping);
            m_handler(connection);
        }
        ++m_closed;
    }
}

FullBacklogListener::FullBacklogListener()
{
    // With a backlog of 0 the system queues one finished handshake; once that place is taken, further
    // connection requests are dropped and their connects wait.
    m_listener = listenOnLoopback(0, m_port);
    if (!m_listener)
        return;
    sockaddr_in address{};
    MakeIpv4Address("127.0.0.1", m_port, address);
    // Only a timed-out connect counts as proof of a full queue; after another error the loop tries
    // again, up to 8 times in all.
    for (int i = 0; i < 8 && !m_full; ++i) {
        int error = 0;
        Socket s = ConnectTcp(address, 200, &error);
        if (s)
            m_fillers.push_back(std::move(s));
        else
            m_full = error == ETIMEDOUT;
    }
}

uint16_t ClosedLoopbackPort()
{
    uint16_t port = 0;
    // The socket lives until the return, which frees the port; the result is 0 when listening
    // failed.
    Socket s = listenOnLoopback(1, port);
    return port;
}

} // namespace support

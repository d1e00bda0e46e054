#include "compat/net/TcpClient.h"

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

namespace compat::net {

namespace {

// One read takes at most this much; large replies then cost few system calls without a large copy buffer.
constexpr size_t kChunkSize = 256 * 1024;

} // namespace

TcpClient::TcpClient(TcpClientListener& listener) : m_listener(listener) {}

TcpClient::~TcpClient() = default;

bool TcpClient::Start(const std::string& address, uint16_t port, int timeoutMs)
{
    Stop();
    sockaddr_in peer{};
    m_startError = EINVAL;
    if (!MakeIpv4Address(address, port, peer))
        return false;
    // The socket stays in blocking mode so that waiting for a reply is the read itself (bounded by the
    // socket's receive time-out); every read and send that must not wait says so with MSG_DONTWAIT.
    Socket s = ConnectTcp(peer, timeoutMs, &m_startError);
    if (!s)
        return false;
    m_startError = 0;
    // Commands are short and each waits for its reply: send them at once rather than coalescing.
    int one = 1;
    ::setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_socket = std::move(s);
    m_receiveTimeoutMs = -1;
    if (m_chunk.empty())
        m_chunk.resize(kChunkSize);
    m_listener.OnConnect();
    return true;
}

void TcpClient::Stop()
{
    m_socket.reset();
}

void TcpClient::fail(SocketOperation operation, int error)
{
    m_socket.reset();
    m_listener.OnError(operation, error);
}

bool TcpClient::receiveOnce(bool wait)
{
    size_t room = 0;
    uint8_t* target = m_listener.ReceiveBuffer(room);
    if (!target || room == 0) {
        target = m_chunk.data();
        room = m_chunk.size();
    }
    for (;;) {
        ssize_t n = ::recv(m_socket.get(), target, room, wait ? 0 : MSG_DONTWAIT);
        if (n > 0) {
            m_listener.OnReceive(target, static_cast<size_t>(n));
            return true;
        }
        if (n == 0) {
            m_socket.reset();
            m_listener.OnClose();
            return true;
        }
        // A wait that a signal cut short counts as a time-out: the caller waits on with the time it has
        // left rather than the whole time again.
        if (errno == EINTR && !wait)
            continue;
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            return false;
        fail(SocketOperation::Receive, errno);
        return true;
    }
}

bool TcpClient::setReceiveTimeout(int timeoutMs)
{
    if (timeoutMs == m_receiveTimeoutMs)
        return true;
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (::setsockopt(m_socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
        return false;
    m_receiveTimeoutMs = timeoutMs;
    return true;
}

bool TcpClient::Poll(int timeoutMs)
{
    if (!HasStarted())
        return false;
    if (timeoutMs <= 0)
        return receiveOnce(false);
    // One system call: the read waits for the bytes itself. The time-out is set only when it changes,
    // which for the waits of a reply (each starting with the whole reply time) is once.
    if (setReceiveTimeout(timeoutMs))
        return receiveOnce(true);
    int ready = WaitReadable(m_socket.get(), timeoutMs);
    if (ready < 0) {
        fail(SocketOperation::Receive, errno);
        return true;
    }
    return ready > 0 && receiveOnce(false);
}

bool TcpClient::Receive(int timeoutMs)
{
    if (!HasStarted())
        return false;
    if (receiveOnce(false))
        return true;
    return timeoutMs > 0 && Poll(timeoutMs);
}

bool TcpClient::Send(const void* data, size_t len, int timeoutMs)
{
    if (!HasStarted() || (!data && len > 0))
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t sent = 0;
    Deadline deadline(timeoutMs);
    while (sent < len) {
        ssize_t n = ::send(m_socket.get(), bytes + sent, len - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            fail(SocketOperation::Send, errno);
            return true;
        }
        // The system's send buffer is full: wait for room, and meanwhile take in what the peer sends, so
        // that a peer which answers before it has read everything cannot stall both sides.
        int left = deadline.remainingMs();
        if (left == 0)
            return true;
        pollfd p{m_socket.get(), POLLOUT | POLLIN, 0};
        int r = ::poll(&p, 1, left);
        if (r < 0 && errno != EINTR) {
            fail(SocketOperation::Send, errno);
            return true;
        }
        if (r > 0 && (p.revents & POLLIN) && receiveOnce(false) && !HasStarted())
            return true;
    }
    m_listener.OnSend(sent);
    return true;
}

} // namespace compat::net

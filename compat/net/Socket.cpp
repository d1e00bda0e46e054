/*
 * Builds IPv4 addresses, opens TCP and UDP sockets, and waits on descriptors with poll. A caller
 * fills a sockaddr_in first and hands it to ConnectTcp or BindUdp. ConnectTcp relies on the same
 * wait and blocking-mode helpers that callers can use on their own descriptors.
 */
#include "compat/net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace compat::net {

int Deadline::remainingMs() const
{
    // Rounds up, so 0.3 ms left counts as 1 and a waiting loop does not give up early or spin on
    // zero timeouts.
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool MakeIpv4Address(const std::string& text, uint16_t port, sockaddr_in& out)
{
    // Built in a local, so out keeps its old value when the text does not parse.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, text.c_str(), &address.sin_addr) != 1)
        return false;
    out = address;
    return true;
}

bool ResolveIpv4Address(const std::string& host, uint16_t port, sockaddr_in& out)
{
    if (MakeIpv4Address(host, port, out))
        return true;
    if (host.empty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing an address once per type; only the
    // address is used, so the result also serves UDP.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    // Frees the list on every return below, which is why the address is copied out.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> hold(found, &::freeaddrinfo);
    if (found->ai_family != AF_INET || found->ai_addrlen < sizeof(sockaddr_in))
        return false;
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    // getaddrinfo was given no service, so the port has to be filled in here.
    address.sin_port = htons(port);
    out = address;
    return true;
}

bool SetNonBlocking(int fd, bool on)
{
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, flags) == 0;
}

namespace {

int waitFor(int fd, short events, int timeoutMs)
{
    // Set once outside the loop so that signals cannot stretch the wait: 100 ms interrupted after
    // 40 polls again for about 60. A negative timeout gives 0 here and returns at once, where poll
    // itself would wait without limit.
    Deadline deadline(timeoutMs);
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, deadline.remainingMs());
        if (r >= 0)
            return r > 0 ? 1 : 0;
        if (errno != EINTR)
            return -1;
    }
}

} // namespace

int WaitReadable(int fd, int timeoutMs)
{
    return waitFor(fd, POLLIN, timeoutMs);
}
int WaitWritable(int fd, int timeoutMs)
{
    return waitFor(fd, POLLOUT, timeoutMs);
}

Socket ConnectTcp(const sockaddr_in& address, int timeoutMs, int* error)
{
    // Callers pass errno by value before the local socket closes, so that close cannot change the
    // reported code.
    auto fail = [error](int e) {
        if (error)
            *error = e;
        return Socket();
    };
    // Non-blocking from the start, so connect returns at once and the wait below enforces the time
    // limit.
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s)
        return fail(errno);
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS)
            return fail(errno);
        int ready = WaitWritable(s.get(), timeoutMs);
        if (ready <= 0)
            return fail(ready == 0 ? ETIMEDOUT : errno);
        // Writable only means the attempt has ended. A refused connection also wakes the wait, and
        // SO_ERROR then yields ECONNREFUSED.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &soError, &len) != 0)
            return fail(errno);
        if (soError != 0)
            return fail(soError);
    }
    if (!SetNonBlocking(s.get(), false))
        return fail(errno);
    if (error)
        *error = 0;
    return s;
}

Socket BindUdp(const sockaddr_in& local, int* error)
{
    auto fail = [error](int e) {
        if (error)
            *error = e;
        return Socket();
    };
    Socket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s)
        return fail(errno);
    const int one = 1;
    if (::setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0 ||
        ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        return fail(errno);
    if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return fail(errno);
    if (error)
        *error = 0;
    return s;
}

} // namespace compat::net

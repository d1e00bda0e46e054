#include "sim/Server.h"

#include "base/bytes/Fd.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {

using bytes::Fd;

bool SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

std::string Errno(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

std::unique_ptr<Server> Server::create(const ServerOptions& options, Instrument& instrument,
                                       FaultPlan& faults, std::string& error)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options.port);
    if (::inet_pton(AF_INET, options.address.c_str(), &addr.sin_addr) != 1) {
        error = "not an IPv4 address: " + options.address;
        return nullptr;
    }
    Fd listenFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listenFd.get() < 0) {
        error = Errno("socket");
        return nullptr;
    }
    const int one = 1;
    ::setsockopt(listenFd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        error = Errno(("bind " + options.address + ":" + std::to_string(options.port)).c_str());
        return nullptr;
    }
    if (::listen(listenFd.get(), 4) != 0 || !SetNonBlocking(listenFd.get())) {
        error = Errno("listen");
        return nullptr;
    }
    socklen_t len = sizeof addr;
    if (::getsockname(listenFd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        error = Errno("getsockname");
        return nullptr;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = Errno("pipe");
        return nullptr;
    }
    return std::unique_ptr<Server>(new Server(std::move(listenFd), Fd(pipeFds[0]), Fd(pipeFds[1]),
                                              ntohs(addr.sin_port), instrument, faults, options.verbose));
}

Server::Server(bytes::Fd listenFd, bytes::Fd stopRead, bytes::Fd stopWrite, std::uint16_t port,
               Instrument& instrument, FaultPlan& faults, bool verbose)
    : m_listenFd(std::move(listenFd)), m_stopRead(std::move(stopRead)), m_stopWrite(std::move(stopWrite)),
      m_port(port), m_instrument(instrument), m_faults(faults), m_verbose(verbose)
{
}

Server::~Server() = default;

void Server::requestStop()
{
    m_stop.store(true);
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(m_stopWrite.get(), &byte, 1);
}

void Server::run()
{
    while (!stopRequested()) {
        pollfd fds[2] = {{m_listenFd.get(), POLLIN, 0}, {m_stopRead.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, m_instrument.idleMs());
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::perror("qwsim: poll");
            return;
        }
        if (stopRequested())
            return;
        m_instrument.idle();
        if (!(fds[0].revents & POLLIN))
            continue;
        Fd conn(::accept4(m_listenFd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (conn.get() < 0)
            continue;
        const int one = 1;
        ::setsockopt(conn.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (m_verbose)
            std::fprintf(stderr, "qwsim: link accepted\n");
        m_instrument.connected();
        serve(conn.get());
        if (m_verbose)
            std::fprintf(stderr, "qwsim: link closed\n");
    }
}

void Server::serve(int fd)
{
    Session session(m_instrument, m_faults, m_verbose);
    CommandSplitter splitter;
    char buffer[16384];
    std::string command;
    while (!stopRequested()) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopRead.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, m_instrument.idleMs());
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (stopRequested())
            return;
        m_instrument.idle();
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0)
            return;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return;
        }
        std::string bytes(buffer, static_cast<std::size_t>(n));
        m_instrument.receivedBytes(bytes);
        splitter.feed(bytes);
        while (splitter.next(command)) {
            Outcome outcome = session.process(command);
            if (!outcome.bytes.empty() && !sendAll(fd, outcome.bytes))
                return;
            if (outcome.close)
                return;
        }
        // A peer that never ends its command is not an instrument client; do not buffer it for ever.
        if (splitter.pendingSize() > (64u << 20))
            return;
    }
}

bool Server::sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {m_stopRead.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (stopRequested() || (fds[0].revents & (POLLERR | POLLHUP)))
            return false;
    }
    return true;
}

} // namespace sim

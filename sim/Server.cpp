/*
 * Serves one simulated instrument over TCP on the thread that calls run(). create() opens the
 * listening socket and a stop pipe; run() then polls the pipe, the listener and the links
 * together. The front link of m_links talks to the instrument, while those behind it are side
 * links limited to the simulator's own commands: the first other command is held until the link
 * reaches the front. Bytes pass from receive() through the link's splitter to take(), which lets
 * the session process each command and sends the answer with sendAll().
 */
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

#include <cctype>
#include <utility>

namespace sim {

namespace {

using bytes::Fd;

bool SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Has to run before another call can change errno.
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
    // Lets a restarted simulator bind its port while connections of the previous run are still in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(listenFd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        error = Errno(("bind " + options.address + ":" + std::to_string(options.port)).c_str());
        return nullptr;
    }
    // The listener must not block: a client can vanish between poll and accept4, which would then
    // stop the whole loop until another one came.
    if (::listen(listenFd.get(), 4) != 0 || !SetNonBlocking(listenFd.get())) {
        error = Errno("listen");
        return nullptr;
    }
    // With port 0 the system picks the port, so the bound one is read back.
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
      m_port(port), m_instrument(instrument), m_verbose(verbose), m_session(instrument, faults, verbose)
{
}

Server::~Server() = default;

void Server::requestStop()
{
    // The flag is set before the byte is written, so that the poll it wakes finds it set. The byte
    // is never read, which keeps the pipe readable for a later poll; a failed write on a full pipe
    // does no harm, as that is readable already.
    m_stop.store(true);
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(m_stopWrite.get(), &byte, 1);
}

namespace {

// Links served at once, the instrument's and the side links; later clients wait in the listen queue.
constexpr std::size_t kMaxLinks = 8;

// The simulator's own commands: the first mnemonic is SIMulator, in any case, with or without its colon.
bool IsSimulatorCommand(const std::string& text)
{
    const Command command = ParseCommand(text);
    std::string first = command.header.substr(command.header.rfind(':', 0) == 0 ? 1 : 0);
    first = first.substr(0, first.find(':'));
    if (!first.empty() && first.back() == '?')
        first.pop_back();
    // toupper is undefined for negative values, which a plain char may hold.
    for (char& c : first)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return first == "SIM" || first == "SIMULATOR";
}

} // namespace

void Server::run()
{
    std::vector<pollfd> fds;
    while (!stopRequested()) {
        // Entry 0 is the stop pipe, 1 the listener and 2 + k link k. An fd of -1 makes poll pass
        // over the entry, so a full server or a waiting link is left out without shifting the
        // others.
        fds.clear();
        fds.push_back({m_stopRead.get(), POLLIN, 0});
        const bool room = m_links.size() < kMaxLinks;
        fds.push_back({room ? m_listenFd.get() : -1, POLLIN, 0});
        for (std::size_t k = 0; k < m_links.size(); ++k)
            fds.push_back({k == 0 || !m_links[k].waiting ? m_links[k].fd.get() : -1, POLLIN, 0});
        const int ready = ::poll(fds.data(), fds.size(), m_instrument.idleMs());
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::perror("qwsim: poll");
            return;
        }
        if (stopRequested())
            return;
        m_instrument.idle();
        // From the last link down, so that closing one leaves the indices of those before it.
        for (std::size_t k = m_links.size(); k-- > 0;) {
            if (!(fds[2 + k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (receive(m_links[k], k == 0))
                continue;
            m_links.erase(m_links.begin() + static_cast<std::ptrdiff_t>(k));
            if (k > 0)
                continue;
            if (m_verbose)
                std::fprintf(stderr, "qwsim: link closed\n");
            // The next link's turn: what it sent meanwhile is taken now, in order.
            while (!m_links.empty()) {
                // Only reached at k 0, the last step of the loop around it, so erasing links here
                // upsets no index. A link whose held commands end it is dropped and the next one
                // tried.
                Link& next = m_links.front();
                next.waiting = false;
                m_instrument.connected();
                if (take(next, true))
                    break;
                m_links.erase(m_links.begin());
            }
        }
        // Comes after the links, because a link added now has no entry in fds.
        if (fds[1].revents & POLLIN)
            accept();
    }
}

void Server::accept()
{
    Fd conn(::accept4(m_listenFd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (conn.get() < 0)
        return;
    const int one = 1;
    ::setsockopt(conn.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const bool instrument = m_links.empty();
    // Both notes begin "link ": clients reading the verbose log as the commands received pass over the notes
    // by it.
    if (m_verbose)
        std::fprintf(stderr, instrument ? "qwsim: link accepted\n" : "qwsim: link accepted (a side link)\n");
    if (instrument)
        m_instrument.connected();
    m_links.push_back(Link{std::move(conn), {}, {}, false});
}

bool Server::receive(Link& link, bool instrument)
{
    char buffer[16384];
    const ssize_t n = ::recv(link.fd.get(), buffer, sizeof buffer, 0);
    if (n == 0)
        return false;
    // With nothing to read, or after a signal, the link stays; other errors end it.
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;
    std::string bytes(buffer, static_cast<std::size_t>(n));
    m_instrument.receivedBytes(bytes);
    link.splitter.feed(bytes);
    if (!take(link, instrument))
        return false;
    // A peer that never ends its command is not an instrument client; do not buffer it for ever.
    return link.splitter.pendingSize() <= (64u << 20);
}

bool Server::take(Link& link, bool instrument)
{
    std::string command;
    while (true) {
        // The held command goes before what the splitter still has, which keeps the client's
        // order. If a side link sends ":SIM:FAULt?;*IDN?;", the first is answered at once and
        // "*IDN?" is held.
        if (!link.held.empty())
            command = std::exchange(link.held, {});
        else if (link.waiting || !link.splitter.next(command))
            return true;
        if (!instrument && !IsSimulatorCommand(command)) {
            link.held = command;
            link.waiting = true;
            return true;
        }
        Outcome outcome = m_session.process(command);
        // Sent before close is looked at, so an outcome can carry a last answer and still end the
        // link.
        if (!outcome.bytes.empty() && !sendAll(link.fd.get(), outcome.bytes))
            return false;
        if (outcome.close)
            return false;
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
        // The send buffer is full, so this waits without a time limit until the client reads, the
        // link fails or a stop is requested. No other link is served meanwhile, and the stop pipe
        // is what lets requestStop() end the wait.
        pollfd fds[2] = {{fd, POLLOUT, 0}, {m_stopRead.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (stopRequested() || (fds[0].revents & (POLLERR | POLLHUP)))
            return false;
    }
    return true;
}

} // namespace sim

#pragma once

#include "base/bytes/Fd.h"
#include "sim/Session.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct ServerOptions {
    std::string address = "127.0.0.1"; // IPv4, numeric
    std::uint16_t port = 9988;         // 0 binds a free port
    bool verbose = false;              // log every known command on stderr
};

// A TCP listener that plays one instrument: it serves the instrument's commands on one link at a time, as
// the instruments do, and settings live in the instrument and so survive a reconnection. A client that
// connects while a link is served (a side link) has its simulator's own commands (":SIMulator:...") taken
// at once, so that a test or a shell can drive the simulator while the suite holds the instrument; its
// first instrument command makes it wait, with what follows it, until the links before it have closed, as
// a client waiting in the listen queue does. Links become the instrument's in the order they connected.
class Server {
public:
    // Binds and listens; nullptr with a message in error when that fails.
    static std::unique_ptr<Server> create(const ServerOptions& options, Instrument& instrument,
                                          FaultPlan& faults, std::string& error);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The bound port (the free port chosen for port 0).
    std::uint16_t port() const { return m_port; }

    // Serves links until requestStop. Call on one thread only.
    void run();
    // Ends run() soon; safe from any thread and from a signal handler.
    void requestStop();

private:
    Server(bytes::Fd listenFd, bytes::Fd stopRead, bytes::Fd stopWrite, std::uint16_t port,
           Instrument& instrument, FaultPlan& faults, bool verbose);
    // A link and the bytes received on it that were not taken yet.
    struct Link {
        bytes::Fd fd;
        CommandSplitter splitter;
        // A side link's first instrument command, taken off the splitter: it waits for the link's turn.
        std::string held;
        bool waiting = false;
    };
    void accept();
    // Reads what the link has; false when it closed or is to be closed.
    bool receive(Link& link, bool instrument);
    // Runs the link's complete commands: all of them on the instrument's link, the simulator's own ones on
    // a side link up to its first instrument command. False when the link is to be closed.
    bool take(Link& link, bool instrument);
    bool sendAll(int fd, const std::string& bytes);
    bool stopRequested() const { return m_stop.load(); }

    bytes::Fd m_listenFd;
    bytes::Fd m_stopRead;
    bytes::Fd m_stopWrite;
    std::uint16_t m_port;
    Instrument& m_instrument;
    bool m_verbose;
    std::atomic<bool> m_stop{false};
    Session m_session;
    // The instrument's link first (when one is served), then the side links in the order they connected.
    std::vector<Link> m_links;
};

} // namespace sim

#pragma once

#include "base/bytes/Fd.h"
#include "sim/Session.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace sim {

struct ServerOptions {
    std::string address = "127.0.0.1"; // IPv4, numeric
    std::uint16_t port = 9988;         // 0 binds a free port
    bool verbose = false;              // log every known command on stderr
};

// A TCP listener that plays one instrument: it serves one link at a time, as the instruments do; a second
// client waits in the listen queue until the first link closes. Settings live in the instrument and so
// survive a reconnection.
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
    void serve(int fd);
    bool sendAll(int fd, const std::string& bytes);
    bool stopRequested() const { return m_stop.load(); }

    bytes::Fd m_listenFd;
    bytes::Fd m_stopRead;
    bytes::Fd m_stopWrite;
    std::uint16_t m_port;
    Instrument& m_instrument;
    FaultPlan& m_faults;
    bool m_verbose;
    std::atomic<bool> m_stop{false};
};

} // namespace sim

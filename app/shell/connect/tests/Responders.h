#pragma once

// Small loopback peers for the search tests: a UDP responder that answers a probe with given datagrams,
// and a TCP listener that counts the links made to it.

#include "base/bytes/Fd.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testpeers {

class UdpResponder {
public:
    // Bound to address:port; answers each datagram equal to probe with every reply, in order (none: it
    // only notes the probe).
    UdpResponder(const std::string& address, std::uint16_t port, std::string probe,
                 std::vector<std::string> replies);
    ~UdpResponder();
    bool bound() const { return m_socket.valid(); }
    // Waits until a probe arrived (true) or the limit passed.
    bool waitForProbe(int limitMs);
    int probes() const { return m_probes.load(); }

private:
    void run();
    bytes::Fd m_socket;
    bytes::Fd m_stop;
    std::string m_probe;
    std::vector<std::string> m_replies;
    std::atomic<int> m_probes{0};
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::thread m_thread;
};

class TcpWatch {
public:
    // Listens on address with a free port; accepted links are kept open and never answered.
    explicit TcpWatch(const std::string& address);
    ~TcpWatch();
    std::uint16_t port() const { return m_port; }
    int accepted() const { return m_accepted.load(); }
    bool waitForLink(int limitMs);

private:
    void run();
    bytes::Fd m_listen;
    bytes::Fd m_stop;
    std::uint16_t m_port = 0;
    std::atomic<int> m_accepted{0};
    std::vector<bytes::Fd> m_links;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::thread m_thread;
};

} // namespace testpeers

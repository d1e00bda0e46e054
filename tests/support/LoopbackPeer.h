#pragma once

#include "compat/net/Socket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace support {

using Socket = compat::net::Socket;

// One accepted connection of a LoopbackPeer, as its handler sees it. Every wait is bounded and ends early
// when the peer is being stopped.
class PeerConnection {
public:
    PeerConnection(Socket socket, const std::atomic<bool>& stopping);

    // Bytes up to and including `terminator`; empty when the link closed or nothing came in time.
    std::string ReadUntil(char terminator = '\n', int timeoutMs = 10000);
    // Sends every byte; false when the link broke.
    bool Send(const void* data, size_t len);
    bool Send(const std::string& bytes) { return Send(bytes.data(), bytes.size()); }
    // Sends the pieces one after another with a pause before each piece but the first.
    bool SendChunks(const std::vector<std::string>& pieces, int pauseMs);
    // Waits, reading and dropping whatever comes, until the other side closes or timeoutMs passes.
    void WaitForClose(int timeoutMs = 10000);
    // Sleeps up to ms, less when the peer is being stopped.
    void Pause(int ms);
    int fd() const { return m_socket.get(); }

private:
    Socket m_socket;
    const std::atomic<bool>& m_stopping;
    std::string m_pending;
};

// A TCP server on 127.0.0.1 with a port of its own. Its thread accepts connections one after another and
// runs the handler on each; the connection closes when the handler returns. Destruction stops it.
class LoopbackPeer {
public:
    using Handler = std::function<void(PeerConnection&)>;
    explicit LoopbackPeer(Handler handler);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t port() const { return m_port; }
    // Connections accepted so far, and those whose handler returned and that the peer has closed: a test
    // waits on these instead of sleeping.
    int accepted() const { return m_accepted.load(); }
    int closed() const { return m_closed.load(); }

private:
    void run();

    Handler m_handler;
    Socket m_listener;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_closed{0};
    std::thread m_thread;
};

// A listening socket on 127.0.0.1 that is never accepted from and whose queue is full: a connect to its
// port neither succeeds nor is refused, it waits until the caller gives up. (A closed port refuses at once.)
class FullBacklogListener {
public:
    FullBacklogListener();
    uint16_t port() const { return m_port; }
    // False when the queue could not be filled on this system.
    bool full() const { return m_full; }

private:
    Socket m_listener;
    std::vector<Socket> m_fillers;
    uint16_t m_port = 0;
    bool m_full = false;
};

// A port on 127.0.0.1 that nobody listens on (just bound and released).
uint16_t ClosedLoopbackPort();

} // namespace support

#pragma once

#include "compat/net/Socket.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace compat::net {

enum class SocketOperation { Connect, Send, Receive };

// What a TcpClient reports. Every event is delivered on the thread that called the client operation
// which produced it (Start, Send or Poll): the client has no thread of its own, so a listener needs no
// lock for state that only it and that thread touch.
class TcpClientListener {
public:
    virtual ~TcpClientListener() = default;
    // The connection is up.
    virtual void OnConnect() = 0;
    // All `count` bytes of a Send were handed to the system.
    virtual void OnSend(size_t count) = 0;
    // Where the next read may put its bytes, so that they need not be copied again: `room` bytes the
    // listener owns, valid until the OnReceive that follows. Null (the default) lets the client read into
    // a buffer of its own.
    virtual uint8_t* ReceiveBuffer(size_t& room)
    {
        room = 0;
        return nullptr;
    }
    // Bytes arrived, either in the listener's own ReceiveBuffer or in the client's; `data` is valid only
    // during the call.
    virtual void OnReceive(const uint8_t* data, size_t count) = 0;
    // The peer closed the connection. The client has stopped.
    virtual void OnClose() = 0;
    // The connection failed (errno value). The client has stopped.
    virtual void OnError(SocketOperation operation, int error) = 0;
};

// TCP client toward one peer, driven by its caller: Start connects, Send hands over bytes, and Poll waits
// for and delivers what arrives. Not thread-safe; one caller at a time.
class TcpClient {
public:
    explicit TcpClient(TcpClientListener& listener);
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Connects to a dotted IPv4 address within timeoutMs (a running connection is stopped first). True,
    // after OnConnect, when the connection is up; false when the address is not valid or the connect
    // failed or timed out.
    bool Start(const std::string& address, uint16_t port, int timeoutMs);
    // Why the last Start failed (errno value: ECONNREFUSED, ETIMEDOUT, ...; EINVAL for an address that is
    // not valid), 0 after one that succeeded.
    int LastStartError() const { return m_startError; }
    // Closes the connection; no event is delivered.
    void Stop();
    bool HasStarted() const { return m_socket.valid(); }

    // Hands `len` bytes to the system within timeoutMs, delivering whatever arrives meanwhile. False when
    // the send was refused (not started, null data); otherwise true, and the outcome is an event: OnSend
    // when every byte went out, OnClose or OnError when the link broke, nothing when the time ran out.
    bool Send(const void* data, size_t len, int timeoutMs);

    // Waits at most timeoutMs for the connection to become readable and delivers one event: OnReceive
    // with what one read got, OnClose or OnError. False when nothing happened (time-out, not started, a
    // signal cut the wait short).
    bool Poll(int timeoutMs);
    // As Poll, but reads first and waits only when the read would block: while a reply is arriving its
    // next bytes are usually there, and one read then costs one system call instead of two. With a
    // timeoutMs of 0 it never waits (a single read).
    bool Receive(int timeoutMs);

private:
    int m_startError = 0;
    void fail(SocketOperation operation, int error);
    // One read: without waiting, or (wait) for at most the socket's receive time-out. False when nothing
    // came (would block, time-out); true after an event.
    bool receiveOnce(bool wait);
    bool setReceiveTimeout(int timeoutMs);

    TcpClientListener& m_listener;
    Socket m_socket;
    std::vector<uint8_t> m_chunk;
    int m_receiveTimeoutMs = -1; // the socket's receive time-out as last set; -1 none
};

} // namespace compat::net

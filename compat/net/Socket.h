#pragma once

#include "base/bytes/Fd.h"

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace compat::net {

// A socket is owned like every descriptor: closed when its owner goes.
using Socket = bytes::Fd;

// Milliseconds left until a point in time, for loops that wait in several steps under one time limit.
class Deadline {
public:
    explicit Deadline(int timeoutMs)
        : m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs))
    {
    }
    // 0 once the time is up, never negative.
    int remainingMs() const;
    bool expired() const { return remainingMs() == 0; }

private:
    std::chrono::steady_clock::time_point m_end;
};

// Fills `out` from a dotted IPv4 address ("192.168.1.10") and a port. Host names are not looked up:
// instruments are addressed by number. False for any other text.
bool MakeIpv4Address(const std::string& text, uint16_t port, sockaddr_in& out);

// As MakeIpv4Address, and for any other text an IPv4 host-name lookup (the first address found). False when
// the name does not resolve: callers never fall back to another address, which would hand whatever they
// send next to a peer the user did not name.
bool ResolveIpv4Address(const std::string& host, uint16_t port, sockaddr_in& out);

// A new TCP socket connected to `address` within timeoutMs. On failure the socket is empty and `error`
// (when given) holds the errno value: ECONNREFUSED for a closed port, ETIMEDOUT when the time ran out.
// The socket is returned in blocking mode with close-on-exec set.
Socket ConnectTcp(const sockaddr_in& address, int timeoutMs, int* error = nullptr);

// A new UDP socket bound to `local` (its address and port), for probes and their replies: broadcasting
// and address reuse are switched on before the bind, close-on-exec is set, and the socket blocks. An
// unconnected UDP socket on Linux reports no port-unreachable errors, so a probe to a quiet peer never
// fails a later receive. On failure the socket is empty and `error` (when given) holds the errno value.
Socket BindUdp(const sockaddr_in& local, int* error = nullptr);

// Switches a descriptor between blocking and non-blocking mode; false when fcntl fails.
bool SetNonBlocking(int fd, bool on);

// Waits until fd can be read (WaitReadable) or written (WaitWritable): 1 ready (also for an error or
// hang-up, which the next read or write reports), 0 time-out, -1 poll failed. EINTR waits on.
int WaitReadable(int fd, int timeoutMs);
int WaitWritable(int fd, int timeoutMs);

} // namespace compat::net

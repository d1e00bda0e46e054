/*
 * Feeds the reader from a socket by two routes. Item reads go through refill, which tops up the
 * buffer; large or direct reads go through getBytes, which empties the buffer first and then
 * receives into the caller's memory. Both take their bytes from receiveSome, which uses up a
 * supplied pre-read block before it touches the socket. m_consumedBefore counts the consumed bytes
 * that no longer lie in the buffer, which keeps position() right across both routes.
 */
#include "remote/core/rdr/FdInStream.h"

#include "remote/core/rdr/Exception.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>

namespace rdr {

namespace {
uint64_t NowMicros()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
} // namespace

FdInStream::FdInStream(int fd, int selectTimeoutMs)
    : m_fd(fd), m_selectTimeoutMs(selectTimeoutMs), m_base(new uint8_t[kCapacity])
{
    // An empty buffer, so the first read goes to refill.
    m_cur = m_end = m_base.get();
}

std::size_t FdInStream::position() const
{
    return m_consumedBefore + static_cast<std::size_t>(m_cur - m_base.get());
}

int FdInStream::refill(int itemSize, int count)
{
    // The limit lies well below kCapacity, so after the move to the front there is always room to
    // receive the rest of an item.
    if (itemSize > kMaxItem)
        throw Exception("FdInStream overrun: max itemSize exceeded");
    const std::size_t unread = static_cast<std::size_t>(m_end - m_cur);
    uint8_t* base = m_base.get();
    if (unread > 0 && m_cur != base)
        std::memmove(base, m_cur, unread);
    // Must run before m_cur is reset. With m_cur 100 bytes into the buffer, 100 is added here and
    // the offset drops to 0, so position() stays the same.
    m_consumedBefore += static_cast<std::size_t>(m_cur - base);
    m_cur = base;
    m_end = base + unread;
    while (m_end < m_cur + itemSize) {
        const int n = receiveSome(const_cast<uint8_t*>(m_end), static_cast<int>(base + kCapacity - m_end));
        m_end += n;
    }
    // Only whole items are reported: with 10 bytes buffered, items of 4 and a count of 5 the
    // result is 2, and the last 2 bytes wait for the next refill.
    const int whole = static_cast<int>((m_end - m_cur) / itemSize);
    return whole < count ? whole : count;
}

void FdInStream::getBytes(void* data, std::size_t length)
{
    if (!m_directRead && length < 1024) {
        InStream::getBytes(data, length);
        return;
    }
    auto* out = static_cast<uint8_t*>(data);
    // Bytes already buffered came first from the socket, so they must be handed out before
    // anything is received directly.
    std::size_t buffered = static_cast<std::size_t>(m_end - m_cur);
    if (buffered > length)
        buffered = length;
    std::memcpy(out, m_cur, buffered);
    m_cur += buffered;
    out += buffered;
    length -= buffered;
    while (length > 0) {
        const int n = receiveSome(out, length > 0x40000000 ? 0x40000000 : static_cast<int>(length));
        // These bytes never pass through the buffer, so m_cur cannot account for them.
        m_consumedBefore += static_cast<std::size_t>(n);
        out += n;
        length -= static_cast<std::size_t>(n);
        // The rest of a block the peer is sending is most likely waiting by now: tried without a poll first.
        m_lastReadFull = true;
    }
}

int FdInStream::receiveSome(uint8_t* buffer, int length)
{
    const uint64_t start = m_measuring ? NowMicros() : 0;
    // Pre-read bytes return without countReceived: they enter neither the total nor the rate
    // sample. The result may be shorter than length; both callers loop.
    if (m_hasPreRead) {
        const int left = m_preReadLen - m_preReadPos;
        const int n = length < left ? length : left;
        std::memcpy(buffer, m_preRead + m_preReadPos, static_cast<std::size_t>(n));
        m_preReadPos += n;
        if (m_preReadPos >= m_preReadLen) {
            m_hasPreRead = false;
            m_preReadPos = m_preReadLen = 0;
            m_preRead = nullptr;
        }
        return n;
    }
    // After a read that got all it asked for, more is most likely waiting already: the socket is tried
    // without waiting first, which saves the poll. Anything but data (nothing there yet, the end, an error)
    // goes the usual way below, which waits, times out or reports exactly as before.
    if (m_lastReadFull) {
        const ssize_t n = ::recv(m_fd, buffer, static_cast<std::size_t>(length), MSG_DONTWAIT);
        if (n > 0)
            return countReceived(static_cast<int>(n), length, start);
    }
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, m_selectTimeoutMs);
        if (r < 0) {
            if (errno == EINTR) {
                std::fputs("select returned EINTR\n", stderr);
                continue;
            }
            throw SystemException("select", errno);
        }
        if (r == 0) {
            // With a time-out of 0 the poll is only a glance: when nothing is there, the idle hook
            // runs once and the recv below does the waiting.
            if (m_selectTimeoutMs != 0)
                throw TimedOut();
            if (m_idleHook)
                m_idleHook(m_idleHookArg);
        }
        break;
    }
    ssize_t n;
    for (;;) {
        n = ::recv(m_fd, buffer, static_cast<std::size_t>(length), 0);
        if (n < 0 && errno == EINTR && m_fd >= 0) {
            std::fputs("read returned EINTR\n", stderr);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && m_timeoutHook &&
            m_timeoutHook(m_timeoutHookArg))
            continue;
        break;
    }
    if (n < 0)
        throw SystemException("read", errno);
    // A result of 0 means that the peer has closed its sending side.
    if (n == 0)
        throw EndOfStream("read");
    return countReceived(static_cast<int>(n), length, start);
}

int FdInStream::countReceived(int n, int asked, uint64_t start)
{
    m_lastReadFull = n == asked;
    m_totalReceived += static_cast<uint64_t>(n);
    if (m_measuring) {
        uint32_t wait = static_cast<uint32_t>((NowMicros() - start) / 100);
        // Whole kbits: 65536 bytes give 524, and wait is then held between 131 and 524000 ticks. A
        // read under 125 bytes gives 0, which forces wait to 0 too, so it leaves the sample
        // unchanged.
        const uint32_t kbits = static_cast<uint32_t>(n) * 8 / 1000;
        // Holds each measured rate between 10 kbit/s and 40 Mbit/s.
        if (wait > kbits * 1000)
            wait = kbits * 1000;
        if (wait < kbits / 4)
            wait = kbits / 4;
        m_waitedTicks += wait;
        m_measuredKbits += kbits;
    }
    return n;
}

void FdInStream::beginRateSample()
{
    m_measuring = true;
    // Shrinks a long history to one second (10000 ticks) at the same rate, so that new reads keep
    // their weight: 40000 kbits in 20000 ticks become 20000 in 10000. The product is formed in 64
    // bits because it can exceed 32.
    if (m_waitedTicks > 10000) {
        m_measuredKbits = static_cast<uint32_t>(uint64_t(m_measuredKbits) * 10000 / m_waitedTicks);
        m_waitedTicks = 10000;
    }
}

void FdInStream::endRateSample()
{
    m_measuring = false;
    // Limits the sampled rate to about 20 Mbit/s: 1000 kbits in 250 ticks are stored as 500 ticks,
    // which rateKbps gives as 20000.
    if (m_waitedTicks < m_measuredKbits / 2)
        m_waitedTicks = m_measuredKbits / 2;
}

uint32_t FdInStream::rateKbps() const
{
    return m_waitedTicks ? m_measuredKbits * 10000u / m_waitedTicks : 0;
}

void FdInStream::supplyPreRead(const uint8_t* block, int length)
{
    m_preRead = block;
    m_preReadLen = length;
    m_preReadPos = 0;
    // An empty block counts as none, so receiveSome never returns 0 bytes for it.
    m_hasPreRead = length > 0;
}

} // namespace rdr

#pragma once

#include "remote/core/rdr/InStream.h"

#include <memory>

namespace rdr {

// Buffered reader over a connected TCP socket (64 KiB at a time, so that a run of small reads costs few
// system calls). It does not own the socket. Reads of 1024 bytes or more, and every read while directRead is
// set, land straight in the caller's memory, so that no byte beyond the request is taken from the socket.
class FdInStream : public InStream {
public:
    explicit FdInStream(int fd, int selectTimeoutMs = 0);

    void getBytes(void* data, std::size_t length) override;
    std::size_t position() const override;

    void setDirectRead(bool on) { m_directRead = on; }
    void setIdleHook(void (*hook)(void*), void* arg)
    {
        m_idleHook = hook;
        m_idleHookArg = arg;
    }
    // Called when a read waited past the socket's receive time-out: true reads again (the time-out was
    // lifted while the read waited, which a waiting read does not see), false lets the read fail.
    void setTimeoutHook(bool (*hook)(void*), void* arg)
    {
        m_timeoutHook = hook;
        m_timeoutHookArg = arg;
    }

    // Line-speed sampling around one framebuffer update.
    void beginRateSample();
    void endRateSample();
    uint32_t rateKbps() const;

    // Serves the next reads from a caller-owned block (kept alive by the caller until consumed).
    void supplyPreRead(const uint8_t* block, int length);
    bool hasPreRead() const { return m_hasPreRead; }
    // Drops what was read ahead (the update reader's resynchronisation).
    void discardBuffered() { m_cur = m_end; }
    uint64_t totalReceived() const { return m_totalReceived; }
    int fd() const { return m_fd; }

protected:
    int refill(int itemSize, int count) override;

private:
    int receiveSome(uint8_t* buffer, int length);
    // Counts n bytes received for a read of asked bytes that started at start (for the rate sample).
    int countReceived(int n, int asked, uint64_t start);

    int m_fd;
    int m_selectTimeoutMs;
    void (*m_idleHook)(void*) = nullptr;
    void* m_idleHookArg = nullptr;
    bool (*m_timeoutHook)(void*) = nullptr;
    void* m_timeoutHookArg = nullptr;
    bool m_measuring = false;
    uint32_t m_waitedTicks = 5; // 100 us units
    uint32_t m_measuredKbits = 0;
    static constexpr int kCapacity = 65536;
    // The largest item one ensure() may ask for: the readers ask for a few bytes at a time, and more is a
    // fault.
    static constexpr int kMaxItem = 8192;
    std::size_t m_consumedBefore = 0;
    std::unique_ptr<uint8_t[]> m_base;
    bool m_directRead = false;
    const uint8_t* m_preRead = nullptr;
    bool m_hasPreRead = false;
    int m_preReadPos = 0;
    int m_preReadLen = 0;
    uint64_t m_totalReceived = 0;
    bool m_lastReadFull = false; // the last read from the socket got all it asked for
};

} // namespace rdr

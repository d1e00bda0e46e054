/*
 * Collects all output in one heap block that grows on demand, so a write does not wait or flush.
 * The length is the distance from the block's start to m_cur, which is why moving the write
 * pointer back to the start empties the stream. A write that grows the block replaces it, so
 * pointers taken earlier from data() or getptr() no longer hold.
 */
#pragma once

#include "remote/core/rdr/OutStream.h"

#include <memory>

namespace rdr {

// A growable in-memory writer, 1024 bytes at first; callers take data() and may set the write pointer back
// to data() to reuse the buffer.
class MemOutStream : public OutStream {
public:
    explicit MemOutStream(std::size_t initialCapacity = 1024)
        : m_base(new uint8_t[initialCapacity]), m_capacity(initialCapacity)
    {
        m_cur = m_base.get();
        m_end = m_base.get() + m_capacity;
    }
    void putBytes(const void* data, std::size_t length) override
    {
        // Asks for the whole length as one item, so that the room is found or made in a single
        // step and one copy is enough.
        ensureRoom(static_cast<int>(length), 1);
        std::memcpy(m_cur, data, length);
        m_cur += length;
    }
    std::size_t length() const override { return static_cast<std::size_t>(m_cur - m_base.get()); }
    const uint8_t* data() const { return m_base.get(); }
    uint8_t* data() { return m_base.get(); }
    std::size_t capacity() const { return m_capacity; }

protected:
    int makeRoom(int itemSize, int count) override
    {
        const std::size_t used = length();
        std::size_t want = used + static_cast<std::size_t>(itemSize) * static_cast<std::size_t>(count);
        // At least doubles: with 1000 of 1024 bytes used, 100 more give 2048, while 5000 more give
        // 6000.
        if (want < m_capacity * 2)
            want = m_capacity * 2;
        std::unique_ptr<uint8_t[]> bigger(new uint8_t[want]);
        // Copied before the move below, which frees the old block.
        std::memcpy(bigger.get(), m_base.get(), used);
        m_base = std::move(bigger);
        m_capacity = want;
        m_cur = m_base.get() + used;
        m_end = m_base.get() + m_capacity;
        return count;
    }

private:
    std::unique_ptr<uint8_t[]> m_base;
    std::size_t m_capacity;
};

} // namespace rdr

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace bytes {

// A byte array for replies that grows geometrically and is never shrunk, so that a reply of tens of
// megabytes costs a few allocations and a series of similar replies reuses one. Readers may write straight
// into its free tail (ReserveTail, then Commit) instead of copying through a buffer of their own.
class GrowableBuffer {
public:
    uint8_t* Data() { return m_data.get(); }
    const uint8_t* Data() const { return m_data.get(); }
    size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    uint8_t Back() const { return m_data[m_size - 1]; }
    // Forgets the bytes, keeps the storage.
    void Clear() { m_size = 0; }

    // Room for at least `extra` more bytes after the current ones; the address of that room, or null when
    // memory cannot be had (the bytes held are kept).
    uint8_t* ReserveTail(size_t extra)
    {
        if (!m_data || m_capacity - m_size < extra) {
            size_t wanted = m_size + extra;
            size_t doubled = m_capacity * 2;
            size_t capacity = wanted > doubled ? wanted : doubled;
            if (capacity < 512)
                capacity = 512;
            std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
            if (!grown)
                return nullptr;
            if (m_size > 0)
                std::memcpy(grown.get(), m_data.get(), m_size);
            m_data = std::move(grown);
            m_capacity = capacity;
        }
        return m_data.get() + m_size;
    }
    size_t TailRoom() const { return m_capacity - m_size; }
    // Counts `count` bytes written into the reserved tail.
    void Commit(size_t count) { m_size += count; }
    bool Append(const void* bytes, size_t count)
    {
        uint8_t* tail = ReserveTail(count);
        if (!tail)
            return false;
        if (count > 0)
            std::memcpy(tail, bytes, count);
        m_size += count;
        return true;
    }
    // Drops the first `count` bytes.
    void ErasePrefix(size_t count)
    {
        if (count >= m_size) {
            m_size = 0;
            return;
        }
        std::memmove(m_data.get(), m_data.get() + count, m_size - count);
        m_size -= count;
    }

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace bytes

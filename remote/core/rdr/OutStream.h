/*
 * Writes numbers and byte runs through inline pointer checks and leaves the virtual makeRoom to
 * the derived class for when space runs out. Each write first calls ensureRoom, then stores at
 * m_cur and advances it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rdr {

// A buffered big-endian writer: the space between cur and end is free.
class OutStream {
public:
    virtual ~OutStream() = default;

    // May grant fewer items than asked: 10 free bytes, items of 4 and a count of 5 give 2. With a
    // count of 1 the result can be ignored.
    int ensureRoom(int itemSize, int count = 1)
    {
        const std::ptrdiff_t room = m_end - m_cur;
        if (room >= static_cast<std::ptrdiff_t>(itemSize) * count)
            return count;
        if (room >= itemSize)
            return static_cast<int>(room / itemSize);
        return makeRoom(itemSize, count);
    }
    void putU8(uint8_t v)
    {
        ensureRoom(1);
        *m_cur++ = v;
    }
    void putU32(uint32_t v)
    {
        ensureRoom(4);
        // Highest byte first: 0x01020304 is stored as 01 02 03 04.
        m_cur[0] = uint8_t(v >> 24);
        m_cur[1] = uint8_t(v >> 16);
        m_cur[2] = uint8_t(v >> 8);
        m_cur[3] = uint8_t(v);
        m_cur += 4;
    }
    virtual void putBytes(const void* data, std::size_t length)
    {
        auto* in = static_cast<const uint8_t*>(data);
        while (length > 0) {
            const int n = ensureRoom(1, length > 0x40000000 ? 0x40000000 : static_cast<int>(length));
            std::memcpy(m_cur, in, static_cast<std::size_t>(n));
            m_cur += n;
            in += n;
            length -= static_cast<std::size_t>(n);
        }
    }
    virtual std::size_t length() const = 0;
    virtual void flush() {}

    uint8_t* getptr() { return m_cur; }
    uint8_t* getend() { return m_end; }
    void setptr(uint8_t* p) { m_cur = p; }

protected:
    // Must provide room for at least one item and return how many fit; a result of 0 would keep
    // putBytes looping.
    virtual int makeRoom(int itemSize, int count) = 0;

    uint8_t* m_cur = nullptr;
    uint8_t* m_end = nullptr;
};

} // namespace rdr

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rdr {

// A buffered big-endian reader: the bytes between cur and end are available. Item reads are inline pointer
// checks; the virtual refill runs only when the buffer runs dry.
class InStream {
public:
    virtual ~InStream() = default;

    // count items of size bytes when that many are buffered; else the whole items buffered; else refill,
    // which blocks until at least one item is there.
    int ensure(int itemSize, int count = 1)
    {
        const std::ptrdiff_t have = m_end - m_cur;
        if (have >= static_cast<std::ptrdiff_t>(itemSize) * count)
            return count;
        if (have >= itemSize)
            return static_cast<int>(have / itemSize);
        return refill(itemSize, count);
    }

    uint8_t getU8()
    {
        ensure(1);
        return *m_cur++;
    }
    uint16_t getU16()
    {
        ensure(2);
        const uint16_t v = static_cast<uint16_t>((m_cur[0] << 8) | m_cur[1]);
        m_cur += 2;
        return v;
    }
    uint32_t getU32()
    {
        ensure(4);
        const uint32_t v = (uint32_t(m_cur[0]) << 24) | (uint32_t(m_cur[1]) << 16) |
                           (uint32_t(m_cur[2]) << 8) | uint32_t(m_cur[3]);
        m_cur += 4;
        return v;
    }

    virtual void getBytes(void* data, std::size_t length)
    {
        auto* out = static_cast<uint8_t*>(data);
        while (length > 0) {
            const int n = ensure(1, length > 0x40000000 ? 0x40000000 : static_cast<int>(length));
            std::memcpy(out, m_cur, static_cast<std::size_t>(n));
            m_cur += n;
            out += n;
            length -= static_cast<std::size_t>(n);
        }
    }

    virtual std::size_t position() const = 0;

    const uint8_t* getptr() const { return m_cur; }
    const uint8_t* getend() const { return m_end; }
    void setptr(const uint8_t* p) { m_cur = p; }

protected:
    virtual int refill(int itemSize, int count) = 0;

    const uint8_t* m_cur = nullptr;
    const uint8_t* m_end = nullptr;
};

} // namespace rdr

#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace sim {

// Writes little-endian fields at fixed offsets of a block the simulator lays out itself. An offset past
// the end is a fault in the simulator's own layout tables, so it throws rather than growing the block.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}

    void u8(std::size_t offset, std::uint8_t v) { put(offset, &v, 1); }
    void u32(std::size_t offset, std::uint32_t v) { putLe(offset, v); }
    void u64(std::size_t offset, std::uint64_t v) { putLe(offset, v); }
    void f32(std::size_t offset, float v) { putLe(offset, std::bit_cast<std::uint32_t>(v)); }
    void f64(std::size_t offset, double v) { putLe(offset, std::bit_cast<std::uint64_t>(v)); }

    std::size_t size() const { return m_bytes.size(); }

private:
    template <class T> void putLe(std::size_t offset, T v)
    {
        std::uint8_t raw[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i)
            raw[i] = static_cast<std::uint8_t>(v >> (8 * i));
        put(offset, raw, sizeof(T));
    }
    void put(std::size_t offset, const void* src, std::size_t n)
    {
        if (offset > m_bytes.size() || n > m_bytes.size() - offset)
            throw std::out_of_range("simulator block layout writes past the end of its block");
        std::memcpy(m_bytes.data() + offset, src, n);
    }

    std::vector<std::uint8_t>& m_bytes;
};

} // namespace sim

#pragma once

// Record files the simulator wrote, changed where a test needs them fixed: the record times of the index and
// the device name of the stored device information (googletest assertions).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lvrt::test {

inline std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, &b[at], 4);
    return v;
}

inline void PutU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    std::memcpy(&b[at], &v, 2);
}

// Record k of the file is stamped 2026-12-20 10:00:00 + firstMs + k x 20 ms (the index entry's time: year,
// month, weekday, day, hour, minute, second, milliseconds behind offset and length).
inline void StampRecords(const std::string& path, std::uint32_t firstMs)
{
    auto b = ReadAll(path);
    ASSERT_GE(b.size(), 448u);
    const std::uint32_t count = U32(b, 440), index = U32(b, 444);
    ASSERT_LE(index + std::uint64_t{count} * 24, b.size());
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t ms = firstMs + 20 * k;
        const std::size_t at = index + 24 * std::size_t{k} + 8;
        const std::uint16_t time[] = {2026,
                                      12,
                                      0,
                                      20,
                                      10,
                                      static_cast<std::uint16_t>(ms / 60000),
                                      static_cast<std::uint16_t>(ms / 1000 % 60),
                                      static_cast<std::uint16_t>(ms % 1000)};
        for (int f = 0; f < 8; ++f)
            PutU16(b, at + 2 * f, time[f]);
    }
    WriteAll(path, b);
}

// Writes name into the device name of the stored device information (the hardware section, block type 10
// of the blob behind the header).
inline void NameDevice(const std::string& path, const std::string& name)
{
    auto b = ReadAll(path);
    const std::size_t blob = 448, length = U32(b, 60);
    for (std::size_t at = 0; at + 28 <= length;) {
        ASSERT_EQ(U32(b, blob + at), 0x11223344u);
        if (U32(b, blob + at + 4) == 10) {
            std::memcpy(&b[blob + U32(b, blob + at + 24)], name.c_str(), name.size() + 1);
            WriteAll(path, b);
            return;
        }
        at = U32(b, blob + at + 8);
    }
    FAIL() << "no hardware section in " << path;
}

} // namespace lvrt::test

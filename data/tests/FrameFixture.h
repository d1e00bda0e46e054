/*
 * Loads a named fixture frame whole, throwing when the file is missing, and reads doubles from
 * parsed records.
 */
#pragma once

// Reads the frames that fixtures/make_frames.py wrote.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace data::test {

inline std::vector<uint8_t> LoadFrame(const std::string& name)
{
    const std::string path = std::string(QW75_FIXTURE_DIR) + "/" + name + ".bin";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("fixture missing: " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives -1.0 when the eight bytes do not fit the record, so expected values should differ from
// that.
inline double ReadDouble(std::span<const uint8_t> record, uint64_t offset)
{
    return bytes::readAt<double>(record, offset).value_or(-1.0);
}

} // namespace data::test

#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// The bytes of one file written by fixtures/make_fixtures.py.
inline std::vector<std::uint8_t> ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(SCHEMA_FIXTURE_DIR) + "/" + name, std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing fixture " + name);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#pragma once

#include "app/schema/Schema.h"

#include <gtest/gtest.h>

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

// A fixture parsed into a message of type M, expecting the parse to succeed or to fail.
template <class M> M ParseFixture(const std::string& name, bool expectSuccess = true)
{
    std::vector<std::uint8_t> bytes = ReadFixture(name);
    M message;
    EXPECT_EQ(schema::ParseFromBytes(message, bytes.data(), bytes.size()), expectSuccess) << name;
    return message;
}

#pragma once

// What the 3-2 and 3-12 core tests both do with files: each test writes into a fresh folder of its own, so
// that test programs running side by side never meet, and reads a written file back byte for byte.

#include "tests/support/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace overtonia::test_files {

// A new empty folder below the temporary folder, named from `prefix`, with a trailing slash.
inline std::string TempFolder(const std::string& prefix)
{
    return support::NewTempFolder(prefix);
}

inline std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace overtonia::test_files

#pragma once

// What the 3-2 and 3-12 tests both do with files: each test writes into a fresh folder of its own, so that
// test programs running side by side never meet, reads a written file back byte for byte, and moves stored
// tests out of the view's folder.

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

// Moves the files into folder (made when missing) and points the paths at their new places: stored tests
// that come from elsewhere than the view's own folder.
inline void MoveInto(const std::filesystem::path& folder, std::vector<std::string>& paths)
{
    std::filesystem::create_directories(folder);
    for (std::string& path : paths) {
        const std::filesystem::path to = folder / std::filesystem::path(path).filename();
        std::filesystem::rename(path, to);
        path = to.string();
    }
}

} // namespace overtonia::test_files

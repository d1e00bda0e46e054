// Folders a test makes for itself below the system's temporary folder, so that test programs running at
// once never share files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace support {

// A new empty folder below the temporary folder, named from prefix and six random characters, with a
// trailing slash.
inline std::string NewTempFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    return std::string(::mkdtemp(pattern.data())) + "/";
}

} // namespace support

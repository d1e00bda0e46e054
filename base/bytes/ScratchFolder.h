#pragma once
// A private folder for one process's scratch files, and the writing of a whole file into it: what a fuzz
// target needs to hand its input to a reader that opens a path. The folder lies in memory (/dev/shm) where
// the system has it, since readers that save sync what they write, else below /tmp; it is made at the
// call and left for the system's cleaning. A process that can make neither ends: nothing could run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace bytes {

// A new folder named after name (letters, digits, '-', '_'), its path without a trailing slash.
inline std::string MakeScratchFolder(const std::string& name)
{
    for (const char* root : {"/dev/shm/", "/tmp/"}) {
        std::string pattern = root + name + ".XXXXXX";
        if (::mkdtemp(pattern.data()))
            return pattern;
    }
    std::abort();
}

// Writes size bytes at data as the whole file path; false when it could not be written whole.
inline bool WriteScratchFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool whole = (size == 0 || std::fwrite(data, 1, size, f) == size);
    return std::fclose(f) == 0 && whole;
}

} // namespace bytes

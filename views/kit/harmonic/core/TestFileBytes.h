#pragma once

// What the 3-2 and 3-12 test-data files read alike: both put whole frames straight after a fixed-size header,
// and both read a header alone for the file list without mapping the frames.

#include "views/kit/harmonic/core/HarmonicFrame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace overtonia {

// The frames after a header of headerSize bytes: at most `claimed` of frameSize bytes each, and a file cut
// short ends at its last whole frame. frameSize is not 0, and the file holds at least the header.
FrameList SliceFrames(std::span<const uint8_t> file, uint64_t headerSize, uint64_t frameSize,
                      uint64_t claimed, uint32_t units, uint32_t a, uint32_t b);

// A file's first headerSize bytes, fewer where the file is shorter; nothing where it cannot be opened or
// read.
std::optional<std::vector<uint8_t>> ReadFileHead(const std::string& path, size_t headerSize);

// The test-data files matching `pattern` (L"*.ihd_3_2") in a folder, as the file list lists them; none where
// the folder cannot be read.
std::vector<std::string> TestFilePaths(const std::string& folder, const wchar_t* pattern);

} // namespace overtonia

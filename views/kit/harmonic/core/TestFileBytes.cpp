/*
 * Cuts test-data bytes into separately owned frames, reads a file's start without its frames, and
 * lists matching paths in a folder; the three functions share no state.
 */
#include "views/kit/harmonic/core/TestFileBytes.h"

#include "base/FileHelpers.h"
#include "base/TextConvert.h"
#include "base/bytes/File.h"

#include <algorithm>

namespace overtonia {

FrameList SliceFrames(std::span<const uint8_t> file, uint64_t headerSize, uint64_t frameSize,
                      uint64_t claimed, uint32_t units, uint32_t a, uint32_t b)
{
    // The subtraction is unsigned, so a file shorter than the header would wrap to a huge count.
    // With a 3176-byte header, 8272-byte frames and 19820 bytes, 16644 / 8272 gives 2 even if 3
    // are claimed.
    const uint64_t held = std::min<uint64_t>(claimed, (file.size() - headerSize) / frameSize);
    FrameList frames;
    // Reserving after the clamp keeps a false claimed count from driving the allocation.
    frames.reserve(static_cast<size_t>(held));
    for (uint64_t f = 0; f < held; ++f) {
        const auto part =
            file.subspan(static_cast<size_t>(headerSize + f * frameSize), static_cast<size_t>(frameSize));
        frames.push_back(
            HarmonicFrame::FromBytes(std::vector<uint8_t>(part.begin(), part.end()), units, a, b));
    }
    return frames;
}

std::optional<std::vector<uint8_t>> ReadFileHead(const std::string& path, size_t headerSize)
{
    auto file = bytes::File::Open(path, bytes::File::Access::read);
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> head(headerSize);
    const int64_t got = file->readSomeAt(0, head);
    if (got < 0)
        return std::nullopt;
    // Drops the zero-filled tail after a short read, so callers must check the length.
    head.resize(static_cast<size_t>(got));
    return head;
}

std::vector<std::string> TestFilePaths(const std::string& folder, const wchar_t* pattern)
{
    int count = 0;
    uint64_t size = 0;
    std::vector<std::wstring> found;
    const std::wstring wide = Utility::stringToWstring(folder, Utility::lenientConversion);
    if (!SumDirFilesHelper(wide.c_str(), pattern, 0, count, size, found))
        return {};
    std::vector<std::string> paths;
    for (const std::wstring& p : found) {
        // A trailing slash marks a directory, which can match the pattern too.
        if (!p.empty() && p.back() == L'/')
            continue;
        paths.push_back(Utility::wstringToString(p, Utility::lenientConversion));
    }
    return paths;
}

} // namespace overtonia

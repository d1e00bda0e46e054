/*
 * Lays a single byte stream out as a compound file of 512-byte sectors and writes it to disk.
 * Sizes and sector positions are settled first; the header, directory, FAT and DIFAT are then
 * built in memory from those positions, and the parts are written in exactly the order the
 * positions assume. Sector n starts at byte (n + 1) * 512, because the header takes the first 512
 * bytes. A change to the order of the parts has to be made both in the layout and in the writing.
 */
#include "report/spreadsheet/file/CompoundFile.h"

#include "compat/package/SiblingFile.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace report {

using compat::package::CreateSiblingFile;
using compat::package::ReplaceWithSibling;

namespace {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kIdsPerSector = kSectorSize / 4;
constexpr std::uint32_t kHeaderDifat = 109;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kMiniStreamCutoff = 4096;

// Stores the low byte first whatever the host's byte order. The buffer must already reach past the
// last byte written, as nothing here grows it.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Fills one 128-byte directory entry in a buffer zeroed beforehand: the name's terminator and the
// fields not set here keep what the buffer held. The name length is in bytes and counts the
// terminator, so "Workbook" gives 2 * (8 + 1) = 18. Both sibling links are empty because the root
// has just one child.
void DirEntry(std::vector<std::uint8_t>& dir, std::size_t at, const std::u16string& name, std::uint8_t type,
              std::uint32_t child, std::uint32_t start, std::uint32_t size)
{
    for (std::size_t i = 0; i < name.size() && i < 31; ++i)
        Put16(dir, at + 2 * i, name[i]);
    Put16(dir, at + 64, name.empty() ? 0 : static_cast<std::uint16_t>(2 * (name.size() + 1)));
    dir[at + 66] = type;
    dir[at + 67] = 1; // black
    Put32(dir, at + 68, kNoStream);
    Put32(dir, at + 72, kNoStream);
    Put32(dir, at + 76, child);
    Put32(dir, at + 116, start);
    Put32(dir, at + 120, size);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

bool WriteCompoundFile(const std::string& path, const std::u16string& streamName,
                       const std::vector<std::uint8_t>& stream, std::string* why)
{
    auto fail = [why](std::string text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    if (stream.size() > 0x7FFFFFFFu)
        return fail("the workbook is too large for the file format");
    // A short stream is recorded with the padded size, so readers see its zeros as content; a
    // longer one keeps its true size.
    const std::uint32_t streamSize =
        static_cast<std::uint32_t>(stream.size() < kMiniStreamCutoff ? kMiniStreamCutoff : stream.size());
    const std::uint32_t streamSectors = (streamSize + kSectorSize - 1) / kSectorSize;
    // Sector layout: the stream, one directory sector, the FAT sectors, the DIFAT sectors. The FAT
    // covers itself and the DIFAT, so their counts are found by iterating to a fixed point.
    std::uint32_t fat = 1, difat = 0;
    // Each FAT sector describes 128 sectors. With 126 stream sectors the total is 126 + 1 + 1 =
    // 128 and one FAT sector is enough; with 127 the total is 129, the second FAT sector makes it
    // 130, and the next round confirms two.
    while (true) {
        std::uint32_t total = streamSectors + 1 + fat + difat;
        std::uint32_t needFat = (total + kIdsPerSector - 1) / kIdsPerSector;
        // The header lists the first 109 FAT sectors; each DIFAT sector lists 127 more and uses
        // its last id as a link. The division rounds up, so 110 FAT sectors need (1 + 126) / 127 =
        // 1.
        std::uint32_t needDifat =
            needFat > kHeaderDifat ? (needFat - kHeaderDifat + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
        if (needFat == fat && needDifat == difat)
            break;
        fat = needFat;
        difat = needDifat;
    }
    const std::uint32_t dirSector = streamSectors;
    const std::uint32_t firstFat = dirSector + 1;
    const std::uint32_t firstDifat = firstFat + fat;

    std::vector<std::uint8_t> header(kSectorSize, 0);
    const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), signature, sizeof signature);
    Put16(header, 24, 0x003E);
    Put16(header, 26, 0x0003);
    Put16(header, 28, 0xFFFE);
    // The sector size as a power of two: 2^9 = 512, which must agree with kSectorSize.
    Put16(header, 30, 9);
    Put16(header, 32, 6);
    Put32(header, 44, fat);
    Put32(header, 48, dirSector);
    Put32(header, 56, kMiniStreamCutoff);
    Put32(header, 60, kEndOfChain);
    Put32(header, 68, difat ? firstDifat : kEndOfChain);
    Put32(header, 72, difat);
    for (std::uint32_t i = 0; i < kHeaderDifat; ++i)
        Put32(header, 76 + 4 * i, i < fat ? firstFat + i : kFreeSect);

    std::vector<std::uint8_t> dir(kSectorSize, 0);
    // The root's child is entry 1, the stream below. Its own chain is empty, as there is no mini
    // stream.
    DirEntry(dir, 0, u"Root Entry", 5, 1, kEndOfChain, 0);
    DirEntry(dir, 128, streamName, 2, kNoStream, 0, streamSize);
    for (std::size_t at : {256u, 384u}) {
        Put32(dir, at + 68, kNoStream);
        Put32(dir, at + 72, kNoStream);
        Put32(dir, at + 76, kNoStream);
    }

    // The 0xFF fill makes entries beyond the last sector read as kFreeSect.
    std::vector<std::uint8_t> fatBytes(static_cast<std::size_t>(fat) * kSectorSize, 0xFF);
    for (std::uint32_t s = 0; s < streamSectors; ++s)
        Put32(fatBytes, 4u * s, s + 1 < streamSectors ? s + 1 : kEndOfChain);
    Put32(fatBytes, 4u * dirSector, kEndOfChain);
    for (std::uint32_t i = 0; i < fat; ++i)
        Put32(fatBytes, 4u * (firstFat + i), kFatSect);
    for (std::uint32_t i = 0; i < difat; ++i)
        Put32(fatBytes, 4u * (firstDifat + i), kDifSect);

    std::vector<std::uint8_t> difatBytes(static_cast<std::size_t>(difat) * kSectorSize, 0xFF);
    for (std::uint32_t d = 0; d < difat; ++d) {
        std::size_t base = static_cast<std::size_t>(d) * kSectorSize;
        for (std::uint32_t i = 0; i < kIdsPerSector - 1; ++i) {
            // Position in the whole list of FAT sectors, continuing after the header's 109: the
            // second DIFAT sector starts at 109 + 127 = 236.
            std::uint32_t index = kHeaderDifat + d * (kIdsPerSector - 1) + i;
            Put32(difatBytes, base + 4 * i, index < fat ? firstFat + index : kFreeSect);
        }
        Put32(difatBytes, base + 4 * (kIdsPerSector - 1), d + 1 < difat ? firstDifat + d + 1 : kEndOfChain);
    }

    std::string temp = CreateSiblingFile(path);
    if (temp.empty())
        return fail(path + " cannot be created");
    bool ok = true;
    {
        std::unique_ptr<std::FILE, FileCloser> f(std::fopen(temp.c_str(), "wb"));
        if (!f) {
            std::remove(temp.c_str());
            return fail(path + " cannot be created");
        }
        // Fills the stream's last sector, or a short stream up to the minimum: 5000 bytes take 10
        // sectors and 120 zeros, 100 bytes take 8 sectors and 3996 zeros.
        const std::size_t pad = static_cast<std::size_t>(streamSectors) * kSectorSize - stream.size();
        std::vector<std::uint8_t> zeros(pad, 0);
        auto put = [&f](const std::vector<std::uint8_t>& bytes) {
            return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
        };
        ok = put(header) && put(stream) && put(zeros) && put(dir) && put(fatBytes) && put(difatBytes);
        // Closing can report a failed write of buffered data, so its result counts. It stands
        // before "&& ok" so that the file is closed even after a failed write, and release() keeps
        // the deleter from closing it again.
        ok = std::fclose(f.release()) == 0 && ok;
    }
    if (!ok) {
        std::remove(temp.c_str());
        return fail(path + " cannot be written");
    }
    if (!ReplaceWithSibling(temp, path))
        return fail(path + " cannot be replaced");
    return true;
}

} // namespace report

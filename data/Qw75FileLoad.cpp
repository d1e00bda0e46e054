/*
 * Opens a record file in three stages, file, mapping and parse, each of which reports failure as 0
 * and leaves its reason in m_failure. Parse proves that header, device information and index fit
 * the file's size, then copies the index into memory. Later reads combine that copied index with
 * the current mapping, so each of them tests for the mapping or the open file itself. Close drops
 * the mapping and the file but not the copied index.
 */
#include "data/Qw75FileLoad.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace data {

namespace {

// A read outside the range gives 0, which can match neither the magic nor the version.
uint32_t U32(bytes::Bytes b, uint64_t at)
{
    return bytes::readAt<uint32_t>(b, at).value_or(0);
}

// Word i lies at at + 2 * i, so the milliseconds are at at + 14. The braces fill Qw75RecordTime by
// position, which ties the file's word order to the struct's member order.
Qw75RecordTime TimeAt(bytes::Bytes b, uint64_t at)
{
    uint16_t f[8];
    for (int i = 0; i < 8; ++i)
        f[i] = bytes::readAt<uint16_t>(b, at + 2 * static_cast<uint64_t>(i)).value_or(0);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

} // namespace

// During destruction the virtual calls inside Close resolve to this class, so an override's
// cleanup does not run from here.
CFileLoad_75::~CFileLoad_75()
{
    m_unmap = true;
    Close();
}

bytes::Bytes CFileLoad_75::GetHeader() const
{
    const bytes::Bytes b = GetBaseAddress();
    if (b.size() < kHeaderSize || U32(b, 0) != kMagic || U32(b, 4) != kVersion)
        return {};
    return b.first(kHeaderSize);
}

std::optional<bytes::Bytes> CFileLoad_75::GetRecord(uint64_t index) const
{
    if (!m_view || index >= m_index.size())
        return std::nullopt;
    // The sum is made in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits
    // and pass the size test.
    const Qw75IndexEntry& e = m_index[index];
    const bytes::Bytes b = m_view->bytes();
    if (uint64_t{e.offset} + e.length > b.size())
        return std::nullopt;
    return b.subspan(e.offset, e.length);
}

int CFileLoad_75::Open()
{
    if (m_name.empty()) {
        m_failure = "no file name";
        return 0;
    }
    // The old mapping must go first, because MapFile returns at once when a view exists and Parse
    // would then read the previous file.
    if (m_view || m_file)
        Close();
    m_failure.clear();
    return OpenFile() && Parse() ? 1 : 0;
}

int CFileLoad_75::OpenFile()
{
    m_file = bytes::File::Open(m_name, bytes::File::Access::read);
    if (!m_file) {
        m_failure = std::string("cannot open: ") + std::strerror(errno);
        return 0;
    }
    return MapFile();
}

int CFileLoad_75::MapFile()
{
    if (m_view)
        return 1;
    if (!m_file)
        return 0;
    m_view = bytes::MappedView::Map(*m_file);
    if (!m_view) {
        // The error text is taken before Close, whose system calls may change errno.
        m_failure = std::string("cannot map: ") + std::strerror(errno);
        Close();
        return 0;
    }
    return 1;
}

int CFileLoad_75::UnmapFile()
{
    if (!m_unmap)
        return 0;
    m_view.reset();
    return 1;
}

int CFileLoad_75::Close()
{
    // UnmapFile does nothing without this flag. It stays set afterwards, so a caller that wants
    // the view kept after a reopen must clear it again.
    m_unmap = true;
    UnmapFile();
    m_file.reset();
    m_fileSize = 0;
    m_version = 0;
    m_recordCount = 0;
    m_firstRecordLength = 0;
    m_deviceInfoLength = 0;
    m_parsed = false;
    return 0;
}

int CFileLoad_75::Parse()
{
    if (!m_view) {
        m_failure = "not mapped";
        return 0;
    }
    const bytes::Bytes b = m_view->bytes();
    m_fileSize = b.size();
    // Passing this test puts all the header reads below inside the file.
    if (m_fileSize <= kHeaderSize) {
        m_failure = "shorter than its header";
        return 0;
    }
    if (U32(b, 0) != kMagic) {
        m_failure = "not a record file (magic)";
        return 0;
    }
    if (U32(b, 4) != kVersion) {
        m_failure = "version " + std::to_string(U32(b, 4)) + " (only 2 is read)";
        return 0;
    }
    m_version = static_cast<int>(kVersion);
    // With index offset 1000 and 2 records the file must be exactly 1000 + 24 * 2 = 1048 bytes
    // long.
    const uint64_t count = U32(b, 440);
    const uint64_t indexOffset = U32(b, 444);
    const uint64_t infoLength = U32(b, 60);
    // Sizes in 64 bits: a count that wraps 32-bit arithmetic must not pass for a file that ends with its
    // index.
    if (indexOffset + kIndexEntrySize * count != m_fileSize) {
        m_failure = "size " + std::to_string(m_fileSize) + " is not index offset " +
                    std::to_string(indexOffset) + " + 24 x " + std::to_string(count) + " records";
        return 0;
    }
    if (indexOffset < kHeaderSize + infoLength) {
        m_failure =
            "index offset " + std::to_string(indexOffset) + " inside the header or device information";
        return 0;
    }
    if (count > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
        m_failure = "too many records";
        return 0;
    }
    // Set before BuildRecordIndex, which takes its loop count from this member.
    m_recordCount = static_cast<int>(count);
    m_deviceInfoLength = static_cast<uint32_t>(infoLength);
    // Offsets and lengths of the entries are copied unchecked; GetRecord tests each one when it is
    // asked for.
    BuildRecordIndex(b.first(kHeaderSize));
    m_firstRecordLength =
        m_index.empty()
            ? 0
            : static_cast<int>(std::min<uint32_t>(m_index[0].length, std::numeric_limits<int>::max()));
    m_parsed = true;
    return 1;
}

void CFileLoad_75::BuildRecordIndex(bytes::Bytes header)
{
    if (!m_view || header.empty())
        return;
    const bytes::Bytes b = m_view->bytes();
    const uint64_t indexOffset = U32(header, 444);
    m_index.clear();
    m_index.reserve(static_cast<size_t>(m_recordCount));
    for (uint64_t i = 0; i < static_cast<uint64_t>(m_recordCount); ++i) {
        const uint64_t at = indexOffset + kIndexEntrySize * i;
        m_index.push_back({U32(b, at), U32(b, at + 4), TimeAt(b, at + 8)});
    }
}

bytes::Bytes CFileLoad_75::GetDeviceInfo() const
{
    if (!m_parsed || !m_view)
        return {};
    // Parse has shown that header plus information end at or before the index, so the block fits
    // the mapping it checked.
    return m_view->bytes().subspan(kHeaderSize, m_deviceInfoLength);
}

bool CFileLoad_75::GetRecordIndexInfo(Qw75RecordTime& time, uint64_t index) const
{
    // The times come from the copied index, so they can still be read after UnmapFile, but not
    // after Close.
    if (!IsOpen() || index >= m_index.size())
        return false;
    time = m_index[index].time;
    return true;
}

int GetRecordIndexInfo(Qw75RecordTime& time, const CFileLoad_75* loader, uint64_t index)
{
    return loader && loader->GetRecordIndexInfo(time, index) ? 1 : 0;
}

} // namespace data

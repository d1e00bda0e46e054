#include "app/record/FileLoad.h"

#include "app/schema/Schema.h"
#include "app/schema/qwd_file.pb.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace record {

namespace {
constexpr std::string_view kCsvSeparator = "***************";
// Smallest chained record: its head, the length word and the word after it (the header record's version,
// a data record's payload offset or the first words of its time). A shorter record holds no head to read,
// and a length below it would put the next record inside this one's head.
constexpr uint32_t kMinRecordLength = 8;
// The header words a chained file is read by: length, version (offset 4), protobuf payload offset (16)
// and the legacy channel count (32).
constexpr uint64_t kVersionOffset = 4, kHeaderPayloadWord = 16, kLegacyChannelWord = 32;
constexpr uint32_t kHeaderPayloadBias = 32, kFramePayloadBias = 8;
constexpr uint32_t kFirstProtobufVersion = 60000;

uint32_t ReadWord(const uint8_t* p)
{
    return bytes::Codec<uint32_t>::read(p);
}
} // namespace

// --- CFileLoadBase -----------------------------------------------------------------------------------

CFileLoadBase::~CFileLoadBase()
{
    m_unmap = 1;
    UnmapFile();
}

int CFileLoadBase::Open()
{
    m_failure.clear();
    if (m_name.empty()) {
        m_failure = "no file name";
        return 0;
    }
    if (mapped())
        Close();
    return OpenFile() && Parse() ? 1 : 0;
}

int CFileLoadBase::Close()
{
    m_unmap = 1;
    UnmapFile();
    m_file.reset();
    forget();
    return 0;
}

void CFileLoadBase::forget()
{
    m_size = 0;
    m_version = 0;
    m_channels = 0;
    m_recordCount = 0;
    m_firstRecordLength = 0;
    m_indexed = 0;
    m_offsets.clear();
}

int CFileLoadBase::MapFile()
{
    if (mapped())
        return 1;
    if (!m_file)
        return 0;
    std::optional<bytes::MappedView> view = bytes::MappedView::Map(*m_file);
    if (!view || view->size() == 0) {
        // An empty file has nothing to map; the loader is closed as when the view cannot be made.
        const int error = errno;
        const bool empty = view.has_value();
        Close();
        m_failure = empty ? "empty file" : std::string("cannot map: ") + std::strerror(error);
        return 0;
    }
    m_view = std::move(view);
    m_size = m_view->size();
    return 1;
}

int CFileLoadBase::UnmapFile()
{
    if (!m_unmap)
        return 0;
    m_view.reset();
    return 1;
}

const uint8_t* CFileLoadBase::GetBaseAddress() const
{
    return mapped() ? m_view->bytes().data() : nullptr;
}

int CFileLoadBase::OpenFile()
{
    if (m_name.empty())
        return 0;
    m_file = bytes::File::Open(m_name, bytes::File::Access::read);
    if (!m_file) {
        m_failure = std::string("cannot open: ") + std::strerror(errno);
        return 0;
    }
    return MapFile();
}

bytes::Bytes CFileLoadBase::view() const
{
    return mapped() ? m_view->bytes() : bytes::Bytes{};
}

std::optional<uint32_t> CFileLoadBase::wordAt(uint64_t offset) const
{
    const bytes::Bytes b = view();
    if (offset > b.size() || b.size() - offset < 4)
        return std::nullopt;
    return ReadWord(b.data() + offset);
}

// --- CFileLoad ---------------------------------------------------------------------------------------

int CFileLoad::Parse()
{
    if (!mapped()) {
        m_failure = "not mapped";
        return 0;
    }
    m_size = view().size();
    m_offsets.clear();
    m_indexed = 0;
    if (wordAt(0) == kIndexedMagic) {
        m_indexed = 1;
        return ParseIndexed();
    }
    if (!BuildRecordIndex())
        return 0;
    const uint32_t headerLength = *wordAt(0);
    m_version = headerLength >= kVersionOffset + 4 ? wordAt(kVersionOffset).value_or(0) : 0;
    m_recordCount = static_cast<uint32_t>(m_offsets.size());
    m_channels = 0;
    // The channel count is read from the header record only; a word outside it counts as absent (0).
    if (m_version < kFirstProtobufVersion) {
        if (headerLength >= kLegacyChannelWord + 4)
            m_channels = wordAt(kLegacyChannelWord).value_or(0);
    } else {
        // A protobuf-era file whose header message is missing or does not parse is not opened: its
        // frames could not be read against it.
        QwdFile::FileHeader header;
        uint32_t length = 0;
        const uint8_t* payload = GetHeaderPayload(&length);
        if (!payload || !schema::ParseFromBytes(header, payload, length)) {
            m_failure = "the header record does not read";
            m_offsets.clear();
            m_recordCount = 0;
            return 0;
        }
        m_channels = header.has_device_info() ? header.device_info().channel() : 0;
    }
    m_firstRecordLength = m_offsets.empty() ? 0 : *wordAt(m_offsets.front());
    return 1;
}

int CFileLoad::BuildRecordIndex()
{
    m_offsets.clear();
    const std::optional<uint32_t> headerLength = wordAt(0);
    if (!headerLength || *headerLength < kMinRecordLength || *headerLength > m_size) {
        m_failure = "shorter than its header";
        return 0;
    }
    // 64-bit positions: a sum of file-supplied lengths never wraps, and every record is at least its
    // own length word, so the walk ends after at most size / 4 steps.
    uint64_t p = *headerLength;
    while (p < m_size) {
        const std::optional<uint32_t> length = wordAt(p);
        if (!length || *length == 0) {
            // a zero length word, or a tail too short to hold one
            m_failure = "size " + std::to_string(m_size) + ": no whole record at byte " + std::to_string(p);
            break;
        }
        if (*length < kMinRecordLength) {
            m_failure = "size " + std::to_string(m_size) + ": the record at byte " + std::to_string(p) +
                        " is " + std::to_string(*length) + " bytes long, shorter than its " +
                        std::to_string(kMinRecordLength) + "-byte head";
            break;
        }
        if (*length > m_size - p) {
            m_failure = "size " + std::to_string(m_size) + ": the record at byte " + std::to_string(p) +
                        " runs past the end";
            break;
        }
        m_offsets.push_back(p);
        p += *length;
    }
    if (p != m_size) {
        m_offsets.clear();
        return 0;
    }
    return 1;
}

int CFileLoad::ParseIndexed()
{
    if (m_size <= kIndexedHeaderSize) {
        m_failure = "shorter than its header";
        return 0;
    }
    m_version = kIndexedMagic;
    m_channels = 0;
    const uint32_t entries = *wordAt(64);
    const uint64_t indexOffset = *wordAt(68);
    // Only the entries whose offset word lies wholly inside the file are taken, however many the header
    // announces.
    for (uint64_t i = 0; i < entries; ++i) {
        const std::optional<uint32_t> offset = wordAt(indexOffset + 8 * i);
        if (!offset)
            break;
        m_offsets.push_back(*offset);
    }
    m_recordCount = static_cast<uint32_t>(m_offsets.size());
    m_offsets.push_back(indexOffset); // end of the last record
    m_firstRecordLength = 0;
    return 1;
}

const uint8_t* CFileLoad::GetHeader(uint32_t* length) const
{
    if (!mapped())
        return nullptr;
    const bytes::Bytes b = view();
    if (m_indexed) {
        const uint64_t payload = wordAt(60).value_or(0);
        if (kIndexedHeaderSize + payload > b.size())
            return nullptr;
        if (length)
            *length = static_cast<uint32_t>(payload);
        return b.data() + kIndexedHeaderSize;
    }
    const std::optional<uint32_t> headerLength = wordAt(0);
    if (!headerLength || *headerLength > b.size())
        return nullptr;
    if (length)
        *length = *headerLength;
    return b.data();
}

const uint8_t* CFileLoad::GetRecord(uint32_t index, uint32_t* length) const
{
    if (!mapped() || index >= m_offsets.size())
        return nullptr;
    const bytes::Bytes b = view();
    if (m_indexed) {
        if (index + 1 >= m_offsets.size())
            return nullptr;
        const uint64_t start = m_offsets[index], end = m_offsets[index + 1];
        if (end < start || end > b.size())
            return nullptr;
        if (length)
            *length = static_cast<uint32_t>(end - start);
        return b.data() + start;
    }
    const uint64_t start = m_offsets[index];
    const std::optional<uint32_t> recordLength = wordAt(start);
    if (!recordLength || *recordLength > b.size() - start)
        return nullptr;
    if (length)
        *length = *recordLength;
    return b.data() + start;
}

namespace {
// The payload of a chained record: `offsetWord` holds the payload's offset from the record start, the
// payload is the record's length less `bias` bytes long, and both must lie inside the record.
const uint8_t* Payload(const uint8_t* record, uint32_t recordLength, uint32_t offsetWord, uint32_t bias,
                       uint32_t* length)
{
    if (!record || recordLength < bias || recordLength < offsetWord + 4)
        return nullptr;
    const uint64_t offset = ReadWord(record + offsetWord);
    const uint64_t size = recordLength - bias;
    if (offset > recordLength || size > recordLength - offset)
        return nullptr;
    if (length)
        *length = static_cast<uint32_t>(size);
    return record + offset;
}
} // namespace

const uint8_t* CFileLoad::GetHeaderPayload(uint32_t* length) const
{
    if (m_indexed)
        return nullptr;
    uint32_t headerLength = 0;
    const uint8_t* header = GetHeader(&headerLength);
    return Payload(header, headerLength, kHeaderPayloadWord, kHeaderPayloadBias, length);
}

const uint8_t* CFileLoad::GetRecordPayload(uint32_t index, uint32_t* length) const
{
    if (m_indexed)
        return nullptr;
    uint32_t recordLength = 0;
    const uint8_t* rec = GetRecord(index, &recordLength);
    return Payload(rec, recordLength, kVersionOffset, kFramePayloadBias, length);
}

// --- CCsvFileLoad ------------------------------------------------------------------------------------

int CCsvFileLoad::Parse()
{
    if (!mapped())
        return 0;
    const bytes::Bytes b = view();
    m_size = b.size();
    m_version = kCsvVersion;
    m_channels = 0;
    m_offsets.clear();
    const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
    size_t p = 0;
    while (p < text.size()) {
        const size_t at = text.find(kCsvSeparator, p);
        if (at == std::string_view::npos)
            break;
        m_offsets.push_back(at);
        p = at + kCsvSeparator.size();
    }
    m_recordCount = static_cast<uint32_t>(m_offsets.size());
    m_firstRecordLength = 0;
    return 1;
}

const uint8_t* CCsvFileLoad::GetHeader(uint32_t* length) const
{
    if (!mapped() || m_offsets.empty())
        return nullptr;
    if (length)
        *length = static_cast<uint32_t>(m_offsets.front());
    return view().data();
}

const uint8_t* CCsvFileLoad::GetRecord(uint32_t index, uint32_t* length) const
{
    if (!mapped() || index >= m_recordCount)
        return nullptr;
    const uint64_t start = m_offsets[index];
    const uint64_t end = index + 1 < m_offsets.size() ? m_offsets[index + 1] : m_size;
    if (length)
        *length = static_cast<uint32_t>(end - start);
    return view().data() + start;
}

std::unique_ptr<IFileLoad> CreateFileLoad(int type)
{
    switch (type) {
    case 0:
        return std::make_unique<CFileLoad>();
    case 1:
        return std::make_unique<CCsvFileLoad>();
    default:
        return nullptr;
    }
}

} // namespace record

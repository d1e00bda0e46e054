#pragma once

// Loaders of record files: a loader opens a file read-only, maps the whole of it and finds its header and
// its records without copying or interpreting them. CFileLoad reads both .qwd containers (the chained
// file: a header record followed by length-prefixed data records; the indexed file of the mini models: a
// 72-byte header with a table of record offsets), CCsvFileLoad cuts an instrument CSV file into a header
// and records at separator lines of 15 asterisks.
//
// Every offset and length read from a file is checked against the file in 64 bits before it is used: a
// header, record or payload whose range does not lie inside the mapping is refused (null), never read.
// Operations report failure as 0 or null; nothing is shown or thrown. The pointers handed out stay valid
// while the file is mapped. A loader is used by one thread at a time.

#include "base/bytes/File.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace record {

// The magic word of the indexed container, also reported as its version.
inline constexpr uint32_t kIndexedMagic = 0xDFADFADF;
// The version every CSV file reports.
inline constexpr uint32_t kCsvVersion = 6003;
// Fixed header size of the indexed container.
inline constexpr uint32_t kIndexedHeaderSize = 72;

class ORVIX_EXPORT IFileLoad {
public:
    virtual ~IFileLoad() = default;
    // Stores the file's path (UTF-8).
    virtual void SetFileName(const std::string& name) = 0;
    virtual std::string GetFileName() const = 0;
    // 0 when no name is set; closes a mapped file first, then OpenFile and Parse: 1 when both succeed.
    virtual int Open() = 0;
    virtual int IsOpen() const = 0;
    // Unmaps and closes, forgetting size, version, counts; returns 0.
    virtual int Close() = 0;
    // 1 when mapped (already or now); 0 without an open file or when the file is empty.
    virtual int MapFile() = 0;
    // 0 while the unmap flag is clear; else unmaps, 1.
    virtual int UnmapFile() = 0;
    virtual void SetUnmapFlag(uint8_t flag) = 0;
    virtual uint64_t GetFileSize() const = 0;
    virtual uint32_t GetVersion() const = 0;
    virtual uint32_t GetChannelCount() const = 0;
    // The header's start and length (length may be null), or null when the file has none that fits.
    virtual const uint8_t* GetHeader(uint32_t* length) const = 0;
    virtual void ReleaseHeader(const uint8_t*) const {}
    virtual uint32_t GetRecordCount() const = 0;
    virtual uint32_t GetFirstRecordLength() const = 0;
    virtual uint32_t GetReservedWord() const { return 0; }
    // Record index's start and length (length may be null); null outside the records or the file.
    virtual const uint8_t* GetRecord(uint32_t index, uint32_t* length) const = 0;
    virtual void ReleaseRecord(const uint8_t*) const {}
    // Start of the mapped file, null when not mapped.
    virtual const uint8_t* GetBaseAddress() const = 0;
    virtual void ReleaseBaseAddress(const uint8_t*) const {}
    virtual uint8_t IsIndexedFile() const = 0;
    // 0 for an empty name; opens the file for reading (existing files only) and maps it.
    virtual int OpenFile() = 0;
    virtual int Parse() = 0;
    // After an Open that failed: why the file does not read ("empty file", "shorter than its header", ...);
    // empty after a successful one.
    virtual std::string GetFailure() const { return {}; }
};

// What the loaders share: the name, the open file and its mapping, the counts and the record offsets.
class ORVIX_EXPORT CFileLoadBase : public IFileLoad {
public:
    ~CFileLoadBase() override;
    void SetFileName(const std::string& name) override { m_name = name; }
    std::string GetFileName() const override { return m_name; }
    int Open() override;
    int IsOpen() const override { return m_file.has_value() ? 1 : 0; }
    int Close() override;
    int MapFile() override;
    int UnmapFile() override;
    void SetUnmapFlag(uint8_t flag) override { m_unmap = flag; }
    uint64_t GetFileSize() const override { return m_size; }
    uint32_t GetVersion() const override { return m_version; }
    uint32_t GetChannelCount() const override { return m_channels; }
    uint32_t GetRecordCount() const override { return m_recordCount; }
    uint32_t GetFirstRecordLength() const override { return m_firstRecordLength; }
    const uint8_t* GetBaseAddress() const override;
    uint8_t IsIndexedFile() const override { return m_indexed; }
    int OpenFile() override;
    std::string GetFailure() const override { return m_failure; }

protected:
    // The mapped bytes (empty when not mapped).
    bytes::Bytes view() const;
    bool mapped() const { return m_view.has_value(); }
    // Little-endian word at offset, nullopt when the four bytes do not lie inside the file.
    std::optional<uint32_t> wordAt(uint64_t offset) const;
    void forget();

    std::string m_name;
    std::optional<bytes::File> m_file;
    std::optional<bytes::MappedView> m_view;
    uint64_t m_size = 0;
    uint32_t m_version = 0;
    uint32_t m_channels = 0;
    uint32_t m_recordCount = 0;
    uint32_t m_firstRecordLength = 0;
    uint8_t m_unmap = 0;
    uint8_t m_indexed = 0;
    std::vector<uint64_t> m_offsets;
    std::string m_failure;
};

// Both .qwd containers.
class ORVIX_EXPORT CFileLoad : public CFileLoadBase {
public:
    int Parse() override;
    // Chained file: walks the length chain from the end of the header record; succeeds only when the
    // records end exactly at the end of the file.
    int BuildRecordIndex();
    const uint8_t* GetHeader(uint32_t* length) const override;
    const uint8_t* GetRecord(uint32_t index, uint32_t* length) const override;

    // The message a chained protobuf-era file carries in its header record (payload offset at word 16,
    // record length - 32 bytes long) or in data record index (payload offset at word 4, record length - 8
    // bytes); null when the payload does not lie inside its record.
    const uint8_t* GetHeaderPayload(uint32_t* length) const;
    const uint8_t* GetRecordPayload(uint32_t index, uint32_t* length) const;

private:
    int ParseIndexed();
};

// Instrument CSV files: header before the first separator, record i from the i-th separator to the next.
class ORVIX_EXPORT CCsvFileLoad : public CFileLoadBase {
public:
    int Parse() override;
    const uint8_t* GetHeader(uint32_t* length) const override;
    const uint8_t* GetRecord(uint32_t index, uint32_t* length) const override;
};

// 0: a CFileLoad, 1: a CCsvFileLoad, any other type: null.
ORVIX_EXPORT std::unique_ptr<IFileLoad> CreateFileLoad(int type);

} // namespace record

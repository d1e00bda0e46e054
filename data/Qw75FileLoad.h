#pragma once

// One QW750-series record file (".qwd"), mapped read-only: a 448-byte header (magic 0xDFADFADF, version 2,
// the device-information length at 60, the record count at 440 and the index offset at 444), the device
// information at 448, the records (one frame each), and at the end of the file one 24-byte index entry
// {offset, length, record time} per record. The file ends exactly with its index.
//
// A record file comes from outside (an instrument, a download, a user's folder): every size and offset is
// checked in 64 bits before anything is read; a record is handed out only when it lies inside the file,
// and the device-information block only when it lies inside the header's room before the index. Records
// point into the mapping and stay valid while the file stays mapped (see the unmap flag). No lock: open
// on one thread, then several threads may read an open, mapped loader that nobody closes meanwhile.

#include "base/bytes/Codec.h"
#include "base/bytes/File.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace data {

// The time of one record: the instrument's local wall-clock time (the fields of a SYSTEMTIME, 16-bit
// each; the day of the week is not read).
struct Qw75RecordTime {
    uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
    bool operator==(const Qw75RecordTime&) const = default;
};

struct Qw75IndexEntry {
    uint32_t offset = 0; // from the start of the file
    uint32_t length = 0;
    Qw75RecordTime time;
};

class CFileLoad_75 {
public:
    static constexpr uint32_t kMagic = 0xDFADFADF;
    static constexpr uint32_t kVersion = 2;
    static constexpr uint64_t kHeaderSize = 448;
    static constexpr uint64_t kIndexEntrySize = 24;

    CFileLoad_75() = default;
    virtual ~CFileLoad_75();
    CFileLoad_75(const CFileLoad_75&) = delete;
    CFileLoad_75& operator=(const CFileLoad_75&) = delete;

    // The 448 header bytes when the mapping holds a file of at least that size with the magic and version,
    // else empty.
    virtual bytes::Bytes GetHeader() const;
    // The record's bytes, or nullopt when nothing is mapped, the index has no such entry, or the entry
    // reaches past the end of the file.
    virtual std::optional<bytes::Bytes> GetRecord(uint64_t index) const;
    // The path (UTF-8, opened as it stands).
    virtual void SetFileName(std::string name) { m_name = std::move(name); }
    virtual const std::string& GetFileName() const { return m_name; }
    // Opens, maps and checks the file; 1 on success. A file that fails the checks stays open and mapped
    // (until Close, another Open or destruction) and tells why in GetFailure.
    virtual int Open();
    virtual bool IsOpen() const { return m_file.has_value(); }
    // Releases the view and the file; the name and the copied index stay. Returns 0.
    virtual int Close();
    // Maps the open file again (1 when it is mapped); 0 without an open file.
    virtual int MapFile();
    // Releases the view (the file stays open) when the unmap flag is set; 0 and nothing done otherwise.
    virtual int UnmapFile();
    virtual void SetUnmapFlag(bool unmap) { m_unmap = unmap; }
    virtual uint64_t GetFileSize() const { return m_fileSize; }
    virtual int GetVersion() const { return m_version; }
    virtual int GetRecordCount() const { return m_recordCount; }
    virtual int GetFirstRecordLength() const { return m_firstRecordLength; }
    // The whole mapped file, empty when not mapped.
    virtual bytes::Bytes GetBaseAddress() const { return m_view ? m_view->bytes() : bytes::Bytes{}; }
    // The serialised device information at 448, empty when the file has not passed its checks.
    bytes::Bytes GetDeviceInfo() const;
    // Why the last Open failed ("" after a success).
    const std::string& GetFailure() const { return m_failure; }

    // The record time of index entry index: true and copied when the file is open and the entry exists.
    bool GetRecordIndexInfo(Qw75RecordTime& time, uint64_t index) const;

protected:
    virtual int OpenFile();
    virtual int Parse();
    virtual void BuildRecordIndex(bytes::Bytes header);

private:
    std::string m_name;
    uint64_t m_fileSize = 0;
    int m_version = 0;
    int m_recordCount = 0;
    int m_firstRecordLength = 0;
    uint32_t m_deviceInfoLength = 0;
    bool m_parsed = false;
    std::optional<bytes::File> m_file;
    std::optional<bytes::MappedView> m_view;
    bool m_unmap = false;
    std::vector<Qw75IndexEntry> m_index;
    std::string m_failure;
};

// The record time of entry index of a loader; 0 (time unchanged) when it has none.
int GetRecordIndexInfo(Qw75RecordTime& time, const CFileLoad_75* loader, uint64_t index);

} // namespace data

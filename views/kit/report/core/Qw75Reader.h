#pragma once

// The QW750 series' recording as the report view reads it: the record files an import picked, checked as
// the analysers' readers check theirs (one extension, present and non-empty files, ordered by name,
// continuous in time) and then read as one sequence through the data family's file set. The device
// information comes from the first file's header.
//
// Lifetime: reference-counted as the analysers' reader is. The import tool holds one reference to the
// reader of its last import, a view that took the reader holds its own (Qw75ReaderRef), so a new import
// never frees a reader a view still reads.
//
// Threads: Open runs on the import tool's worker; afterwards one thread at a time reads it.

#include "app/device/CQwInfo.h"
#include "data/Qw75MultiFileReader.h"
#include "views/kit/report/core/MultiFileReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tabulon {

class ORVIX_EXPORT QW75_multi_file_reader final : public base_multi_file_reader {
public:
    QW75_multi_file_reader();

    // Opens the picked files (UTF-8 paths) of a recording; host is the device information of the
    // instrument the view shows (kept, not changed). Called once per reader. Returns a ReaderResult; 9 when
    // a file does not read as a record file, 8 when the files' element counts differ.
    int Open(const IQwInfo* host, const std::vector<std::string>& files);

    // True only after an Open that returned 0.
    bool IsOpened() const { return m_opened; }

    uint32_t GetFrameCount() override { return m_frameCount; }
    int64_t GetExpectedGap(const std::string& path) override;
    int64_t GetFileStartTime(const std::string& path) override;
    int64_t GetFileEndTime(const std::string& path) override;
    // The series has no mini models: no model test.
    bool IsMiniFile(const std::string&) override { return false; }
    bool GetDeviceMiniFlag(bool*) override { return false; }

    // The frames, read through the data family's file set (frame numbers from 0).
    data::QW75_multi_file_reader& Records() { return m_records; }
    // The device information of the first file.
    const CQwInfo& FileInfo() const { return m_fileInfo; }
    const IQwInfo* HostInfo() const { return m_host; }
    // Records of one file (0 when it does not open).
    int FrameCountOf(const std::string& path);

private:
    ~QW75_multi_file_reader() override;
    int64_t RecordTimeOf(const std::string& path, bool last);
    // "<path>: <reason>" of the first of files that does not read as a record file, else "".
    static std::string FirstUnreadableFile(const std::vector<std::string>& files);

    data::QW75_multi_file_reader m_records;
    CQwInfo m_fileInfo;
    const IQwInfo* m_host = nullptr;
    uint32_t m_frameCount = 0;
    bool m_opened = false;
};

using Qw75ReaderRef = ReaderRef<QW75_multi_file_reader>;

// Milliseconds since 1970 of a record time read as local time.
ORVIX_EXPORT int64_t RecordTimeToMilliseconds(const data::Qw75RecordTime& time);

} // namespace tabulon

#pragma once

// The power meter's recording split over one to ten CSV files (one per storage segment), read as one
// sequence of frames numbered from 0. The checks and the order of the files are the multi-file reader
// base's; every picked path is kept, so two segments of one name in different folders are both read when
// they continue each other, and refused as not continuous when they do not.

#include "views/PMTabulon/core/PmCsvFile.h"
#include "views/kit/report/core/MultiFileReader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pmtabulon {

class PM_mutil_file_reader final : public tabulon::base_multi_file_reader {
public:
    PM_mutil_file_reader() { m_keepEveryPath = true; }

    // Checks the picked paths (UTF-8) and counts their frames: a tabulon::ReaderResult, 0 to 8. Frames of
    // the files accepted before a refused header stay counted. Called once per reader.
    int Open(const std::vector<std::string>& paths);

    uint32_t GetFrameCount() override { return m_frameCount; }
    int64_t GetExpectedGap(const std::string& path) override;
    int64_t GetFileStartTime(const std::string& path) override;
    int64_t GetFileEndTime(const std::string& path) override;
    bool IsMiniFile(const std::string&) override { return false; }
    bool GetDeviceMiniFlag(bool* out) override
    {
        *out = false;
        return false;
    }

    // The first file's column names, date and time included.
    const std::vector<std::string>& Header() const { return m_header; }
    // The next frame in reading order; record untouched after the last.
    void ReadNextFrame(PMCsvRecord& record);
    // Frame n (0-based over all files); record untouched for n at or past the count. The sequential
    // position stays.
    void ReadFrameAt(uint32_t n, PMCsvRecord& record);
    void RestartSequential();

private:
    ~PM_mutil_file_reader() override = default;
    std::shared_ptr<PM_data_file> File(const std::string& path);
    int64_t FileTime(const std::string& path, bool last);

    std::map<std::string, std::shared_ptr<PM_data_file>> m_cache;
    std::vector<std::string> m_header;
    uint32_t m_frameCount = 0;
    uint32_t m_framesRead = 0;
    int32_t m_currentFile = -1;
    uint32_t m_framesThrough = 0;
};

using PmReaderRef = tabulon::ReaderRef<PM_mutil_file_reader>;

} // namespace pmtabulon

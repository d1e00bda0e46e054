#pragma once

// The QW750-series record files a ride-through import picked, checked before the test reads them: one
// recording of a compatible instrument (the numeric report view's file checks: one extension, present and
// non-empty files, ordered by name, each file continuing the one before in time within 3 s of its update
// gap), the instrument of the mini series or not as the device the test runs on, every file with the
// device's element count and the first file's display mode.
//
// Lifetime: one reader per import; the loaders it opened stay open (and mapped while the set is under
// 2^31 bytes) until it is destroyed. Threads: the thread that calls Open; no lock.

#include "app/device/CQwInfo.h"
#include "data/Qw75FileLoad.h"
#include "views/kit/report/core/MultiFileReader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lvrt {

class QW75_multi_file_reader final : public tabulon::base_multi_file_reader {
public:
    QW75_multi_file_reader() = default;

    // Checks files (UTF-8 paths, any order) against the device the test runs on: 0 when they form one
    // recording of it; otherwise the code OpenResultText tells (tabulon::ReaderResult: 1 no file, 2 to 5
    // an empty name, another extension, a missing or empty file, 6 not continuous, 7 device information
    // unreadable (a null device too), 8 another element count or display mode, 9 the first file does not
    // open, 10 a mini-series file for another device, 11 a file of another series for a mini-series device).
    // The check stops at the first failure.
    int Open(const std::vector<std::string>& files, const IQwInfo* device);

    // Records of the files counted so far (all of them after an Open that returned 0).
    int GetRecordCount() const { return m_recordCount; }
    // The device information of the first file (empty before a successful read of it).
    const CQwInfo& FirstFileInfo() const { return m_firstInfo; }

    uint32_t GetFrameCount() override { return static_cast<uint32_t>(m_recordCount); }
    int64_t GetExpectedGap(const std::string& path) override;
    int64_t GetFileStartTime(const std::string& path) override;
    int64_t GetFileEndTime(const std::string& path) override;
    // The file is of the mini series: the device name in its stored device information says so.
    bool IsMiniFile(const std::string& path) override;
    // The model check always applies; *out: the device is of the mini series.
    bool GetDeviceMiniFlag(bool* out) override;

private:
    ~QW75_multi_file_reader() override;
    std::shared_ptr<data::CFileLoad_75> LoaderOf(const std::string& path);
    int64_t FrameTimeOf(const std::string& path, bool last);

    std::map<std::string, std::shared_ptr<data::CFileLoad_75>> m_loaders;
    CQwInfo m_firstInfo;
    std::uint32_t m_firstElements = 0;
    std::uint8_t m_firstMode = 0;
    int m_recordCount = 0;
    bool m_deviceMini = false;
};

// The message the test view shows for a result of QW75_multi_file_reader::Open (UTF-8); "" for 0.
const char* OpenResultText(int code);

// The device name at the start of a device information's hardware section names the mini series.
bool IsMiniDeviceInfo(const IQwInfo& info);

} // namespace lvrt

#pragma once

// What the QW750 report view's file-information pane shows of an imported recording, as rows of a two-column
// tree: the recording's files (name, size, creation time, frame count) under "文件信息(共n帧)", and how the
// instrument recorded them under "测量信息". The rows and their texts come from here; the pane only draws
// them. Also the report kind a recording's storage mode gives, which every pane of the view follows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class IQwInfo;

namespace tabulon {
class QW75_multi_file_reader;
}

namespace tabulon75 {

// Report kinds: 0 not supported, 1 normal, 2 IEC harmonic, 3 cycle, 4 FFT, 5 flicker.
int ReportKindOf(uint8_t storageMode);
// The storage mode (byte 11 of the measurement record) and the update interval (its first word) in ms.
uint8_t StorageModeOf(const IQwInfo& info);
uint32_t UpdateRateOf(const IQwInfo& info);

// Sizes are 64-bit: nothing is cut to 32 bits before it is scaled.
std::wstring FormatFileSize(uint64_t bytes);
std::wstring FormatUpdateRate(uint32_t ms);
std::wstring StorageModeName(uint8_t mode);
// The wiring names of the element records there are, joined by "-" (a missing last record leaves its "-").
std::wstring FormatWiring(const IQwInfo& info);
std::wstring FormatSampleRate(uint32_t rate);
std::wstring FormatPointCount(uint32_t points);
// A file's creation time as local "%Y-%m-%d %H:%M:%S", when its file system keeps one.
std::optional<std::wstring> CreationTimeText(const std::string& path);

struct InfoRow {
    std::wstring name;
    std::wstring value;
    bool shaded = false;
    bool link = false; // the value is the "打开文件所在目录" link
    std::vector<InfoRow> children;
};

// The two groups of a recording; none without a reader.
std::vector<InfoRow> BuildFileInfoRows(tabulon::QW75_multi_file_reader* reader);

} // namespace tabulon75

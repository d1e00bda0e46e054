/*
 * Checks the picked record files as one recording of the given device and supplies the per-file
 * times, gap and series that the base class declares. Open sets the device flag and the tolerance,
 * runs the inherited CheckFileList, then compares the stored device information file by file while
 * adding up the records. The methods here reach a file through LoaderOf, which caches one open
 * loader per path, and hold a MapScope while they read its record index or device information.
 */
#include "views/lvrt/analysis/Qw75FileSet.h"

#include "app/device/QwInfoLayout.h"
#include "views/kit/report/core/Qw75Reader.h"
#include "views/lvrt/analysis/LvrtAnalyzer.h"

#include <algorithm>

namespace lvrt {

namespace {

namespace layout = device::layout;
using tabulon::ReaderResult;

// A file's record index is read mapped; the unmap does nothing while the set stays mapped.
class MapScope {
public:
    explicit MapScope(data::CFileLoad_75& loader) : m_loader(loader) { m_loader.MapFile(); }
    ~MapScope() { m_loader.UnmapFile(); }
    MapScope(const MapScope&) = delete;
    MapScope& operator=(const MapScope&) = delete;

private:
    data::CFileLoad_75& m_loader;
};

std::uint32_t ElementCountOf(const IQwInfo& info)
{
    return records::get(info.GetGeneralInfo(), layout::general::kChannel);
}

std::uint8_t DisplayModeOf(const IQwInfo& info)
{
    return records::get(info.GetMeasureInfo(), layout::measure::kModeCode);
}

} // namespace

bool IsMiniDeviceInfo(const IQwInfo& info)
{
    const std::string name = records::get(info.GetSystemInfo(), layout::hardware::kDeviceName);
    // Three spellings are matched anywhere in the name; another mix of cases, such as "mINI", does
    // not count.
    return name.find("mini") != std::string::npos || name.find("Mini") != std::string::npos ||
           name.find("MINI") != std::string::npos;
}

const char* OpenResultText(int code)
{
    switch (code) {
    case tabulon::kReaderOk:
        return "";
    case tabulon::kReaderNotContinuous:
        return "数据文件不连续!";
    case tabulon::kReaderHeaderMismatch:
        return "通道数据或者文件头不一致!\r\n数据文件可能来自不同设备或配置";
    case tabulon::kReaderNotMiniDevice:
        return "数据文件不是来自QW系列终端!";
    case tabulon::kReaderNotMiniFile:
        return "数据文件不是来自QW mini系列终端!";
    default:
        // The empty list, the unreadable device information and the file that does not open all
        // end here, so the user sees one general message for them.
        return "数据导入失败!";
    }
}

QW75_multi_file_reader::~QW75_multi_file_reader()
{
    for (auto& [path, loader] : m_loaders)
        loader->Close();
}

std::shared_ptr<data::CFileLoad_75> QW75_multi_file_reader::LoaderOf(const std::string& path)
{
    if (const auto found = m_loaders.find(path); found != m_loaders.end())
        return found->second;
    auto loader = std::make_shared<data::CFileLoad_75>();
    // The flag is set once, when the loader is created; a loader found in the cache keeps the one
    // it got then.
    loader->SetUnmapFlag(!KeepsFilesMapped());
    loader->SetFileName(path);
    // A file that does not open is not kept: the next request tries it again.
    if (loader->Open() != 1)
        return nullptr;
    // No mapping is left behind for the caller: whoever reads records or device information maps
    // again through a MapScope.
    loader->UnmapFile();
    m_loaders.emplace(path, loader);
    return loader;
}

int64_t QW75_multi_file_reader::FrameTimeOf(const std::string& path, bool last)
{
    const auto loader = LoaderOf(path);
    // The empty file must leave here, since its last index below would be -1 cast to a huge
    // unsigned number. A result of 0 therefore means "no time known".
    if (!loader || loader->GetRecordCount() == 0)
        return 0;
    MapScope map(*loader);
    data::Qw75RecordTime time;
    const auto index = static_cast<uint64_t>(last ? loader->GetRecordCount() - 1 : 0);
    return loader->GetRecordIndexInfo(time, index) ? tabulon::RecordTimeToMilliseconds(time) : 0;
}

int64_t QW75_multi_file_reader::GetFileStartTime(const std::string& path)
{
    return FrameTimeOf(path, false);
}

int64_t QW75_multi_file_reader::GetFileEndTime(const std::string& path)
{
    return FrameTimeOf(path, true);
}

int64_t QW75_multi_file_reader::GetExpectedGap(const std::string& path)
{
    const auto loader = LoaderOf(path);
    if (!loader)
        return 0;
    // The mean of the first (at most ten) gaps between records, and a second more.
    const int differences = std::min(loader->GetRecordCount() - 1, 10);
    // One record gives 0 differences and an empty file -1: neither has a gap to average, and the
    // division below needs a positive count.
    if (differences <= 0)
        return 1000;
    MapScope map(*loader);
    int64_t sum = 0, previous = 0;
    for (int k = 0; k <= differences; ++k) {
        data::Qw75RecordTime time;
        const int64_t now = loader->GetRecordIndexInfo(time, static_cast<uint64_t>(k))
                                ? tabulon::RecordTimeToMilliseconds(time)
                                : 0;
        if (k > 0)
            sum += now - previous;
        previous = now;
    }
    // The differences cancel out to the last time minus the first: records at 5000, 5200, 5400 and
    // 5600 ms give 600 / 3 + 1000 = 1200 ms.
    return sum / differences + 1000;
}

bool QW75_multi_file_reader::IsMiniFile(const std::string& path)
{
    const auto loader = LoaderOf(path);
    if (!loader)
        return false;
    MapScope map(*loader);
    CQwInfo info;
    const IQwInfo* read = ReadFileDeviceInfo(*loader, info);
    return read && IsMiniDeviceInfo(*read);
}

bool QW75_multi_file_reader::GetDeviceMiniFlag(bool* out)
{
    if (out)
        *out = m_deviceMini;
    return true;
}

int QW75_multi_file_reader::Open(const std::vector<std::string>& files, const IQwInfo* device)
{
    if (files.empty())
        return tabulon::kReaderEmptyList;
    // Without the device nothing can be compared: the import fails as for unreadable information.
    if (!device)
        return tabulon::kReaderEmptyHeader;
    // Set before CheckFileList, because GetDeviceMiniFlag hands out this member for the series
    // check.
    m_deviceMini = IsMiniDeviceInfo(*device);
    m_tolerance = 3000;
    if (const int checked = CheckFileList(files); checked != tabulon::kReaderOk)
        return checked;

    // From here on the inherited m_files is used, not the caller's list, so "first" means first in
    // the checked order.
    const auto first = LoaderOf(m_files.front());
    if (!first)
        return tabulon::kReaderCannotOpen;
    {
        MapScope map(*first);
        const IQwInfo* info = ReadFileDeviceInfo(*first, m_firstInfo);
        if (!info)
            return tabulon::kReaderEmptyHeader;
        m_firstElements = ElementCountOf(*info);
        m_firstMode = DisplayModeOf(*info);
        // Counted before the element count is compared, so a mismatch with the device still leaves
        // these records in the total.
        m_recordCount += first->GetRecordCount();
    }
    // Only the element count is held against the device; the display mode is compared among the
    // files alone.
    if (m_firstElements != ElementCountOf(*device))
        return tabulon::kReaderHeaderMismatch;
    for (std::size_t k = 1; k < m_files.size(); ++k) {
        const auto loader = LoaderOf(m_files[k]);
        // A later file that does not open gives the code for unreadable device information, unlike
        // the first file, which has a code of its own.
        if (!loader)
            return tabulon::kReaderEmptyHeader;
        MapScope map(*loader);
        CQwInfo info;
        const IQwInfo* read = ReadFileDeviceInfo(*loader, info);
        if (!read)
            return tabulon::kReaderEmptyHeader;
        if (ElementCountOf(*read) != m_firstElements || DisplayModeOf(*read) != m_firstMode)
            return tabulon::kReaderHeaderMismatch;
        m_recordCount += loader->GetRecordCount();
    }
    return tabulon::kReaderOk;
}

} // namespace lvrt

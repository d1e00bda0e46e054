/*
 * Turns an imported recording's device information and the metadata of its files into nested rows
 * of display text. BuildFileInfoRows drives the work: it takes the file list and information
 * record from the reader, passes raw numbers through the small formatting functions and hangs the
 * results as children under two top-level rows. The formatters keep no state between calls, so
 * they can be used alone and in any order. Shading is decided here too, so whoever draws the rows
 * only has to follow the flags.
 */
#include "views/Tabulon_Qw75/FileInfo.h"

#include "app/device/QwInfoLayout.h"
#include "base/TextConvert.h"
#include "data/Qw75UpdateData.h"
#include "views/kit/report/core/Qw75Reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

namespace tabulon75 {

namespace layout = device::layout;

namespace {

std::wstring Wide(const char* text)
{
    return Utility::stringToWstring(text, Utility::lenientConversion);
}

// value scaled down by 1000 while it is at least 1000, at most twice, with the suffix of its scale.
std::wstring Scaled(uint32_t value, const char* const suffixes[3])
{
    // Integer division drops the remainder at each step, so 2500 with the point suffixes becomes
    // "2K" and 5000000 becomes "5M". The limit of two steps keeps scale a valid index into the
    // three suffixes; larger values just show more digits with the last one.
    int scale = 0;
    while (value >= 1000 && scale < 2) {
        value /= 1000;
        ++scale;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%u%s", value, suffixes[scale]);
    return Wide(text);
}

InfoRow Row(std::wstring name, std::wstring value)
{
    InfoRow row;
    row.name = std::move(name);
    row.value = std::move(value);
    return row;
}

} // namespace

// The kinds don't follow the mode numbers: mode 1 gives kind 4, while mode 4 gives kind 3. Modes 0
// and 2 share kind 1 although StorageModeName names them differently, and a mode above 5 gives 0.
int ReportKindOf(uint8_t storageMode)
{
    switch (storageMode) {
    case 0:
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 1:
        return 4;
    case 5:
        return 5;
    default:
        return 0;
    }
}

uint8_t StorageModeOf(const IQwInfo& info)
{
    return records::get(info.GetMeasureInfo(), records::Scalar<uint8_t>{11});
}

uint32_t UpdateRateOf(const IQwInfo& info)
{
    return records::get(info.GetMeasureInfo(), layout::measure::kInterval);
}

// Below 1024 the exact byte count is shown, for example "1023Bytes"; 1536 gives "1.50KB". MB is
// the largest unit, so 5 GiB reads "5120.00MB".
std::wstring FormatFileSize(uint64_t bytes)
{
    char text[48];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%.0lf%s", static_cast<double>(bytes), "Bytes");
        return Wide(text);
    }
    double size = static_cast<double>(bytes) / 1024;
    const char* unit = "KB";
    if (size >= 1024) {
        size /= 1024;
        unit = "MB";
    }
    std::snprintf(text, sizeof text, "%.2lf%s", size, unit);
    return Wide(text);
}

std::wstring FormatUpdateRate(uint32_t ms)
{
    char text[32];
    if (ms < 1000)
        std::snprintf(text, sizeof text, "%u%s", ms, "ms");
    else
        std::snprintf(text, sizeof text, "%u%s", ms / 1000, "s");
    return Wide(text);
}

std::wstring StorageModeName(uint8_t mode)
{
    static const wchar_t* const kNames[] = {L"常规",    L"FFT分析模式",  L"谐波模式",
                                            L"IEC谐波", L"周期分析模式", L"闪变分析模式"};
    // The bound must match the length of kNames, as the mode comes straight from the recording and
    // is used as an index.
    return mode < 6 ? kNames[mode] : L"未知";
}

std::wstring FormatWiring(const IQwInfo& info)
{
    static const wchar_t* const kWirings[] = {L"1P2W", L"1P3W", L"3P3W", L"3P4W", L"3V3A"};
    const uint32_t count = records::get(info.GetGeneralInfo(), layout::general::kChannel);
    std::wstring text;
    // The count comes from the recording, so the second condition caps the loop at 64 whatever it
    // says. With three elements wired 0, 3 and 0 the text is "1P2W-3P4W-1P2W".
    for (uint32_t i = 0; i < count && i < 64; ++i) {
        const IQwInfo::Bytes element = info.GetElementInfo(static_cast<int>(i));
        if (element.empty())
            continue;
        const int32_t wiring = records::get(element, layout::element::kWiring);
        // The value is signed, so both ends are checked before it indexes the five names; any
        // other wiring adds no name.
        if (wiring >= 0 && wiring < 5)
            text += kWirings[wiring];
        if (i + 1 != count)
            text += L"-";
    }
    return text;
}

std::wstring FormatSampleRate(uint32_t rate)
{
    static const char* const kSuffixes[3] = {"S/s", "KS/s", "MS/s"};
    return Scaled(rate, kSuffixes);
}

std::wstring FormatPointCount(uint32_t points)
{
    static const char* const kSuffixes[3] = {"", "K", "M"};
    return Scaled(points, kSuffixes);
}

std::optional<std::wstring> CreationTimeText(const std::string& path)
{
    struct statx st {};
    // A successful statx call is not enough: a file system without creation times still succeeds
    // but leaves the STATX_BTIME bit out of the mask, and the time field then means nothing.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &st) != 0 || !(st.stx_mask & STATX_BTIME))
        return std::nullopt;
    const std::time_t seconds = static_cast<std::time_t>(st.stx_btime.tv_sec);
    std::tm local{};
    if (!::localtime_r(&seconds, &local))
        return std::nullopt;
    char text[64];
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return std::nullopt;
    return Wide(text);
}

// Row order is display order: the file group first, then the measurement group. A null reader
// gives an empty list.
std::vector<InfoRow> BuildFileInfoRows(tabulon::QW75_multi_file_reader* reader)
{
    std::vector<InfoRow> rows;
    if (!reader)
        return rows;
    char text[64];
    std::snprintf(text, sizeof text, "文件信息(共%u帧)", reader->GetFrameCount());
    InfoRow files = Row(Wide(text), L"[url]打开文件所在目录[/url]");
    // The flag, not the [url] marks in the text, tells the pane to treat this value as clickable.
    files.link = true;
    for (size_t f = 0; f < reader->GetFileList().size(); ++f) {
        const std::string& path = reader->GetFileList()[f];
        const size_t slash = path.find_last_of('/');
        InfoRow file = Row(Wide((slash == std::string::npos ? path : path.substr(slash + 1)).c_str()), L"");
        file.shaded = f % 2 == 0;
        struct stat st {};
        // A file that can't be queried counts as 0 and shows "0Bytes", so its row still appears. A
        // missing creation time, in contrast, drops that row, which is why shading below goes by
        // the final positions.
        const uint64_t size = ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
        file.children.push_back(Row(L"文件大小", FormatFileSize(size)));
        if (auto created = CreationTimeText(path))
            file.children.push_back(Row(L"创建时间", *created));
        std::snprintf(text, sizeof text, "%d帧", reader->FrameCountOf(path));
        file.children.push_back(Row(L"数据帧数", Wide(text)));
        // Detail rows shade at odd positions under the first file, at even ones under the second, and so on.
        for (size_t k = 0; k < file.children.size(); ++k)
            file.children[k].shaded = (k % 2 == 1) == (f % 2 == 0);
        files.children.push_back(std::move(file));
    }
    rows.push_back(std::move(files));

    const IQwInfo& info = reader->FileInfo();
    InfoRow measure = Row(L"测量信息", L"");
    const uint8_t mode = StorageModeOf(info);
    const uint32_t elements = records::get(info.GetGeneralInfo(), layout::general::kChannel);
    const uint32_t motors = records::get(info.GetGeneralInfo(), layout::general::kGroupCount);
    // The wiring groups are worked out from the device information into a local object, which is
    // needed only for the group count shown below.
    data::Qw75UpdateData groups;
    data::BuildSigmaGroups(info, groups, elements);
    measure.children.push_back(Row(L"更新率", FormatUpdateRate(UpdateRateOf(info))));
    measure.children.push_back(Row(L"存储模式", StorageModeName(mode)));
    // The channel count includes the motor channels, so they are subtracted to get the power
    // cards: 7 channels with 2 motors give "5张".
    std::snprintf(text, sizeof text, "%d张", static_cast<int>(elements - motors));
    measure.children.push_back(Row(L"功率卡数", Wide(text)));
    std::snprintf(text, sizeof text, "%u张", motors);
    measure.children.push_back(Row(L"电机卡数", Wide(text)));
    std::snprintf(text, sizeof text, "%zu个", groups.groups.size());
    measure.children.push_back(Row(L"接线组数", Wide(text)));
    measure.children.push_back(Row(L"接线方式", FormatWiring(info)));
    // Mode 1 is the FFT mode, the only one for which the sample rate and point count are listed.
    if (mode == 1) {
        measure.children.push_back(Row(
            L"FFT采样率", FormatSampleRate(records::get(info.GetMeasureInfo(), layout::measure::kFftRate))));
        measure.children.push_back(Row(
            L"FFT点数", FormatPointCount(records::get(info.GetMeasureInfo(), layout::measure::kFftPoints))));
    }
    // Shading runs last because the number of rows depends on the mode; it starts with the first
    // row and then alternates.
    for (size_t k = 0; k < measure.children.size(); ++k)
        measure.children[k].shaded = k % 2 == 0;
    rows.push_back(std::move(measure));
    return rows;
}

} // namespace tabulon75

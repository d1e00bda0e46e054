#pragma once

// The cover of a report: what the cover dialog (IReportBase) hands a report writer before it writes.
// Plain data without Qt, so that the writers, which run on worker threads, take it by value.

#include <string>

struct ReportCoverInfo {
    std::wstring logoPath; // full path of the logo picture, or kNoLogoText
    std::wstring labName;
    std::wstring labPosition;
    std::wstring person; // testers, several separated by blanks or commas
    std::wstring devName;
    double lightSensor = 0; // lx
    double temperature = 0; // degrees Celsius
    double airSpeed = 0;    // m/s
    std::wstring testTime;  // "%4d-%02d-%02d  %02d:%02d:%02d", two blanks between date and time
    std::wstring mdevName;
    std::wstring mdevSerialNumber;
    std::wstring mdevManufacturer;
};

// What logoPath holds when no picture is chosen.
inline constexpr wchar_t kNoLogoText[] = L"未加载LOGO图片";

inline void CopyCoverInfo(ReportCoverInfo& to, const ReportCoverInfo& from)
{
    to = from;
}

/*
 * Answers lookups by code, update interval or display mode with linear scans of the constant table
 * kMeasModes, so a returned row pointer stays valid.
 */
#include "base/records/MeasModes.h"

namespace records {

const MeasModeRow* FindMeasMode(uint32_t code)
{
    for (const MeasModeRow& row : kMeasModes)
        if (row.code == code)
            return &row;
    return nullptr;
}

bool IsIntervalMeasMode(uint32_t code)
{
    const MeasModeRow* row = FindMeasMode(code);
    return row != nullptr && row->interval_ms != 0;
}

std::optional<uint8_t> MeasModeForInterval(uint32_t intervalMs, bool namedOnly)
{
    // Special modes hold 0 here; the zero test keeps an interval of 0 from matching them.
    for (const MeasModeRow& row : kMeasModes)
        if (row.interval_ms != 0 && row.interval_ms == intervalMs && (!namedOnly || row.keyword != nullptr))
            return row.code;
    return std::nullopt;
}

std::optional<uint8_t> MeasModeForDisplay(uint32_t displayMode, uint32_t intervalMs)
{
    const MeasModeRow* any = nullptr;
    for (const MeasModeRow& row : kMeasModes) {
        if (row.display_mode < 0 || static_cast<uint32_t>(row.display_mode) != displayMode)
            continue;
        if (row.display_interval == intervalMs)
            return row.code;
        // Only a fallback, since an exact row may follow: display mode 11 at 200 ms passes code
        // 128 and returns 129, while 500 ms ends with 128.
        if (row.display_interval == 0 && any == nullptr)
            any = &row;
    }
    return any ? std::optional<uint8_t>(any->code) : std::nullopt;
}

} // namespace records

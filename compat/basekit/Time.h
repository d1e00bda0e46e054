#pragma once
// Times as the base library keeps them: signed microseconds since 1601-01-01 00:00 UTC.
#include <cstdint>
#include <string>

namespace basekit {

struct Exploded {
    int year = 0;
    int month = 0;        // 1 to 12
    int day_of_week = 0;  // 0 = Sunday
    int day_of_month = 0; // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

ORVIX_EXPORT Exploded UTCExplode(int64_t microsSince1601);

// The whole text must be an optionally signed decimal number within int64; nothing else is accepted.
ORVIX_EXPORT bool StringToInt64(const std::wstring& text, int64_t* out);

} // namespace basekit

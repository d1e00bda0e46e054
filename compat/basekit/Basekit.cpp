/*
 * Reports failed checks and messages through one replaceable sink, and turns microsecond counts
 * into calendar fields and decimal text into integers. CheckLog builds its line and passes it to
 * LogMessage, which shares the mutex-guarded sink with SetCheckSink. UTCExplode floors its count
 * to milliseconds and days, then lets CivilFromDays find the date. StringToInt64 stands apart and
 * keeps no state.
 */
#include "compat/basekit/Check.h"
#include "compat/basekit/Time.h"

#include <cstdio>
#include <mutex>

namespace basekit {

namespace {
std::mutex g_sinkLock;
CheckSink g_sink;
} // namespace

void CheckLog(const char* condition)
{
    std::string text = "Check failed: ";
    text += condition;
    text += ". ";
    LogMessage(kCheckSeverity, text);
}

void LogMessage(int severity, const std::string& text)
{
    // The copy is called after the lock is dropped, so a sink may itself log or call SetCheckSink
    // without deadlock.
    CheckSink sink;
    {
        std::scoped_lock lock(g_sinkLock);
        sink = g_sink;
    }
    if (sink)
        sink(severity, text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

CheckSink SetCheckSink(CheckSink sink)
{
    std::scoped_lock lock(g_sinkLock);
    std::swap(g_sink, sink);
    return sink;
}

namespace {
// Days since 1970-01-01 to the civil date (proleptic Gregorian), valid over the whole int64 microsecond
// range once reduced to days.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    // Counts from 0000-03-01, so a leap day falls at the end of its year. Day 0 gives era 4, doe
    // 135080, yoe 369, doy 306 and mp 10: January 1, and the year steps from 1969 to 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

Exploded UTCExplode(int64_t micros)
{
    constexpr int64_t kMicrosPerMilli = 1000;
    constexpr int64_t kMillisPerDay = 86400000;
    // 1601-01-01 lies 134774 days before 1970-01-01.
    constexpr int64_t kDays1601To1970 = 134774;
    // Flooring keeps times before 1601 in range: -1 gives millisecond -1, day -1 and msOfDay
    // 86399999, which is 1600-12-31 23:59:59.999.
    const int64_t millis = FloorDiv(micros, kMicrosPerMilli);
    const int64_t days = FloorDiv(millis, kMillisPerDay);
    const int64_t msOfDay = millis - days * kMillisPerDay;
    const int64_t unixDays = days - kDays1601To1970;
    int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(unixDays, y, m, d);
    Exploded e;
    e.year = static_cast<int>(y);
    e.month = static_cast<int>(m);
    e.day_of_month = static_cast<int>(d);
    e.day_of_week = static_cast<int>(((unixDays % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    e.hour = static_cast<int>(msOfDay / 3600000);
    e.minute = static_cast<int>(msOfDay / 60000 % 60);
    e.second = static_cast<int>(msOfDay / 1000 % 60);
    e.millisecond = static_cast<int>(msOfDay % 1000);
    return e;
}

bool StringToInt64(const std::wstring& text, int64_t* out)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (i == text.size())
        return false;
    uint64_t value = 0;
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c < L'0' || c > L'9')
            return false;
        const auto digit = static_cast<uint64_t>(c - L'0');
        // Tested before multiplying, so value cannot wrap. At 922337203685477580 a further 8 is
        // refused without a minus sign and taken with one.
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    // Negating while unsigned reaches the lowest int64 without signed overflow. A refused text
    // leaves out untouched.
    if (out)
        *out = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
    return true;
}

} // namespace basekit

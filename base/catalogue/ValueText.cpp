#include "base/catalogue/ValueText.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace catalogue {

namespace {

constexpr float kNoDataMark = 9.91e37f;
constexpr float kErrorMark = 9.9e37f;

// The 32-bit form of value; a double beyond the float range is never one of the marks.
bool FloatFormEquals(double value, float mark)
{
    if (!(std::fabs(value) <= FLT_MAX)) {
        return false;
    }
    return static_cast<float>(value) == mark;
}

// Number texts are plain ASCII, so widening byte by byte is exact. Assigning keeps the memory text
// already holds.
void Widen(const char* first, const char* last, std::wstring& text)
{
    text.resize(static_cast<size_t>(last - first));
    for (size_t i = 0; first != last; ++first, ++i) {
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(*first));
    }
}

std::wstring Widen(const char* text)
{
    std::wstring out;
    Widen(text, text + std::strlen(text), out);
    return out;
}

// "%.<decimals>lf" of a finite value below 2^43 in size, for 0 to 5 decimals, the way the values of a
// table are written many times over: the exact binary value, mantissa times a power of two, times
// 10^decimals in 128-bit integers, rounded to nearest with ties to even as printf rounds. Null for any
// other value, which takes the general path.
char* ShortFixedText(double value, int decimals, char* out)
{
    static constexpr uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000};
    if (decimals < 0 || decimals > 5)
        return nullptr;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    if (exponent == 0x7ff || exponent >= 1023 + 43)
        return nullptr; // not finite, or 2^43 and above
    int shift;          // value = mantissa * 2^-shift
    if (exponent == 0) {
        shift = 1074;
    } else {
        mantissa |= uint64_t{1} << 52;
        shift = 1075 - exponent;
    }
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * kPowers[decimals];
    uint64_t units;
    if (shift <= 0) {
        units = static_cast<uint64_t>(product << -shift);
    } else if (shift >= 100) {
        units = 0; // below 2^-47 times 10^5: far from half a unit
    } else {
        units = static_cast<uint64_t>(product >> shift);
        const unsigned __int128 rest = product & ((static_cast<unsigned __int128>(1) << shift) - 1);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (units & 1) != 0))
            ++units;
    }
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units != 0);
    while (count <= decimals)
        digits[count++] = '0';
    if (negative)
        *out++ = '-';
    while (count > decimals)
        *out++ = digits[--count];
    if (decimals > 0) {
        *out++ = '.';
        while (count > 0)
            *out++ = digits[--count];
    }
    return out;
}

// The text "%.<decimals>lf" gives for value, in buffer; returns its end. Beyond the short path above,
// std::to_chars, which also rounds the exact binary value to nearest with ties to even, and for values
// that are not finite the C library itself.
char* FixedText(double value, int decimals, char* buffer, size_t size)
{
    if (char* end = ShortFixedText(value, decimals, buffer)) {
        return end;
    }
    if (std::isfinite(value)) {
        const std::to_chars_result result =
            std::to_chars(buffer, buffer + size, value, std::chars_format::fixed, decimals);
        if (result.ec == std::errc()) {
            return result.ptr;
        }
    }
    const int length = std::snprintf(buffer, size, "%.*f", decimals, value);
    return buffer + std::clamp(length, 0, static_cast<int>(size) - 1);
}

// Cuts the text in [first, last) to the fixed digit count by moving last; false when the integer part
// alone is too long.
bool ApplyDigitLimit(bool positive, const char* first, const char*& last)
{
    const size_t limit = positive ? 7 : 8;
    const size_t length = static_cast<size_t>(last - first);
    if (length <= limit) {
        return true;
    }
    const size_t pointLimit = positive ? 6 : 7;
    const char* pointAt = std::find(first, last, '.');
    const size_t point = static_cast<size_t>(pointAt - first);
    if (pointAt == last || point > pointLimit) {
        return false;
    }
    last = first + (point == pointLimit ? point : limit);
    return true;
}

} // namespace

bool IsNoDataMark(double value)
{
    return FloatFormEquals(value, kNoDataMark);
}

bool IsErrorMark(double value)
{
    return !std::isfinite(value) || FloatFormEquals(value, kErrorMark);
}

bool GetMarkText(double value, std::wstring& text)
{
    if (IsNoDataMark(value)) {
        text = L"------";
        return true;
    }
    if (IsErrorMark(value)) {
        text = L"Error";
        return true;
    }
    return false;
}

bool SIConversion(double value, double& scaled, std::wstring& prefix)
{
    static const wchar_t* const kLarge[] = {L"k", L"M", L"G"};
    double magnitude = std::fabs(value);
    prefix.clear();
    if (magnitude > 1000.0) {
        int steps = 0;
        while (magnitude > 1000.0) {
            if (steps == 3) {
                scaled = value;
                prefix.clear();
                return false;
            }
            magnitude /= 1000.0;
            prefix = kLarge[steps];
            ++steps;
        }
    } else if (magnitude < 1.0 && magnitude > 1e-7) {
        magnitude *= 1000.0;
        prefix = L"m";
    } else if (magnitude <= 1e-7) {
        magnitude = 0.0;
    }
    scaled = std::signbit(value) ? -magnitude : magnitude;
    return true;
}

void ApplyRangeFormat(double range, DATA_FORMAT& kind, std::wstring& prefix, double& value)
{
    if (kind != DATA_FORMAT_VRANGE && kind != DATA_FORMAT_CRANGE && kind != DATA_FORMAT_PRANGE) {
        return;
    }
    // Ranges arrive as floats widened to double; the tolerance keeps 1000 V from falling below 1000.
    constexpr double kTolerance = 1e-6;
    if (range + kTolerance >= 1000000.0) {
        kind = DATA_FORMAT_5DEC;
        prefix = L"M";
        value /= 1e6;
    } else if (range + kTolerance >= 1000.0) {
        kind = DATA_FORMAT_5DEC;
        prefix = L"k";
        value /= 1000.0;
    } else if (range + kTolerance >= 100.0) {
        kind = DATA_FORMAT_3DEC;
    } else if (range + kTolerance >= 10.0) {
        kind = DATA_FORMAT_4DEC;
    } else if (range + kTolerance >= 1.0) {
        kind = DATA_FORMAT_5DEC;
    } else {
        kind = DATA_FORMAT_3DEC;
        prefix = L"m";
        value *= 1000.0;
    }
}

bool FormatNumber(DATA_FORMAT kind, double value, std::wstring& prefix, std::wstring& text)
{
    // %.5lf of a double needs at most 309 integer digits plus sign, point and decimals: 512 is enough.
    char buffer[512];
    if (kind == DATA_FORMAT_SI) {
        double scaled = value;
        if (!SIConversion(value, scaled, prefix)) {
            text = L"-OF-";
            prefix.clear();
            return false;
        }
        Widen(buffer, FixedText(scaled, 4, buffer, sizeof buffer), text);
        return true;
    }
    int decimals = 4;
    if (kind == DATA_FORMAT_3DEC) {
        decimals = 3;
    } else if (kind == DATA_FORMAT_5DEC) {
        decimals = 5;
    }
    const char* last = FixedText(value, decimals, buffer, sizeof buffer);
    if (!ApplyDigitLimit(value > 0.0, buffer, last)) {
        text = L"-OF-";
        prefix.clear();
        return false;
    }
    Widen(buffer, last, text);
    return true;
}

std::wstring FormatIntegrationTime(int32_t seconds)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return Widen(buffer);
}

} // namespace catalogue

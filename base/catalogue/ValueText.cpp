#include "base/catalogue/ValueText.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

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

// snprintf output of numbers is plain ASCII, so widening byte by byte is exact.
std::wstring Widen(const char* text)
{
    std::wstring out;
    for (const char* p = text; *p != '\0'; ++p) {
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    }
    return out;
}

// Cuts text to the fixed digit count; false when the integer part alone is too long.
bool ApplyDigitLimit(bool positive, std::string& text)
{
    const size_t limit = positive ? 7 : 8;
    if (text.size() <= limit) {
        return true;
    }
    const size_t pointLimit = positive ? 6 : 7;
    const size_t point = text.find('.');
    if (point == std::string::npos || point > pointLimit) {
        return false;
    }
    text.resize(point == pointLimit ? point : limit);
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
    char buffer[512];
    if (kind == DATA_FORMAT_SI) {
        double scaled = value;
        if (!SIConversion(value, scaled, prefix)) {
            text = L"-OF-";
            prefix.clear();
            return false;
        }
        std::snprintf(buffer, sizeof buffer, "%.4lf", scaled);
        text = Widen(buffer);
        return true;
    }
    const char* format = "%.4lf";
    if (kind == DATA_FORMAT_3DEC) {
        format = "%.3lf";
    } else if (kind == DATA_FORMAT_5DEC) {
        format = "%.5lf";
    }
    // %.5lf of a double needs at most 309 integer digits plus sign, point and decimals: 512 is enough.
    std::snprintf(buffer, sizeof buffer, format, value);
    std::string narrow(buffer);
    if (!ApplyDigitLimit(value > 0.0, narrow)) {
        text = L"-OF-";
        prefix.clear();
        return false;
    }
    text = Widen(narrow.c_str());
    return true;
}

std::wstring FormatIntegrationTime(int32_t seconds)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return Widen(buffer);
}

} // namespace catalogue

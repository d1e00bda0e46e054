#include "app/scpi/QwCommandText.h"

#include "base/StringFunctions.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace SCPI_COMM {

namespace {

int FormatRange(float range, std::string& text, bool voltage)
{
    text.clear();
    if (range < 0)
        return 1;
    if (!(range > 0) || !std::isfinite(range))
        return 0;
    // Scale into [1, 10), rounding to a float after every step as the instrument's firmware tables do.
    float x = range;
    int n = 0;
    while (x < 1.0f) {
        x = static_cast<float>(x * 10.0f);
        ++n;
    }
    if (voltage && n == 0 && std::fabs(range - 1.5f) < 1e-05f) {
        text = "1.5V";
        return 0;
    }
    const int i = commandtext::CutToInt(static_cast<double>(x) + 0.5);
    if (n == 0) {
        text = StringFormatA(voltage ? "%dV" : "%dA", i);
        return 0;
    }
    const int factor = commandtext::CutToInt(std::pow(10.0, 3 - n)); // 0 below a thousandth
    const long long milli = static_cast<long long>(i) * factor;
    text = StringFormatA(voltage ? "%lldMV" : "%lldMA", milli);
    return 0;
}

} // namespace

int FormatVoltageRange(float range, std::string& text)
{
    return FormatRange(range, text, true);
}

int FormatCurrentRange(float range, std::string& text)
{
    return FormatRange(range, text, false);
}

std::string RangeListText(const std::vector<float>& ranges, uint8_t allRanges, bool voltage)
{
    if (allRanges == 1)
        return "ALL";
    std::string text;
    std::string item;
    for (float range : ranges) {
        FormatRange(range, item, voltage); // a range of zero or below adds an empty item
        text += item;
        text += ',';
    }
    if (text.size() > 1)
        text.pop_back();
    return text;
}

namespace commandtext {

int LeadingInt(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double LeadingDouble(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

namespace {

uint32_t RoundedMilliseconds(double value, bool milliseconds)
{
    if (!milliseconds)
        value *= 1000.0; // seconds
    value += 0.5;
    return value <= 0 || std::isnan(value) ? 0u
           : value >= 4294967295.0         ? 4294967295u
                                           : static_cast<uint32_t>(value);
}

} // namespace

uint32_t RateMillisecondsGeneral(const std::string& reply)
{
    return RoundedMilliseconds(LeadingDouble(reply), Utility::FindSubStrA(reply.c_str(), "ms"));
}

uint32_t RateMilliseconds(const std::string& reply)
{
    // The reply is read on every poll. Its usual form, a few digits and a unit, is read here without
    // strtod and without the upper-case copies of the case-blind search: digits followed by a letter that
    // cannot go on a number (not an exponent's 'e', not a hexadecimal 'x') or by nothing, in a reply of
    // ASCII bytes only, whose case then folds alike in every locale.
    const char* text = reply.c_str();
    uint32_t whole = 0;
    size_t digits = 0;
    while (digits < 10 && text[digits] >= '0' && text[digits] <= '9')
        whole = whole * 10 + static_cast<uint32_t>(text[digits++] - '0');
    const auto folded = static_cast<unsigned char>(text[digits] | 0x20);
    const bool unit =
        text[digits] == '\0' || (folded >= 'a' && folded <= 'z' && folded != 'e' && folded != 'x');
    if (digits == 0 || digits > 9 || !unit)
        return RateMillisecondsGeneral(reply);
    bool milliseconds = false;
    for (const char* at = text + digits; *at != '\0'; ++at) {
        if (static_cast<unsigned char>(*at) >= 0x80)
            return RateMillisecondsGeneral(reply);
        milliseconds = milliseconds || ((at[0] | 0x20) == 'm' && (at[1] | 0x20) == 's');
    }
    return RoundedMilliseconds(static_cast<double>(whole), milliseconds);
}

int CutToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

std::string DateTimeText(const QwDateTime& r)
{
    return StringFormatA("%d,%d,%d,%d,%d,%d", r.year, r.month, r.day, r.hour, r.minute, r.second);
}

bool ReadDateTime(const std::vector<std::string>& fields, QwDateTime& r)
{
    if (fields.size() < 6)
        return false;
    r.year = LeadingInt(fields[0]);
    r.month = LeadingInt(fields[1]);
    r.day = LeadingInt(fields[2]);
    r.hour = LeadingInt(fields[3]);
    r.minute = LeadingInt(fields[4]);
    r.second = LeadingInt(fields[5]);
    return true;
}

bool EndsCommand(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (text[i] == ';' || text[i] == '\n' || text[i] == '\r')
            return true;
    return false;
}

} // namespace commandtext

} // namespace SCPI_COMM

#include "views/PMTabulon/core/PmCsvFile.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace pmtabulon {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool HasPrefix(const char* text, size_t length, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    // The length test comes first, so memcmp never reads past the end of a short field.
    return length >= n && std::memcmp(text, prefix, n) == 0;
}

// Digits beyond these are not gathered: a 64-bit count holds 18 decimal digits without overflow.
constexpr int kGatheredDigits = 18;

// Scans up to count integers of at most width characters each, separated by sep, as sscanf reads
// "%4d/%2d/%2d": blanks before a number and a sign are taken, reading stops at the first part that does
// not match, and the parts not read stay 0.
void ScanParts(const char* text, size_t length, char sep, const int* widths, int count, int* out)
{
    size_t k = 0;
    for (int part = 0; part < count; ++part) {
        if (part > 0) {
            if (k >= length || text[k] != sep)
                return;
            ++k;
        }
        while (k < length && (text[k] == ' ' || text[k] == '\t'))
            ++k;
        // A sign uses up one character of the width, blanks use none: with width 2, "-12" gives
        // -1, and the "2" left over fails the next separator test, which ends the scan.
        int width = widths[part];
        bool negative = false;
        if (k < length && (text[k] == '-' || text[k] == '+')) {
            negative = text[k] == '-';
            ++k;
            --width;
        }
        int value = 0, digits = 0;
        while (k < length && digits < width && IsDigit(text[k])) {
            value = value * 10 + (text[k] - '0');
            ++digits;
            ++k;
        }
        if (digits == 0)
            return;
        out[part] = negative ? -value : value;
    }
}

} // namespace

double ParseDecimal(const char* text, size_t length)
{
    size_t k = 0;
    const bool negative = k < length && text[k] == '-';
    if (negative)
        ++k;
    uint64_t whole = 0;
    int wholeDigits = 0;
    int dropped = 0; // integer digits past the gathered ones: each one more power of ten
    for (; k < length && IsDigit(text[k]); ++k) {
        // Leading zeros are not counted, so "000123" uses three of the 18 places.
        if (wholeDigits < kGatheredDigits && (whole != 0 || text[k] != '0')) {
            whole = whole * 10 + static_cast<uint64_t>(text[k] - '0');
            ++wholeDigits;
        } else if (whole != 0) {
            ++dropped;
        }
    }
    double value = static_cast<double>(whole);
    // For 20 digits, whole holds the first 18 and dropped is 2, so the value is scaled by 100. The
    // exponent test and fmin keep the result at DBL_MAX instead of infinity.
    if (dropped > 0)
        value = dropped > DBL_MAX_10_EXP ? DBL_MAX : std::fmin(value * std::pow(10.0, dropped), DBL_MAX);
    if (k < length && text[k] == '.') {
        ++k;
        uint64_t fraction = 0;
        int fractionDigits = 0;
        for (; k < length && IsDigit(text[k]); ++k) {
            // Zeros do count here, since they set the divisor: "12.050" gives fraction 50 with 3
            // digits, so 12 + 50 / 1000 = 12.05. Digits past the 18th are passed over.
            if (fractionDigits < kGatheredDigits) {
                fraction = fraction * 10 + static_cast<uint64_t>(text[k] - '0');
                ++fractionDigits;
            }
        }
        static constexpr double kPowersOfTen[kGatheredDigits + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                                     1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                                     1e14, 1e15, 1e16, 1e17, 1e18};
        // From 18 integer digits on, a fraction is smaller than a double can resolve at that size,
        // so it is left out.
        if (fractionDigits > 0 && wholeDigits + dropped < kGatheredDigits)
            value += static_cast<double>(fraction) / kPowersOfTen[fractionDigits];
    }
    return negative ? -value : value;
}

double ParseValueText(const char* text, size_t length)
{
    while (length > 0 && (*text == ' ' || *text == '\t')) {
        ++text;
        --length;
    }
    // Testing the second byte as well lets "-5" and ".5" through as numbers.
    if ((length > 0 && IsDigit(text[0])) || (length > 1 && IsDigit(text[1])))
        return ParseDecimal(text, length);
    // Only the start of the field is compared, so trailing bytes do not matter. No state text is a
    // prefix of another, so the order of these tests is free.
    if (HasPrefix(text, length, "------"))
        return kNoData;
    if (HasPrefix(text, length, "ERROR"))
        return kError;
    if (HasPrefix(text, length, "---OF-"))
        return kOverFlow;
    if (HasPrefix(text, length, "---OL-"))
        return kOverLoad;
    if (HasPrefix(text, length, "NAN"))
        return kNan;
    if (HasPrefix(text, length, "INF"))
        return kInf;
    return kError;
}

QwFrameTime ParseCsvDateTime(const char* date, size_t dateLength, const char* time, size_t timeLength)
{
    // Zeroed up front because ScanParts leaves unread parts untouched. Date and time fill separate
    // slots, so a bad date does not spoil the time.
    int parts[7] = {};
    static constexpr int kDateWidths[] = {4, 2, 2};
    static constexpr int kTimeWidths[] = {2, 2, 2, 3};
    ScanParts(date, dateLength, '/', kDateWidths, 3, parts);
    ScanParts(time, timeLength, ':', kTimeWidths, 4, parts + 3);
    QwFrameTime t;
    t.year = static_cast<uint16_t>(parts[0]);
    t.month = static_cast<uint16_t>(parts[1]);
    t.day = static_cast<uint16_t>(parts[2]);
    t.hour = static_cast<uint16_t>(parts[3]);
    t.minute = static_cast<uint16_t>(parts[4]);
    t.second = static_cast<uint16_t>(parts[5]);
    t.milliseconds = static_cast<uint16_t>(parts[6]);
    return t;
}

PM_data_file::PM_data_file(const std::string& path, bool unmapAfterUse)
    : m_unmapAfterUse(unmapAfterUse), m_reader(std::make_shared<data::csv_reader>())
{
    m_reader->SetSeparator(',');
    m_reader->Open(path);
}

void PM_data_file::Rewind()
{
    m_reader->Remap();
    m_reader->SetLineIndex(m_reader->HasLines() ? 1 : 0);
}

void PM_data_file::Unmap()
{
    if (m_unmapAfterUse)
        m_reader->Unmap();
}

void PM_data_file::ReadHeader(std::vector<std::string>& names)
{
    m_reader->SetLineIndex(0);
    if (!m_reader->SplitLine(m_fields))
        return;
    // The list holds one pointer more than there are fields, and each field ends one byte before
    // the next pointer, at its separator. Names are appended to whatever the caller's vector
    // already holds.
    for (size_t k = 0; k + 1 < m_fields.size(); ++k)
        names.emplace_back(m_fields[k], m_fields[k + 1] - 1);
}

bool PM_data_file::ReadRecord(PMCsvRecord& record)
{
    // Cleared before the split, so a failed or short read cannot leave the previous line's values
    // behind.
    record.values.clear();
    if (!m_reader->SplitLine(m_fields))
        return false;
    const size_t closed = m_fields.size() - 1;
    if (closed < 2)
        return true;
    auto length = [&](size_t k) { return static_cast<size_t>(m_fields[k + 1] - 1 - m_fields[k]); };
    record.time = ParseCsvDateTime(m_fields[0], length(0), m_fields[1], length(1));
    record.values.reserve(closed - 2);
    // Every field adds exactly one value, unreadable ones as kError, so value k - 2 stays aligned
    // with header column k. CPMCsvFileParaser::FindColumn subtracts the same two columns.
    for (size_t k = 2; k < closed; ++k)
        record.values.push_back(ParseValueText(m_fields[k], length(k)));
    return true;
}

} // namespace pmtabulon

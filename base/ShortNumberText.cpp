/*
 * Formats a measured value into a short unterminated field. DoubleToShortText handles the special
 * values first, then takes twelve rounded digits and the position of the decimal point, and from
 * that position picks exponent, fraction or plain form. FieldWriter drops what exceeds the field,
 * so the digits are cut, not rounded again.
 */
#include "base/ShortNumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxField = 12;
constexpr int kDigits = 12;

// Appends characters while the field has room.
class FieldWriter {
public:
    FieldWriter(char* buffer, int limit) : m_buffer(buffer), m_limit(limit) {}
    void put(char c)
    {
        if (m_written < m_limit)
            m_buffer[m_written++] = c;
    }
    int written() const { return m_written; }

private:
    char* m_buffer;
    int m_limit;
    int m_written = 0;
};

int CopySpecial(char* buffer, int size, const char* text)
{
    // Counts the NUL for copying but not in the result: size 4 stores "NaN" with its NUL, size 3
    // without it, and both return 3.
    const int length = static_cast<int>(std::strlen(text));
    std::memcpy(buffer, text, static_cast<size_t>(std::min(size, length + 1)));
    return std::min(size, length);
}

} // namespace

bool IsSpecialNaN(double value)
{
    return std::isnan(value) || static_cast<float>(value) == 9.91e37f;
}

int DoubleToShortText(char* buffer, int size, double value)
{
    if (!buffer || size <= 0)
        return 0;
    if (IsSpecialNaN(value))
        return CopySpecial(buffer, size, "NaN");
    if (std::isinf(value))
        return CopySpecial(buffer, size, "INF");
    const int n = std::min(size, kMaxField);

    // Twelve significant digits and the position of the point, as the C library's ecvt gives them: zero
    // has twelve zero digits and the point before them.
    char text[32];
    std::snprintf(text, sizeof text, "%.*e", kDigits - 1, std::fabs(value));
    char digits[kDigits];
    int point = 0;
    if (value == 0.0) {
        std::memset(digits, '0', sizeof digits);
    } else {
        digits[0] = text[0];
        std::memcpy(digits + 1, text + 2, kDigits - 1);
        // point is the number of digits before the decimal point: 1234.5 prints with exponent 3,
        // so point is 4.
        point = std::atoi(std::strchr(text, 'e') + 1) + 1;
    }

    FieldWriter out(buffer, n);
    const int s = value < 0.0 ? 1 : 0;
    if (s)
        out.put('-');
    // The plain form needs room for the point and one decimal. In a field of 12 a positive value
    // changes form at point 11, so 1e10 becomes "1.000000E+10". The five characters taken off for
    // d are the point, "E+" and two exponent digits.
    if (point > n - s - 2) {
        const int d = std::min(kDigits, n - s - 5);
        out.put(digits[0]);
        out.put('.');
        for (int k = 1; k < d; ++k)
            out.put(digits[k]);
        out.put('E');
        out.put('+');
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, "%02d", point - 1);
        for (const char* p = exponent; *p; ++p)
            out.put(*p);
        return out.written();
    }
    if (point <= 0) {
        // Here "0." and the leading zeros would fill the field. With 12 characters, 1e-10 still
        // gives "0.0000000001", while 1e-11 gives "0".
        if (point <= s - n + 2) {
            out.put('0');
            return out.written();
        }
        out.put('0');
        out.put('.');
        for (int k = 0; k < -point; ++k)
            out.put('0');
        for (int k = 0; out.written() < n && k < kDigits; ++k)
            out.put(digits[k]);
        return out.written();
    }
    // point is at most 10 here, because n is at most 12, so the loop stays inside digits.
    for (int k = 0; k < point; ++k)
        out.put(digits[k]);
    out.put('.');
    for (int k = point; out.written() < n && k < kDigits; ++k)
        out.put(digits[k]);
    return out.written();
}

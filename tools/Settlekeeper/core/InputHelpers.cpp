#include "tools/Settlekeeper/core/InputHelpers.h"

namespace settlekeeper {

bool IsAllDigits(const std::wstring& text)
{
    for (wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

bool IsDecimalNumber(const std::wstring& text)
{
    int points = 0;
    for (wchar_t c : text) {
        if (c == L'.')
            ++points;
        else if (c < L'0' || c > L'9')
            return false;
    }
    return points <= 1;
}

int ParseElementSpan(const std::wstring& text, int& first, int& last)
{
    if (text.empty())
        return 0;
    // In the instrument's code page the digits are the only bytes '0' to '9' (the second byte of a
    // double-byte character starts at 0x40), so the wide characters can be scanned directly.
    int digits = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            continue;
        if (++digits == 1)
            first = c - L'0';
        else if (digits == 2)
            last = c - L'0';
        else
            return 0;
    }
    if (digits == 0) {
        first = 1;
        last = 7;
    } else if (digits == 1) {
        last = first;
    }
    return 1;
}

} // namespace settlekeeper

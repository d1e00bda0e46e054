#pragma once

// Checks and readings of the texts the configuration pages take.

#include <string>

namespace settlekeeper {

// Every character a digit; the empty text too.
bool IsAllDigits(const std::wstring& text);
// Digits with at most one '.'; the empty text too.
bool IsDecimalNumber(const std::wstring& text);
// The element numbers of an element list's text ("单元3" gives 3 to 3, "所有单元" 1 to 7, two digits the
// first to the second): 0 for an empty text or one with more than two digits, else 1.
int ParseElementSpan(const std::wstring& text, int& first, int& last);

} // namespace settlekeeper

#pragma once

#include <string>
#include <string_view>
#include <vector>

// printf formatting into an 8-bit string (the C library's formatting; a null format gives "").
ORVIX_EXPORT std::string StringFormatA(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends to pieces (not cleared) the parts of text between separator characters; every character of
// separators separates. Empty parts between adjacent separators and before a leading separator are
// appended; the part after the last separator only when it is not empty.
ORVIX_EXPORT void StringSplitA(const std::string& text, std::vector<std::string>& pieces,
                               const std::string& separators);

// Records the language number of the user interface; nothing in this library depends on it.
ORVIX_EXPORT void SetOutLanguageType(int language);
// A copy of the text (the number is not used); a null text gives "".
ORVIX_EXPORT std::wstring GetLanguageString(const wchar_t* text, int id);

namespace Utility {

// Clears pieces, then appends every maximal run of characters not in separators (never an empty piece).
// Always true.
ORVIX_EXPORT bool splitStringA(const std::string& text, const std::string& separators,
                               std::vector<std::string>& pieces);
ORVIX_EXPORT bool splitStringW(const std::wstring& text, const std::wstring& separators,
                               std::vector<std::wstring>& pieces);

ORVIX_EXPORT std::string joinStringA(const std::vector<std::string>& pieces, const std::string& separator);
ORVIX_EXPORT std::wstring joinStringW(const std::vector<std::wstring>& pieces, const std::wstring& separator);

// The decimal number the text begins with (an optional '+' or '-', digits, a point, an exponent), whatever
// follows it; 0 when it begins with none. Independent of the process locale.
ORVIX_EXPORT double LeadingNumber(std::string_view text);

// Remove " \t\r\n" (only these) at both ends, or at one end.
ORVIX_EXPORT std::string trimA(const std::string& text);
ORVIX_EXPORT std::wstring trimW(const std::wstring& text);
ORVIX_EXPORT std::string trimLeftA(const std::string& text);
ORVIX_EXPORT std::wstring trimLeftW(const std::wstring& text);
ORVIX_EXPORT std::string trimRightA(const std::string& text);
ORVIX_EXPORT std::wstring trimRightW(const std::wstring& text);

// Case folding of ASCII only: bytes (characters) from 0x80 up are copied unchanged, so multi-byte
// characters are never damaged.
ORVIX_EXPORT std::string toLowerA(const std::string& text);
ORVIX_EXPORT std::string toUpperA(const std::string& text);
ORVIX_EXPORT std::wstring toLowerW(const std::wstring& text);

// 'A'..'Z' and 'a'..'z' only; '0'..'9' only.
ORVIX_EXPORT bool isAlphaA(char c);
ORVIX_EXPORT bool isAlphaW(wchar_t c);
ORVIX_EXPORT bool isDigitA(char c);
ORVIX_EXPORT bool isDigitW(wchar_t c);
// An optional leading '-', every other character a digit ("" and "-" count).
ORVIX_EXPORT bool isDigitA(const std::string& text);
ORVIX_EXPORT bool isDigitW(const std::wstring& text);
// Digits only, no sign ("" counts).
ORVIX_EXPORT bool isPDigitA(const std::string& text);
// A non-negative decimal: digits and at most one '.', not in first place, not beginning with "00"
// ("" and a trailing '.' count).
ORVIX_EXPORT bool isPDoubleDigitA(const std::string& text);

// Drops every character the C library classifies as white space (isspace / iswspace).
ORVIX_EXPORT std::string removeWhitespaceA(const std::string& text);
ORVIX_EXPORT std::wstring removeWhitespaceW(const std::wstring& text);

// Case-insensitive (ASCII upper-casing) substring test and equality. An empty needle is always found; a
// null pointer reads as an empty text.
ORVIX_EXPORT bool FindSubStrA(const char* haystack, const char* needle);
ORVIX_EXPORT bool FindSubStrAEqual(const char* a, const char* b);

} // namespace Utility

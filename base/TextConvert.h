#pragma once

#include <string>

// Conversions between wide text and 8-bit text.
//
// Wide text is std::wstring / const wchar_t*, holding UTF-32 code points. Text that came from UTF-16
// sources may still hold surrogates: a high surrogate (D800..DBFF) followed by a low one (DC00..DFFF) is
// one character; a lone surrogate is a broken character.
//
// "The system's ANSI code page" of the suite is GBK (iconv's "CP936"); instrument bytes and files described
// as 8-bit use it. Characters the target code page cannot show become '?' (UTF-8 targets, which can show
// everything, get U+FFFD for a lone surrogate, as the platform the suite comes from does); bytes that are
// not valid in the source code page become '?' (U+FFFD when the source is UTF-8).
//
// Code pages are Windows code-page numbers: 0 (the ANSI code page) is GBK, 65001 is UTF-8, any other n is
// iconv's "CP<n>". An unknown code page, like a null input, gives an empty result. Inputs are read up to
// their terminating NUL; results hold no terminating NUL of their own.

constexpr unsigned kCodePageAnsi = 0;
constexpr unsigned kCodePageUtf8 = 65001;

ORVIX_EXPORT std::string wcWideChar2MultiByte(const wchar_t* text);
ORVIX_EXPORT std::string wcpWideChar2MultiByte(const wchar_t* text, unsigned codePage);
ORVIX_EXPORT std::wstring cwMultiByte2WideChar(const char* text);
ORVIX_EXPORT std::wstring cwpMultiByte2WideChar(const char* text, unsigned codePage);
ORVIX_EXPORT std::wstring MBCS2Unicode(const char* text);
ORVIX_EXPORT std::string Unicode2MBCS(const wchar_t* text);
ORVIX_EXPORT std::wstring UTF8ToUnicode(const char* text);

namespace Utility {

// Conversions after the Unicode consortium's reference rules.
enum ConversionFlags { strictConversion = 0, lenientConversion = 1 };

// Wide text to UTF-8. Surrogate pairs are combined. A lone surrogate makes the result empty in strict mode
// and is encoded like any other value in lenient mode; text ending inside a pair (a final high surrogate)
// and values above U+10FFFF make it empty in either mode.
ORVIX_EXPORT std::string wstringToString(const std::wstring& text, ConversionFlags flags = strictConversion);

// UTF-8 to wide text (one code point per character). Every sequence must be legal (isLegalUTF8Sequence);
// an illegal or cut-off sequence makes the result empty in either mode.
ORVIX_EXPORT std::wstring stringToWstring(const std::string& text, ConversionFlags flags = strictConversion);

// True when [first, last) is a series of complete, legal UTF-8 sequences (no overlong forms, no
// surrogates, nothing above U+10FFFF). An empty range is legal.
ORVIX_EXPORT bool isLegalUTF8Sequence(const unsigned char* first, const unsigned char* last);
ORVIX_EXPORT bool isLegalUTF8Sequence(const char* first, const char* last);

} // namespace Utility

#pragma once

#include <cstddef>
#include <string>

namespace report {

// Wide text (UTF-32 code points, possibly holding UTF-16 surrogate pairs from UTF-16 sources) to UTF-8.
// A pair becomes one character; a lone surrogate or a value above U+10FFFF becomes U+FFFD.
std::string ToUtf8(const std::wstring& text);

// The same text as UTF-16 code units, with the same replacements.
std::u16string ToUtf16(const std::wstring& text);

// A path given to the writers: UTF-8, with '\' turned into '/'.
std::string PathFromWide(const std::wstring& path);

// The longest prefix of the UTF-8 text that is at most maxBytes long and ends on a character boundary.
std::size_t Utf8CutPoint(const std::string& utf8, std::size_t maxBytes);

// The longest prefix of the UTF-16 text that is at most maxUnits long and does not split a surrogate pair.
std::size_t Utf16CutPoint(const std::u16string& utf16, std::size_t maxUnits);

} // namespace report

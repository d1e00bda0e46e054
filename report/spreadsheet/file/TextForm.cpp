/*
 * Converts wide text to UTF-8 and UTF-16 and finds where encoded text can be cut without splitting
 * a character. Both conversions share one decoding loop, so they join surrogate pairs and replace
 * invalid values alike.
 */
#include "report/spreadsheet/file/TextForm.h"

#include "base/bytes/Utf8.h"

namespace report {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Calls put(code point) for every character of the wide text.
template <typename Put> void ForEachCodePoint(const std::wstring& text, Put put)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF) {
            char32_t next = i + 1 < text.size() ? static_cast<char32_t>(text[i + 1]) : 0;
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
                // step of the index skips the low half.
                put(0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
                ++i;
            } else {
                // The following unit is not consumed; the next round decodes it by itself.
                put(kReplacement);
            }
        } else if ((c >= 0xDC00 && c <= 0xDFFF) || c > 0x10FFFF) {
            put(kReplacement);
        } else {
            put(c);
        }
    }
}

} // namespace

std::string ToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&out](char32_t c) { bytes::AppendUtf8(out, c); });
    return out;
}

std::u16string ToUtf16(const std::wstring& text)
{
    std::u16string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&out](char32_t c) {
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // The reverse of the joining above: 0x1F600 less 0x10000 is 0xF600, whose upper bits
            // give D83D and lower ten bits DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    });
    return out;
}

std::string PathFromWide(const std::wstring& path)
{
    std::string out = ToUtf8(path);
    // Replacing single bytes cannot damage other characters, as every byte of a multi-byte UTF-8
    // character is 0x80 or higher.
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::size_t Utf8CutPoint(const std::string& utf8, std::size_t maxBytes)
{
    if (utf8.size() <= maxBytes)
        return utf8.size();
    // The byte at the cut is the first one left out. For the bytes 61 C3 A9 and a limit of 2, A9
    // is a continuation byte, so the cut moves to 1 and drops the whole character.
    std::size_t cut = maxBytes;
    // Step back over continuation bytes to the start of the character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

std::size_t Utf16CutPoint(const std::u16string& utf16, std::size_t maxUnits)
{
    if (utf16.size() <= maxUnits)
        return utf16.size();
    std::size_t cut = maxUnits;
    // Steps back only when the cut falls between a high and a low surrogate; a pair with a limit
    // of 1 gives 0.
    if (cut > 0 && utf16[cut] >= 0xDC00 && utf16[cut] <= 0xDFFF && utf16[cut - 1] >= 0xD800 &&
        utf16[cut - 1] <= 0xDBFF)
        --cut;
    return cut;
}

} // namespace report

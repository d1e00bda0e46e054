/*
 * Provides formatting, splitting, joining, trimming, case folding and character tests for 8-bit
 * and wide strings. The splitting, joining and trimming functions in Utility are thin exported
 * wrappers around templates that stay private to this file, so both character widths follow one
 * algorithm. StringSplitA stands apart: it appends to its output and keeps empty parts, where
 * splitStringA clears it and skips them. Apart from the stored language number, the functions keep
 * no state between calls.
 */
#include "base/StringFunctions.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwctype>

std::string StringFormatA(const char* format, ...)
{
    if (!format)
        return {};
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs its own copy, taken before that
    // call.
    va_copy(again, args);
    int needed = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    // A negative count reports a formatting error and gives "", just as an empty result does. The
    // extra character makes room for the terminator that vsnprintf writes and is cut off
    // afterwards.
    if (needed > 0) {
        out.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<size_t>(needed));
    }
    va_end(again);
    return out;
}

void StringSplitA(const std::string& text, std::vector<std::string>& pieces, const std::string& separators)
{
    std::string piece;
    // With "," as separator, "a,,b," gives "a", "" and "b": a separator closes a part even when it
    // is empty, and the end of the text closes it if something is in it.
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
}

namespace {
std::atomic<int> g_outLanguage{0};
}

void SetOutLanguageType(int language)
{
    g_outLanguage = language;
}

std::wstring GetLanguageString(const wchar_t* text, int)
{
    return text ? std::wstring(text) : std::wstring();
}

namespace Utility {

double LeadingNumber(std::string_view text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a leading '-' but no '+', so the plus is skipped by hand.
    if (first != last && *first == '+')
        ++first;
    double value = 0.0;
    // A number outside the range of double, such as "1e999", is reported as an error too and gives
    // 0.
    if (std::from_chars(first, last, value).ec != std::errc())
        return 0.0;
    return value;
}

namespace {

template <class S> bool splitRuns(const S& text, const S& separators, std::vector<S>& pieces)
{
    // The output is cleared before text is read, so neither text nor separators may refer to an
    // element of pieces.
    pieces.clear();
    size_t pos = 0;
    // For "a,,b" the first run is 0 to 1; the next search starts at 1, skips both commas and finds
    // 3. No separator follows, so the rest of the text is the last piece.
    while ((pos = text.find_first_not_of(separators, pos)) != S::npos) {
        size_t end = text.find_first_of(separators, pos);
        pieces.push_back(text.substr(pos, end == S::npos ? S::npos : end - pos));
        if (end == S::npos)
            break;
        pos = end;
    }
    return true;
}

template <class S> S join(const std::vector<S>& pieces, const S& separator)
{
    S out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // The separator goes before each piece except the first, so empty pieces stay visible:
        // "a", "" and "b" joined with "," give "a,,b".
        if (i)
            out += separator;
        out += pieces[i];
    }
    return out;
}

template <class S> S trimEnds(const S& text, const S& set, bool left, bool right)
{
    // first is the index of the first character kept. last is the last one kept when the right end
    // is trimmed, otherwise the text size, which is why end adds 1 in one case. For "  ab "
    // trimmed at both ends, first is 2, last is 3 and end is 4.
    size_t first = left ? text.find_first_not_of(set) : 0;
    size_t last = right ? text.find_last_not_of(set) : text.size();
    // A text of nothing but blanks finds no character to keep; without this return, npos would go
    // into the arithmetic below.
    if (first == S::npos || last == S::npos || text.empty())
        return S();
    size_t end = right ? last + 1 : text.size();
    return text.substr(first, end - first);
}

const std::string kBlanksA = " \t\r\n";
const std::wstring kBlanksW = L" \t\r\n";

template <class C> bool isDigitChar(C c)
{
    return c >= '0' && c <= '9';
}

// A null pointer is replaced by "" because std::string cannot be built from null. toupper is
// defined for unsigned char values and EOF, so a negative char must be cast first.
std::string upperBytes(const char* text)
{
    std::string out(text ? text : "");
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

bool splitStringA(const std::string& text, const std::string& separators, std::vector<std::string>& pieces)
{
    return splitRuns(text, separators, pieces);
}

bool splitStringW(const std::wstring& text, const std::wstring& separators, std::vector<std::wstring>& pieces)
{
    return splitRuns(text, separators, pieces);
}

std::string joinStringA(const std::vector<std::string>& pieces, const std::string& separator)
{
    return join(pieces, separator);
}

std::wstring joinStringW(const std::vector<std::wstring>& pieces, const std::wstring& separator)
{
    return join(pieces, separator);
}

std::string trimA(const std::string& text)
{
    return trimEnds(text, kBlanksA, true, true);
}
std::wstring trimW(const std::wstring& text)
{
    return trimEnds(text, kBlanksW, true, true);
}
std::string trimLeftA(const std::string& text)
{
    return trimEnds(text, kBlanksA, true, false);
}
std::wstring trimLeftW(const std::wstring& text)
{
    return trimEnds(text, kBlanksW, true, false);
}
std::string trimRightA(const std::string& text)
{
    return trimEnds(text, kBlanksA, false, true);
}
std::wstring trimRightW(const std::wstring& text)
{
    return trimEnds(text, kBlanksW, false, true);
}

std::string toLowerA(const std::string& text)
{
    std::string out(text);
    // Bytes from 0x80 up are kept away from tolower, whose answer for them would depend on the
    // locale.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x80)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string toUpperA(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x80)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::wstring toLowerW(const std::wstring& text)
{
    std::wstring out(text);
    for (wchar_t& c : out)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return out;
}

bool isAlphaA(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAlphaW(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}
bool isDigitA(char c)
{
    return isDigitChar(c);
}
bool isDigitW(wchar_t c)
{
    return isDigitChar(c);
}

bool isDigitA(const std::string& text)
{
    // The sign is accepted at index 0 alone: "-12" passes, "1-2" does not. A caller that converts
    // the text must handle "" and "-" itself.
    for (size_t i = 0; i < text.size(); ++i)
        if (!isDigitChar(text[i]) && !(i == 0 && text[i] == '-'))
            return false;
    return true;
}

bool isDigitW(const std::wstring& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (!isDigitChar(text[i]) && !(i == 0 && text[i] == L'-'))
            return false;
    return true;
}

bool isPDigitA(const std::string& text)
{
    for (char c : text)
        if (!isDigitChar(c))
            return false;
    return true;
}

bool isPDoubleDigitA(const std::string& text)
{
    // compare looks at no more than the first two characters, so "007" and "00.5" fail while "0",
    // "0.5" and "01" pass.
    if (text.compare(0, 2, "00") == 0)
        return false;
    bool point = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            // Rejects ".5" at its first character and "1.2.3" at its second point.
            if (point || i == 0)
                return false;
            point = true;
        } else if (!isDigitChar(text[i])) {
            return false;
        }
    }
    return true;
}

std::string removeWhitespaceA(const std::string& text)
{
    std::string out;
    // isspace also drops vertical tab and form feed, which the trim functions keep.
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out.push_back(c);
    return out;
}

std::wstring removeWhitespaceW(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text)
        if (!std::iswspace(static_cast<wint_t>(c)))
            out.push_back(c);
    return out;
}

bool FindSubStrA(const char* haystack, const char* needle)
{
    // Both texts are copied and upper-cased before the search, so "volt" is found in "Voltage".
    return upperBytes(haystack).find(upperBytes(needle)) != std::string::npos;
}

bool FindSubStrAEqual(const char* a, const char* b)
{
    return upperBytes(a) == upperBytes(b);
}

} // namespace Utility

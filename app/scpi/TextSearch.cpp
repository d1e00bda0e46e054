#include "app/scpi/TextSearch.h"

#include "base/TextConvert.h"

#include <array>
#include <cstring>

int MultiByteToWideBuffer(const std::string& ansi, std::wstring& out)
{
    // An embedded NUL ends the text, as it ends a NUL-terminated source.
    const char* text = ansi.c_str();
    std::wstring converted = cwpMultiByte2WideChar(text, kCodePageAnsi);
    // The conversion replaces what it cannot read, so an empty result for a non-empty text means the
    // converter itself is unavailable.
    if (converted.empty() && text[0] != '\0')
        return 0;
    out = std::move(converted);
    return 1;
}

std::wstring MultiByteToWideString(const std::string& ansi)
{
    std::wstring out;
    MultiByteToWideBuffer(ansi, out);
    return out;
}

int FindBytes(unsigned patternLength, const unsigned char* data, unsigned dataLength, const char* pattern)
{
    if (!data || !pattern || patternLength == 0 || dataLength == 0 || dataLength < patternLength)
        return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(pattern);
    // Quick search (Sunday): the shift is decided by the byte just behind the window.
    std::array<uint64_t, 256> shift;
    shift.fill(uint64_t{patternLength} + 1);
    for (unsigned i = 0; i < patternLength; ++i)
        shift[p[i]] = patternLength - i;
    uint64_t s = 0;
    while (s <= uint64_t{dataLength} - patternLength) {
        if (std::memcmp(data + s, p, patternLength) == 0)
            return static_cast<int>(s);
        if (s + patternLength == dataLength)
            break;
        s += shift[data[s + patternLength]];
    }
    return -1;
}

/*
 * Converts between UTF-8 and the GBK text fields of a byte buffer, and formats a start time.
 */
#include "views/kit/harmonic/core/AnsiText.h"

#include "base/TextConvert.h"

#include <algorithm>
#include <ctime>

namespace overtonia {

void PutAnsiText(std::span<uint8_t> out, size_t at, size_t room, const std::string& utf8)
{
    // Testing at first keeps the subtraction from wrapping; a field that does not fit in out is
    // not written at all.
    if (room == 0 || at > out.size() || out.size() - at < room)
        return;
    std::string ansi;
    // Converting character by character keeps a two-byte character whole: with room 4, two of them
    // need 4 bytes but 3 are allowed, so only the first is written.
    for (wchar_t c : Utility::stringToWstring(utf8, Utility::lenientConversion)) {
        const wchar_t one[2] = {c, 0};
        const std::string piece = Unicode2MBCS(one);
        if (ansi.size() + piece.size() > room - 1)
            break;
        ansi += piece;
    }
    std::copy(ansi.begin(), ansi.end(), out.begin() + static_cast<ptrdiff_t>(at));
}

std::string GetAnsiText(std::span<const uint8_t> in, size_t at, size_t room)
{
    std::string ansi;
    // A field without a NUL ends at room or at the buffer's end.
    for (size_t i = 0; i < room && at + i < in.size() && in[at + i] != 0; ++i)
        ansi += static_cast<char>(in[at + i]);
    return Utility::wstringToString(MBCS2Unicode(ansi.c_str()), Utility::lenientConversion);
}

std::string StartTimeText(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    if (!localtime_r(&t, &local))
        return {};
    char text[64];
    // The C locale's %X, spelt out so that the text does not follow the process locale.
    if (std::strftime(text, sizeof text, "%Y - %m - %d %H:%M:%S", &local) == 0)
        return {};
    return text;
}

} // namespace overtonia

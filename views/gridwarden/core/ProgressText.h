#pragma once

// The moving dots of a grid-code test's progress text: count mod 7 dots (none to six, growing from frame
// to frame) after the text, with a blank after the third, so five dots read "... ..".

#include <string>

inline std::wstring ProgressText(const std::wstring& text, unsigned count)
{
    std::wstring out = text;
    const unsigned dots = count % 7;
    for (unsigned i = 0; i < dots; ++i) {
        out += L'.';
        if (i == 2)
            out += L' ';
    }
    return out;
}

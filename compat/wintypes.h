#pragma once

// Plain value types that the system's interfaces are written in and that Linux lacks. Header only; it rests
// on nothing of ours, so every layer may use it.

#include <cstdint>

// A colour as 0x00BBGGRR: red in the low byte, blue in the third; the high byte is not part of the colour.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b)
{
    return COLORREF((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr unsigned GetRValue(COLORREF c)
{
    return c & 0xFF;
}
constexpr unsigned GetGValue(COLORREF c)
{
    return (c >> 8) & 0xFF;
}
constexpr unsigned GetBValue(COLORREF c)
{
    return (c >> 16) & 0xFF;
}

// A rectangle in pixels: left and top lie inside it, right and bottom just outside.
struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

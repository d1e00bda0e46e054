#pragma once

#include "remote/core/PixelFormat.h"
#include "remote/core/Rect.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace remote {

// The local copy of the server's screen: width x height pixels in the local pixel format (which is also the
// format the server sends), top row first, rows padded to a multiple of 4 bytes. Pixel values are stored as
// received (little-endian, since the viewer always asks for little-endian pixels).
class Framebuffer {
public:
    // The largest framebuffer the viewer makes: a server that announces more is refused before allocation.
    static constexpr std::size_t kMaxBytes = 256u << 20;

    Framebuffer(int width, int height, const PixelFormat& format);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    int BytesPerPixel() const { return m_bpp; }
    const PixelFormat& Format() const { return m_format; }
    uint8_t* Data() { return m_pixels.data(); }
    const uint8_t* Data() const { return m_pixels.data(); }
    uint8_t* At(int x, int y) { return m_pixels.data() + std::size_t(y) * m_stride + std::size_t(x) * m_bpp; }
    const uint8_t* At(int x, int y) const
    {
        return m_pixels.data() + std::size_t(y) * m_stride + std::size_t(x) * m_bpp;
    }
    Rect Bounds() const { return Rect{0, 0, m_width, m_height}; }

    static std::size_t StrideFor(int width, int bpp)
    {
        return (std::size_t(width) * bpp + 3) & ~std::size_t(3);
    }

    // The pixel value at (x, y) as an integer (little-endian bytes).
    uint32_t PixelValue(int x, int y) const;
    // 0x00RRGGBB of the pixel at (x, y), each component scaled to 8 bits.
    uint32_t Rgb(int x, int y) const;
    // Converts the area to 0xFFRRGGBB words (outStride in words), for painting.
    void ToRgb32(const Rect& area, uint32_t* out, int outStride) const;

private:
    int m_width;
    int m_height;
    PixelFormat m_format;
    int m_bpp;
    int m_stride;
    std::vector<uint8_t> m_pixels;
};

namespace detail {
// The pixel's B bytes as one word of that size.
template <int B> using PixelWord = std::conditional_t<B == 4, uint32_t, uint16_t>;

// One pixel value stored B bytes at a time. The value is taken into a local word first: read through the
// caller's pointer, which may point into the framebuffer itself, every store could change it, so each pixel
// would be a load and a store; from a word that nothing else can reach, the rows become wide vector stores.
template <int B> inline void StoreRun(uint8_t* p, int w, PixelWord<B> value)
{
    for (int i = 0; i < w; ++i, p += B)
        std::memcpy(p, &value, B);
}
template <int B> inline void FillRows(uint8_t* first, std::size_t stride, int w, int h, const uint8_t* pixel)
{
    PixelWord<B> value;
    std::memcpy(&value, pixel, B);
    uint8_t* row = first;
    for (int r = 0; r < h; ++r, row += stride)
        StoreRun<B>(row, w, value);
}
// Rows of 4-byte pixels wide enough to pay for a library call. The C library's wide-character fill stores a
// 4-byte value with the widest vector stores the processor has (the build targets the baseline instruction
// set, so an inline loop gets 16-byte stores), and unlike copying a first row down it reads nothing. The
// framebuffer's rows of 4-byte pixels start on 4-byte boundaries, as a wchar_t pointer needs. Out of line,
// so that it does not weigh on the registers of the decoders' small-fill loops.
void FillWideRows(uint8_t* first, std::size_t stride, int w, int h, const uint8_t* pixel);
} // namespace detail

// The pixel operations of the decoders. None of them clips: the callers keep their rectangles inside the
// framebuffer (see the Clip helpers of the decoders). FillRect is inline: RRE and Hextile call it once per
// sub-rectangle, most of which are a few pixels.
inline void FillRect(Framebuffer& fb, int x, int y, int w, int h, const uint8_t* pixel)
{
    if (w <= 0 || h <= 0)
        return;
    uint8_t* first = fb.At(x, y);
    const std::size_t stride = std::size_t(fb.Stride());
    switch (fb.BytesPerPixel()) {
    case 4:
        // Wide blocks go to the library fill; a single row stays inline, and the small fills keep a loop
        // whose width the compiler does not narrow down (a narrowed one tests the width at every store).
        if (w >= 64 && h > 1) {
            detail::FillWideRows(first, stride, w, h, pixel);
        } else {
            detail::FillRows<4>(first, stride, w, h, pixel);
        }
        return;
    case 2:
        detail::FillRows<2>(first, stride, w, h, pixel);
        return;
    case 1:
        for (int row = 0; row < h; ++row)
            std::memset(first + std::size_t(row) * stride, pixel[0], std::size_t(w));
        return;
    default:
        return; // the framebuffer holds only 8, 16 or 32 bits per pixel
    }
}
void CopyIn(Framebuffer& fb, int x, int y, int w, int h, const uint8_t* source, std::size_t sourceStride);
void PutPixel(Framebuffer& fb, int x, int y, const uint8_t* pixel);
// One 24-bit colour converted to the local format; formats it cannot pack take the fallback value.
void PutRgbPixel(Framebuffer& fb, int x, int y, uint8_t red, uint8_t green, uint8_t blue, uint32_t fallback);
void SaveRect(const Framebuffer& fb, int x, int y, int w, int h, uint8_t* dest);
void RestoreRect(Framebuffer& fb, int x, int y, int w, int h, const uint8_t* source);

} // namespace remote

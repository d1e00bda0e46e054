/*
 * Holds the screen's pixels in the local format, writes what the decoders produce and converts
 * areas to 32-bit colour for painting. Reading builds up in layers: PixelValue fetches the raw
 * value, Rgb scales its components, and ToRgb32 does so for an area. ToRgb32 clips to the
 * framebuffer; the writing functions and SaveRect rely on the caller's coordinates.
 */
#include "remote/core/Framebuffer.h"

#include <cstring>
#include <cwchar>

namespace remote {

// The pixel buffer is sized from m_stride, so m_stride must stay declared before m_pixels. Five
// 16-bit pixels take 10 bytes and get a stride of 12. Every byte starts as 128.
Framebuffer::Framebuffer(int width, int height, const PixelFormat& format)
    : m_width(width), m_height(height), m_format(format), m_bpp(format.BytesPerPixel()),
      m_stride(static_cast<int>(StrideFor(width, format.BytesPerPixel()))),
      m_pixels(std::size_t(m_stride) * std::size_t(height), 128)
{
}

uint32_t Framebuffer::PixelValue(int x, int y) const
{
    const uint8_t* p = At(x, y);
    switch (m_bpp) {
    case 1:
        return p[0];
    case 2:
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    default:
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
}

namespace {
inline uint32_t Scale8(uint32_t v, uint32_t max)
{
    // Brings a component to 0 .. 255: 16 of 31 becomes 131. A maximum of 0 gives 0 instead of a
    // division by zero.
    return max == 0 ? 0 : (max == 255 ? v : v * 255 / max);
}
} // namespace

uint32_t Framebuffer::Rgb(int x, int y) const
{
    const uint32_t v = PixelValue(x, y);
    const PixelFormat& f = m_format;
    const uint32_t r = Scale8((v >> f.redShift) & f.redMax, f.redMax);
    const uint32_t g = Scale8((v >> f.greenShift) & f.greenMax, f.greenMax);
    const uint32_t b = Scale8((v >> f.blueShift) & f.blueMax, f.blueMax);
    return (r << 16) | (g << 8) | b;
}

void Framebuffer::ToRgb32(const Rect& area, uint32_t* out, int outStride) const
{
    const Rect a = area.Intersect(Bounds());
    const PixelFormat& f = m_format;
    // In this layout the stored bytes are already blue, green, red, so the words are put together
    // directly; other formats go through Rgb for each pixel.
    const bool native = m_bpp == 4 && f.redMax == 255 && f.greenMax == 255 && f.blueMax == 255 &&
                        f.redShift == 16 && f.greenShift == 8 && f.blueShift == 0;
    for (int y = a.top; y < a.bottom; ++y) {
        // The output starts at the clipped corner: if the area begins left of the framebuffer,
        // out[0] is the pixel of column 0.
        uint32_t* o = out + std::size_t(y - a.top) * outStride;
        if (native) {
            const uint8_t* p = At(a.left, y);
            for (int x = 0; x < a.Width(); ++x, p += 4)
                o[x] = 0xFF000000u | uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        } else {
            for (int x = a.left; x < a.right; ++x)
                o[x - a.left] = 0xFF000000u | Rgb(x, y);
        }
    }
}

void detail::FillWideRows(uint8_t* first, std::size_t stride, int w, int h, const uint8_t* pixel)
{
    // wmemset counts in wchar_t, so its count equals the number of pixels only while a wchar_t has
    // 4 bytes.
    static_assert(sizeof(wchar_t) == 4);
    uint32_t value;
    std::memcpy(&value, pixel, 4);
    for (int r = 0; r < h; ++r)
        std::wmemset(reinterpret_cast<wchar_t*>(first + std::size_t(r) * stride), wchar_t(value),
                     std::size_t(w));
}

// Copies row by row because the two strides may differ; the padding at the end of the
// framebuffer's rows is not written.
void CopyIn(Framebuffer& fb, int x, int y, int w, int h, const uint8_t* source, std::size_t sourceStride)
{
    if (w <= 0 || h <= 0)
        return;
    const std::size_t rowBytes = std::size_t(w) * fb.BytesPerPixel();
    for (int row = 0; row < h; ++row)
        std::memcpy(fb.At(x, y + row), source + std::size_t(row) * sourceStride, rowBytes);
}

void PutPixel(Framebuffer& fb, int x, int y, const uint8_t* pixel)
{
    std::memcpy(fb.At(x, y), pixel, std::size_t(fb.BytesPerPixel()));
}

void PutRgbPixel(Framebuffer& fb, int x, int y, uint8_t red, uint8_t green, uint8_t blue, uint32_t fallback)
{
    uint8_t* p = fb.At(x, y);
    const PixelFormat& f = fb.Format();
    switch (f.bitsPerPixel) {
    case 32:
        p[0] = blue;
        p[1] = green;
        p[2] = red;
        p[3] = 0;
        return;
    case 16: {
        uint16_t v;
        if (f.greenShift == 5)
            v = static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
        else
            v = static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 3) << 5) | ((blue >> 3) << 1));
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        return;
    }
    case 8:
        // The green shift tells the 8-bit layouts apart. Pure red becomes 4 with one bit per
        // colour, 48 with two bits, and 7 where red has the lowest three bits.
        switch (f.greenShift) {
        case 1:
            p[0] = uint8_t(((red >> 7) << 2) | ((green >> 7) << 1) | (blue >> 7));
            return;
        case 2:
            p[0] = uint8_t(((red >> 6) << 4) | ((green >> 6) << 2) | (blue >> 6));
            return;
        case 3:
            p[0] = uint8_t(((blue >> 6) << 6) | ((green >> 5) << 3) | (red >> 5));
            return;
        default:
            p[0] = uint8_t(fallback);
            return;
        }
    default:
        return;
    }
}

// Packs the rows without padding, so dest needs w * h * bytes per pixel. RestoreRect expects this
// packing and the same width and height.
void SaveRect(const Framebuffer& fb, int x, int y, int w, int h, uint8_t* dest)
{
    const std::size_t rowBytes = std::size_t(w) * fb.BytesPerPixel();
    for (int row = 0; row < h; ++row)
        std::memcpy(dest + row * rowBytes, fb.At(x, y + row), rowBytes);
}

void RestoreRect(Framebuffer& fb, int x, int y, int w, int h, const uint8_t* source)
{
    CopyIn(fb, x, y, w, h, source, std::size_t(w) * fb.BytesPerPixel());
}

} // namespace remote

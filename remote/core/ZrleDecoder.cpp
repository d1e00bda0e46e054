// ZRLE (RFC 6143, 7.7.6) and ZYWRLE, which is ZRLE whose raw tiles may carry wavelet coefficients.
//
// A rectangle's zlib data continues the session's one deflate stream. The decoder reads the rectangle's
// compressed bytes whole, inflates them tile by tile into one 64 x 64 tile buffer, and after the last tile
// inflates and drops whatever is left of the rectangle's input, so the next rectangle starts in step.
// Every palette index, run and packed row from the server is checked against the tile and its palette: a
// tile that would pass them is a stream error that ends the update.
#include "remote/core/ClientConnection.h"

#include "remote/core/Encodings.h"
#include "remote/core/Exception.h"
#include "remote/core/Log.h"
#include "remote/core/rdr/Exception.h"
#include "remote/core/rdr/MemInStream.h"
#include "remote/core/rdr/ZlibInStream.h"

#include <cstdio>
#include <cstring>

namespace remote {

namespace {

// Turns one compressed rectangle into framebuffer pixels. ReadZrleRect first takes the whole
// compressed block off the connection, then works from memory. For each tile, TileReader pulls
// palette, pixels and runs out of the inflating stream into the tile buffer, SynthesiseWavelet
// rewrites that buffer in place if the tile carried coefficients, and the part inside the
// framebuffer is copied out. The deflate stream, tile buffer and wavelet scratch buffers belong to
// the session, so rectangles must be decoded one at a time, in arrival order.
constexpr int kTile = 64;

// How a compressed pixel of the local format travels: its byte count and, for 3-byte pixels, the first
// byte of the stored pixel it fills.
struct CPixel {
    int bytes;
    int offset;
};

// Three bytes are enough when the channels leave an end byte of the 32-bit value unused. With
// maxima of 255 at shifts 16, 8 and 0, 255 << 16 is below 1 << 24, so the top byte is free:
// little-endian storage puts it last (offset 0), big-endian storage first (offset 1).
CPixel CPixelOf(const PixelFormat& f, int B)
{
    if (B != 4)
        return {B, 0};
    const auto fitsLow3 = [&](uint32_t max, uint8_t shift) {
        return shift < 24 && (uint64_t(max) << shift) < (1u << 24);
    };
    const bool low3 = fitsLow3(f.redMax, f.redShift) && fitsLow3(f.greenMax, f.greenShift) &&
                      fitsLow3(f.blueMax, f.blueShift);
    const bool high3 = f.redShift > 7 && f.greenShift > 7 && f.blueShift > 7;
    if ((low3 && !f.bigEndian) || (high3 && f.bigEndian))
        return {3, 0};
    if ((low3 && f.bigEndian) || (high3 && !f.bigEndian))
        return {3, 1};
    // Channels that reach both end bytes, such as 10-bit ones at shifts 20, 10 and 0, leave no
    // byte to drop.
    return {4, 0};
}

[[noreturn]] void TileError(const char* what)
{
    throw rdr::Exception(what);
}

struct TileReader {
    rdr::InStream& in;
    int B;
    CPixel cp;

    void Pixel(uint8_t* dest)
    {
        if (cp.bytes == B) {
            in.getBytes(dest, std::size_t(B));
            return;
        }
        // The byte that does not travel is zeroed, so a stored pixel never depends on what the
        // buffer held before.
        std::memset(dest, 0, std::size_t(B));
        in.getBytes(dest + cp.offset, 3);
    }
    // A length is 1 plus the sum of its bytes, and a byte of 255 means another follows: 255, 10
    // gives 1 + 255 + 10 = 266.
    unsigned RunLength()
    {
        unsigned run = 1;
        uint8_t b;
        do {
            b = in.getU8();
            run += b;
            // Checked inside the loop, so an endless row of 255s stops at 4096 pixels instead of
            // growing the sum.
            if (run > unsigned(kTile * kTile))
                TileError("ZRLE run passes the tile end");
        } while (b == 255);
        return run;
    }

    // One tile of tw x th pixels into out (tw pixels a row).
    void Decode(uint8_t* out, int tw, int th, uint8_t sub)
    {
        const std::size_t count = std::size_t(tw) * std::size_t(th);
        if (sub == 0) {
            for (std::size_t i = 0; i < count; ++i)
                Pixel(out + i * B);
            return;
        }
        // The top bit selects runs and the low seven bits give the palette size: 5 is a packed
        // tile of five colours, 128 is runs of literal pixels, 133 is runs over five colours.
        const bool rle = (sub & 128) != 0;
        const int paletteSize = sub & 127;
        uint8_t palette[128 * 4];
        for (int i = 0; i < paletteSize; ++i)
            Pixel(palette + i * B);
        // Tested before the run flag, so 129 also fills the tile with one colour and reads no run
        // lengths.
        if (paletteSize == 1) {
            for (std::size_t i = 0; i < count; ++i)
                std::memcpy(out + i * B, palette, std::size_t(B));
            return;
        }
        if (!rle) {
            if (paletteSize == 0)
                TileError("ZRLE tile with an empty palette");
            const int bits = paletteSize > 16 ? 8 : paletteSize > 4 ? 4 : paletteSize > 2 ? 2 : 1;
            uint8_t* p = out;
            for (int row = 0; row < th; ++row) {
                // Each row starts on a fresh byte, and leftover bits of the previous row are
                // dropped. At 2 bits, a row of 5 pixels takes two bytes; the byte 0x1B yields
                // indexes 0, 1, 2, 3, highest bits first.
                int shift = 8;
                uint8_t byte = 0;
                for (int col = 0; col < tw; ++col, p += B) {
                    if (shift == 0 || shift == 8) {
                        byte = in.getU8();
                        shift = 8;
                    }
                    shift -= bits;
                    const int index = (byte >> shift) & ((1 << bits) - 1);
                    if (index >= paletteSize)
                        TileError("ZRLE palette index outside the palette");
                    std::memcpy(p, palette + index * B, std::size_t(B));
                }
            }
            return;
        }
        std::size_t done = 0;
        while (done < count) {
            uint8_t pixel[4];
            const uint8_t* colour = pixel;
            unsigned run = 1;
            if (paletteSize == 0) {
                Pixel(pixel);
                run = RunLength();
            } else {
                const uint8_t index = in.getU8();
                if ((index & 127) >= paletteSize)
                    TileError("ZRLE palette index outside the palette");
                colour = palette + (index & 127) * B;
                // Without the top bit the index stands for a single pixel and no length follows.
                if (index & 128)
                    run = RunLength();
            }
            // RunLength only holds a run to a full 64 x 64 tile. This holds it to what remains of
            // the current one, which may be smaller, and so keeps the writes inside it.
            if (run > count - done)
                TileError("ZRLE run passes the tile end");
            for (unsigned i = 0; i < run; ++i, ++done)
                std::memcpy(out + done * B, colour, std::size_t(B));
        }
    }
};

// ---- ZYWRLE's wavelet synthesis ----

struct Coefficient {
    int8_t c[3]; // U, Y, V
};

// One piecewise-linear Haar pair, undone in signed 8-bit arithmetic.
inline void InverseHaar(int8_t& a, int8_t& b)
{
    const int A = a, Bv = b;
    // Opposite signs are added and equal signs subtracted, so the result always fits in 8 bits.
    // The pair (5, -3) becomes (2, 5), and (4, 10) becomes (10, -6).
    if ((A ^ Bv) & 0x80) {
        const int sum = A + Bv;
        a = int8_t(sum);
        b = ((sum ^ Bv) & 0x80) == 0 ? int8_t(-Bv) : int8_t(A);
    } else {
        const int diff = A - Bv;
        b = int8_t(diff);
        a = ((diff ^ A) & 0x80) == 0 ? int8_t(A) : int8_t(Bv);
    }
}

inline void InverseHaarPair(Coefficient& a, Coefficient& b)
{
    for (int i = 0; i < 3; ++i)
        InverseHaar(a.c[i], b.c[i]);
}

inline uint8_t Clamp(int v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

enum class Layout { Bgr32, Rgb555, Rgb565 };

Coefficient Load(const uint8_t* p, Layout layout)
{
    Coefficient k;
    if (layout == Layout::Bgr32) {
        k.c[0] = int8_t(p[0]);
        k.c[1] = int8_t(p[1]);
        k.c[2] = int8_t(p[2]);
        return k;
    }
    // The 16-bit value is read low byte first. Each field moves to the top of its byte so that its
    // highest bit becomes the sign: 0x1f << 3 is 0xF8, which is -8.
    const unsigned v = unsigned(p[0]) | (unsigned(p[1]) << 8);
    k.c[0] = int8_t((v & 0x1f) << 3);
    if (layout == Layout::Rgb555) {
        k.c[1] = int8_t(((v >> 5) & 0x1f) << 3);
        k.c[2] = int8_t(((v >> 10) & 0x1f) << 3);
    } else {
        k.c[1] = int8_t(((v >> 5) & 0x3f) << 2);
        k.c[2] = int8_t(((v >> 11) & 0x1f) << 3);
    }
    return k;
}

void Store(uint8_t* p, const Coefficient& k, Layout layout)
{
    const int u = k.c[0], y = k.c[1], v = k.c[2];
    // Green comes first because the other two are offsets from it. For u = 10, y = 0, v = -4,
    // green is 128 - (12 >> 2) = 125 and the others are 145 and 117. Extreme coefficients can
    // leave 0..255, hence the clamping.
    const int g = y + 128 - ((2 * u + 2 * v) >> 2);
    const uint8_t first = Clamp(g + 2 * u), green = Clamp(g), second = Clamp(g + 2 * v);
    if (layout == Layout::Bgr32) {
        p[0] = first;
        p[1] = green;
        p[2] = second;
        return;
    }
    unsigned value;
    if (layout == Layout::Rgb555)
        value = (unsigned(second >> 3) << 10) | (unsigned(green >> 3) << 5) | unsigned(first >> 3);
    else
        value = (unsigned(second >> 3) << 11) | (unsigned(green >> 2) << 5) | unsigned(first >> 3);
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

} // namespace

// The tile buffer holds the nested tile's values in the order the encoder sent its coefficients: spread
// them over their places in the transformed area, undo the transform level by level, and turn each
// coefficient back into a colour. The strips outside the transformed area travel as pixels.
void ClientConnection::SynthesiseWavelet(uint8_t* tile, int tw, int th, int level, int B, bool rgb555)
{
    // Rounds down to a multiple of 2^level: a width of 50 at level 2 transforms 48 columns and
    // leaves a strip of 2. A tile too small for one block stays as decoded.
    const int W = tw & ~((1 << level) - 1);
    const int H = th & ~((1 << level) - 1);
    if (W == 0 || H == 0)
        return;
    const Layout layout = B == 4 ? Layout::Bgr32 : rgb555 ? Layout::Rgb555 : Layout::Rgb565;
    const std::size_t bytes = std::size_t(tw) * std::size_t(th) * std::size_t(B);
    // The results overwrite the tile while the strips are still to be read, so the source must be
    // a copy.
    std::memcpy(m_zywrleCopy.data(), tile, bytes);
    const uint8_t* src = m_zywrleCopy.data();
    Coefficient* area = reinterpret_cast<Coefficient*>(m_zywrleArea.data());
    auto at = [&](int r, int c) -> Coefficient& { return area[std::size_t(r) * kTile + c]; };
    auto spread = [&](int r0, int c0, int step) {
        for (int r = r0; r < H; r += step)
            for (int c = c0; c < W; c += step, src += B)
                at(r, c) = Load(src, layout);
    };
    // Finest level first, three subbands each, then the coarse remainder. An 8 x 8 area at level 2
    // takes 48 + 12 + 4 = 64 values, so src ends exactly where the strips begin.
    for (int i = 0; i < level; ++i) {
        const int s = 2 << i, o = 1 << i;
        spread(o, o, s);
        spread(o, 0, s);
        spread(0, o, s);
    }
    spread(0, 0, 1 << level);
    // Coarsest spacing first, because each level's output is the next one's input. The Haar pair
    // is not linear, so the column and row passes cannot be swapped.
    for (int l = level - 1; l >= 0; --l) {
        const int d = 1 << l;
        for (int c = 0; c < W; c += d)
            for (int r = 0; r + d < H; r += 2 * d)
                InverseHaarPair(at(r, c), at(r + d, c));
        for (int r = 0; r < H; r += d)
            for (int c = 0; c + d < W; c += 2 * d)
                InverseHaarPair(at(r, c), at(r, c + d));
    }
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
            Store(tile + (std::size_t(r) * tw + c) * B, at(r, c), layout);
    auto restore = [&](int r0, int r1, int c0, int c1) {
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c, src += B)
                std::memcpy(tile + (std::size_t(r) * tw + c) * B, src, std::size_t(B));
    };
    // src runs on from the coefficients, so the order is fixed: right strip, bottom strip, corner.
    restore(0, H, W, tw);
    restore(H, th, 0, W);
    restore(H, th, W, tw);
}

void ClientConnection::ReadZrleRect(int x, int y, int w, int h, bool wavelet)
{
    const int B = m_bytesPerPixel;
    uint8_t len[4];
    ReadExact(len, 4);
    const uint32_t L = (uint32_t(len[0]) << 24) | (uint32_t(len[1]) << 16) | (uint32_t(len[2]) << 8) | len[3];
    if (L > kMaxWorkBuffer)
        throw ErrorException("ZRLE rectangle too large");
    if (m_zrleInput.size() < std::size_t(L) + 256)
        m_zrleInput.resize(std::size_t(L) + 256);
    // Read before the pixel size is checked, so the connection stays in step even when nothing is
    // drawn.
    ReadExact(m_zrleInput.data(), L);
    if (B != 1 && B != 2 && B != 4)
        return;
    int level = 0;
    if (wavelet && B != 1) {
        const int q = m_options.quality;
        // Quality 0 to 2 gives three levels, 3 to 5 two, and 6 to 9, unset or out of range one.
        level = !m_options.usequality || q < 0 || q > 9 ? 1 : q <= 2 ? 3 : q <= 5 ? 2 : 1;
    }
    m_zywrleLevel = level;
    const PixelFormat format = m_myFormat;
    const bool rgb555 = format.greenMax < 32;
    std::scoped_lock lock(m_bitmapLock);
    if (!m_zrleStream)
        m_zrleStream = std::make_unique<rdr::ZlibInStream>();
    rdr::MemInStream source(m_zrleInput.data(), L);
    rdr::ZlibInStream& zis = *m_zrleStream;
    zis.attach(&source, int(L));
    uint8_t* tile = m_zrleTile.data();
    try {
        TileReader reader{zis, B, CPixelOf(format, B)};
        for (int ty = y; ty < y + h; ty += kTile) {
            const int th = y + h - ty < kTile ? y + h - ty : kTile;
            for (int tx = x; tx < x + w; tx += kTile) {
                const int tw = x + w - tx < kTile ? x + w - tx : kTile;
                uint8_t sub = zis.getU8();
                bool coefficients = false;
                // With wavelets on, a 0 here announces coefficients, and a second byte says how
                // that nested tile is packed. Bit 0x80 marks the nested tile.
                if (sub == 0 && level > 0 && !(m_zywrleLevel & 0x80)) {
                    m_zywrleLevel |= 0x80;
                    coefficients = true;
                    sub = zis.getU8();
                }
                reader.Decode(tile, tw, th, sub);
                if (coefficients) {
                    m_zywrleLevel &= ~0x80;
                    SynthesiseWavelet(tile, tw, th, level, B, rgb555);
                }
                // Decoding has already happened by now, so a missing draw target or a tile outside
                // the framebuffer does not put the stream out of step.
                if (Framebuffer* fb = DrawTarget(B)) {
                    const Rect r = Rect::FromXYWH(tx, ty, tw, th).Intersect(fb->Bounds());
                    if (!r.IsEmpty()) {
                        const std::size_t stride = std::size_t(tw) * B;
                        CopyIn(*fb, r.left, r.top, r.Width(), r.Height(),
                               tile + std::size_t(r.top - ty) * stride + std::size_t(r.left - tx) * B,
                               stride);
                    }
                }
            }
        }
        // Whatever the tiles left of this rectangle's input is inflated and dropped.
        zis.discardRest();
        // source is a local, while the stream outlives this call, so it must be detached on both
        // ways out.
        zis.attach(nullptr, 0);
    } catch (const rdr::Exception& e) {
        // Decode may have thrown with the nested mark still set.
        m_zywrleLevel &= ~0x80;
        zis.reset();
        zis.attach(nullptr, 0);
        std::fprintf(stderr, "ZRLE decoder exception: %s\n", e.message());
        throw;
    }
}

} // namespace remote

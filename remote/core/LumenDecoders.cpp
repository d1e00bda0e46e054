// The LZO and JPEG rectangles (Lumen, Lumen2) and the two batch encodings (BatchZlib, BatchLumen), whose
// one compressed block carries many sub-rectangles in framebuffer coordinates.
//
// Decompressed sizes are bounded by the rectangle (or, for a batch, by its announced size), and every
// sub-rectangle's header and data are checked against what was decompressed before they are read.
#include "remote/core/ClientConnection.h"

#include "remote/core/Encodings.h"
#include "remote/core/Exception.h"
#include "remote/core/JpegDecode.h"
#include "remote/core/Log.h"

#include <cstring>
#include <lzo1x.h>
#include <zlib.h>

namespace remote {

namespace {

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
uint32_t Get32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// LZO1X with the safe decompressor: input that would write or read past its buffers is an error.
bool Unlzo(const uint8_t* in, std::size_t inLength, uint8_t* out, std::size_t capacity, std::size_t& produced)
{
    // Initialised on the first call and kept: a failed lzo_init makes every later call return
    // false with produced at 0.
    static const bool ready = lzo_init() == LZO_E_OK;
    produced = 0;
    if (!ready)
        return false;
    // Goes in as the room in out and comes back as the bytes written.
    lzo_uint length = capacity;
    const int rc = lzo1x_decompress_safe(in, lzo_uint(inLength), out, &length, nullptr);
    produced = length;
    // Output that fills the buffer before the input ends is what the rectangle can hold: kept.
    return rc == LZO_E_OK || rc == LZO_E_OUTPUT_OVERRUN || rc == LZO_E_INPUT_NOT_CONSUMED;
}

bool Inside(const Framebuffer* fb, int x, int y, int w, int h)
{
    // Touching the edge still counts as inside: x 10 with w 90 fits a width of 100. A null
    // framebuffer contains nothing.
    return fb && x + w <= fb->Width() && y + h <= fb->Height();
}

} // namespace

void ClientConnection::ReadLumenRect(int x, int y, int w, int h)
{
    const int B = m_bytesPerPixel;
    std::scoped_lock lock(m_bitmapLock);
    uint8_t len[4];
    ReadExact(len, 4);
    const uint32_t L = Get32(len);
    CheckBufferSize(L);
    std::scoped_lock bufLock(m_netbufLock);
    // The whole payload is taken off the stream before it is judged, so the early returns below
    // leave the stream at the start of what follows.
    ReadExact(m_netbuf.data(), L);
    // Multiplied in 64 bits: 65535 x 65535 x 4 is 17179344900, which 32 bits cannot hold.
    const uint64_t size = uint64_t(w) * uint64_t(h) * uint64_t(B);
    if (size > kMaxWorkBuffer)
        throw ErrorException("Lumen rectangle too large");
    CheckZlibBufferSize(std::size_t(size));
    std::scoped_lock outLock(m_zlibbufLock);
    std::size_t produced = 0;
    // Unlzo also accepts a stream cut off by a full buffer, but output shorter than the rectangle
    // is refused whole, because CopyIn would otherwise read stale bytes left from earlier work.
    if (!Unlzo(m_netbuf.data(), L, m_zlibbuf.data(), std::size_t(size), produced) || produced < size) {
        Log(0, "lzo decompress error\n");
        return;
    }
    Framebuffer* fb = DrawTarget(B);
    // The decompressed rows are packed without padding, hence a source stride of w x B.
    if (Inside(fb, x, y, w, h))
        CopyIn(*fb, x, y, w, h, m_zlibbuf.data(), std::size_t(w) * B);
}

void ClientConnection::ReadLumen2Rect(int x, int y, int w, int h)
{
    const int B = m_bytesPerPixel;
    std::scoped_lock lock(m_bitmapLock);
    uint8_t len[4];
    ReadExact(len, 4);
    const uint32_t L = Get32(len);
    CheckBufferSize(L);
    std::scoped_lock bufLock(m_netbufLock);
    ReadExact(m_netbuf.data(), L);
    Framebuffer* fb = DrawTarget(B);
    // A rectangle that does not lie inside the framebuffer is not drawn (nor decoded).
    if (!Inside(fb, x, y, w, h) || w == 0 || h == 0)
        return;
    const PixelFormat& f = m_myFormat;
    JpegLayout layout = JpegLayout::Rgb;
    if (B == 4) {
        // JpegLayoutFor wants little-endian shifts. In a big-endian format a shift of 16 becomes 8
        // and a shift of 0 becomes 24.
        const auto s = [&](int shift) { return f.bigEndian ? 24 - shift : shift; };
        layout = JpegLayoutFor(s(f.redShift), s(f.greenShift), s(f.blueShift));
    }
    if (layout != JpegLayout::Rgb) {
        // Each decoded line is copied as a rectangle one row high, so data that ends early still
        // leaves its upper lines drawn.
        DecodeJpeg(m_netbuf.data(), L, w, h, layout, [&](int row, const uint8_t* line) {
            CopyIn(*fb, x, y + row, w, 1, line, std::size_t(w) * 4);
        });
        return;
    }
    // Taken for pixels that are not 4 bytes wide and for 32-bit formats with no matching layout:
    // every pixel is converted on its own from its three bytes.
    DecodeJpeg(m_netbuf.data(), L, w, h, JpegLayout::Rgb, [&](int row, const uint8_t* line) {
        for (int i = 0; i < w; ++i)
            PutRgbPixel(*fb, x + i, y + row, line[3 * i], line[3 * i + 1], line[3 * i + 2], 0);
    });
}

// Here x is the number of sub-rectangles, not a position. With w 2 and y 100 the announced size is
// 2 x 65535 + 100 = 131170 bytes. The LZO variant stops at a sub-rectangle that leaves the
// framebuffer, while the zlib variant clips it and goes on.
void ClientConnection::ReadBatchRect(int x, int y, int w, bool lumen, std::vector<Rect>& region)
{
    const int B = m_bytesPerPixel;
    const uint32_t n = uint32_t(x);
    // The header's fields are reused: w x 65535 + y is the decompressed size.
    const uint64_t S = uint64_t(w) * 65535u + uint64_t(y);
    // Deferred because just the LZO variant holds the bitmap lock for the whole batch; the zlib
    // variant takes it for each sub-rectangle it draws.
    std::unique_lock<std::recursive_mutex> lock(m_bitmapLock, std::defer_lock);
    if (lumen)
        lock.lock();
    uint8_t len[4];
    ReadExact(len, 4);
    const uint32_t L = Get32(len);
    CheckBufferSize(L);
    std::scoped_lock bufLock(m_netbufLock);
    ReadExact(m_netbuf.data(), L);
    if (S + 500 > kMaxWorkBuffer)
        throw ErrorException("batch rectangle too large");
    // The buffer has room for S + 500 bytes, but both decompressors are given S as their limit.
    CheckZlibBufferSize(std::size_t(S + 500));
    std::scoped_lock outLock(m_zlibbufLock);
    std::size_t produced = 0;
    if (lumen) {
        // Success may still mean fewer than S bytes, so the loop below measures against produced
        // and not against S.
        if (!Unlzo(m_netbuf.data(), L, m_zlibbuf.data(), std::size_t(S), produced))
            return;
    } else {
        uLongf out = uLongf(S);
        if (uncompress(m_zlibbuf.data(), &out, m_netbuf.data(), L) != Z_OK)
            return; // silently: nothing of the batch is drawn
        produced = out;
    }
    if (B != 1 && B != 2 && B != 4) {
        Log(0, "Invalid number of bits per pixel: %d\n", B * 8);
        return;
    }
    const uint8_t* data = m_zlibbuf.data();
    std::size_t pos = 0;
    const bool directx = m_options.directx;
    for (uint32_t i = 0; i < n; ++i) {
        // The subtraction is unsigned and must not wrap. It cannot, because pos moves forward only
        // over bytes already checked against produced.
        if (produced - pos < 12)
            return; // the announced list is longer than the data: the rest is not there
        const uint8_t* head = data + pos;
        // A header is 12 bytes, big-endian: x, y, width and height in two bytes each, then a
        // four-byte encoding.
        const int sx = Get16(head), sy = Get16(head + 2), sw = Get16(head + 4), sh = Get16(head + 6);
        const uint32_t sub = Get32(head + 8);
        pos += 12;
        const Rect area = Rect::FromXYWH(sx, sy, sw, sh);
        const std::size_t pixels = std::size_t(sw) * std::size_t(sh);
        if (lumen) {
            Framebuffer* fb = DrawTarget(B);
            if (!Inside(fb, sx, sy, sw, sh))
                return; // the rest of the batch is not drawn
            // Passes over the header alone, so the next header is expected right behind it.
            if (sub != enc::Raw)
                continue;
            if (produced - pos < pixels * B)
                return;
            CopyIn(*fb, sx, sy, sw, sh, data + pos, std::size_t(sw) * B);
            pos += pixels * B;
            if (!directx)
                region.push_back(ScaleToWindow(area));
            continue;
        }
        std::size_t need = 0;
        // One bit per pixel, rounded up to whole bytes and running on from row to row: 10 pixels
        // take 2 bytes.
        const std::size_t maskBytes = (pixels + 7) / 8;
        switch (sub) {
        case enc::Raw:
            need = pixels * B;
            break;
        case enc::MaskZlib:
            // The mask alone for now. The number of pixel values behind it depends on the set
            // bits, so need grows while the mask is walked.
            need = maskBytes;
            break;
        case enc::MaskMonoZlib:
            // Two pixel values follow the mask: the first for clear bits, the second for set bits.
            need = maskBytes + 2 * std::size_t(B);
            break;
        case enc::SolidRect:
            need = std::size_t(B);
            break;
        default:
            continue; // no data: only the header is passed
        }
        if (produced - pos < need)
            return;
        CacheSave(area);
        std::scoped_lock drawLock(m_bitmapLock);
        Framebuffer* fb = DrawTarget(B);
        const uint8_t* p = data + pos;
        // Without a framebuffer the clip is empty: nothing is drawn, but the data is still walked
        // so that pos reaches the next header.
        const Rect clip = fb ? area.Intersect(fb->Bounds()) : Rect{};
        auto put = [&](int col, int row, const uint8_t* pixel) {
            const int px = sx + col, py = sy + row;
            if (px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom)
                PutPixel(*fb, px, py, pixel);
        };
        if (sub == enc::Raw) {
            // The source pointer starts at the clip's first pixel while the stride stays a full sw
            // pixels, so columns cut off at the right are stepped over.
            if (fb && !clip.IsEmpty())
                CopyIn(*fb, clip.left, clip.top, clip.Width(), clip.Height(),
                       p + (std::size_t(clip.top - sy) * sw + std::size_t(clip.left - sx)) * B,
                       std::size_t(sw) * B);
        } else if (sub == enc::SolidRect) {
            if (fb && !clip.IsEmpty())
                FillRect(*fb, clip.left, clip.top, clip.Width(), clip.Height(), p);
        } else {
            const uint8_t* next = p + maskBytes;
            std::size_t k = 0;
            for (int row = 0; row < sh; ++row)
                for (int col = 0; col < sw; ++col, ++k) {
                    // Bits are used from the lowest up: pixel 10 is bit 2 of byte 1.
                    const bool set = (p[k / 8] >> (k % 8)) & 1;
                    if (sub == enc::MaskMonoZlib) {
                        if (fb)
                            put(col, row, set ? next + B : next);
                    } else if (set) {
                        // Checked for each set bit, since the test above covered the mask only.
                        // Pixels drawn before the data ran out stay.
                        if (produced - std::size_t(next - data) < std::size_t(B))
                            return;
                        if (fb)
                            put(col, row, next);
                        // Moves on even when nothing is drawn, and together with need, so that pos
                        // lands just behind the last pixel value.
                        next += B;
                        need += std::size_t(B);
                    }
                }
        }
        pos += need;
        if (!directx)
            region.push_back(ScaleToWindow(area));
    }
}

} // namespace remote

// The zlib rectangles: Zlib, the mask family (MaskZlib, MaskMonoZlib, MaskMultiZlib), SolidRect and ZlibHex.
//
// The server decides every length and count. Each is checked against what was actually inflated (or read)
// before a byte of it is used, each inflated size is bounded by what the rectangle or tile can hold, and
// every pixel is clipped to the framebuffer. A rectangle whose data does not inflate, or inflates short, is
// logged and not drawn; its bytes have been read, so the session stays in step.
#include "remote/core/ClientConnection.h"

#include "remote/core/Exception.h"
#include "remote/core/Log.h"

#include <cstring>
#include <zlib.h>

namespace remote {

namespace {

uint32_t Get32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void CopyInClipped(Framebuffer& fb, int x, int y, int w, int h, const uint8_t* src)
{
    const Rect r = Rect::FromXYWH(x, y, w, h).Intersect(fb.Bounds());
    if (r.IsEmpty())
        return;
    const int bpp = fb.BytesPerPixel();
    const std::size_t srcStride = std::size_t(w) * bpp;
    const uint8_t* first = src + std::size_t(r.top - y) * srcStride + std::size_t(r.left - x) * bpp;
    CopyIn(fb, r.left, r.top, r.Width(), r.Height(), first, srcStride);
}

void FillClipped(Framebuffer& fb, const Rect& clip, int x, int y, int w, int h, const uint8_t* pixel)
{
    const Rect r = Rect::FromXYWH(x, y, w, h).Intersect(clip).Intersect(fb.Bounds());
    if (!r.IsEmpty())
        FillRect(fb, r.left, r.top, r.Width(), r.Height(), pixel);
}

bool DepthSupported(int bytesPerPixel)
{
    if (bytesPerPixel == 1 || bytesPerPixel == 2 || bytesPerPixel == 4)
        return true;
    Log(0, "Invalid number of bits per pixel: %d\n", bytesPerPixel * 8);
    return false;
}

} // namespace

void ClientConnection::CheckZlibBufferSize(std::size_t size)
{
    if (size < m_zlibbuf.size())
        return;
    // The rectangle sizes these buffers come from, 65535 x 65535 pixels at most, are the server's word:
    // bounded like the work buffer before anything is allocated.
    if (size > kMaxWorkBuffer)
        throw ErrorException("decoder output too large");
    std::scoped_lock lock(m_zlibbufLock);
    m_zlibbuf.assign(size + 256, 0);
    Log(4, "zlibbufsize expanded to %d\n", int(size + 256));
}

bool ClientConnection::InflateInto(Inflater& stream, const uint8_t* in, std::size_t inLength,
                                   std::size_t window, std::size_t& produced)
{
    int initRc = 0;
    const int rc = stream.Inflate(in, inLength, m_zlibbuf.data(), window, produced, initRc);
    if (initRc != Z_OK) {
        Log(0, "zlib inflateInit error: %d\n", initRc);
        return false;
    }
    if (rc < 0) {
        Log(0, "zlib inflate error: %d\n", rc);
        return false;
    }
    return true;
}

void ClientConnection::ReadZlibRect(int x, int y, int w, int h, int mode)
{
    const int B = m_bytesPerPixel;
    uint8_t len[4];
    ReadExact(len, 4);
    const uint32_t L = Get32(len);
    CheckBufferSize(L);
    std::scoped_lock bufLock(m_netbufLock);
    ReadExact(m_netbuf.data(), L);
    const uint64_t pixels = uint64_t(w) * uint64_t(h);
    const uint64_t maskBytes = mode == 0 ? 0 : (pixels + 7) / 8;
    // The mask, and at most one listed pixel per pixel of the rectangle plus colour A: what the rectangle
    // can use. Anything the server packed beyond that stays in the stream.
    const uint64_t window = maskBytes + (pixels + (mode == 0 ? 0 : 2)) * uint64_t(B);
    if (window > kMaxWorkBuffer)
        throw ErrorException("Zlib rectangle too large");
    CheckZlibBufferSize(std::size_t(window));
    std::scoped_lock outLock(m_zlibbufLock);
    std::size_t produced = 0;
    if (!InflateInto(m_zlibInflate, m_netbuf.data(), L, std::size_t(window), produced))
        return;
    if (!DepthSupported(B))
        return;
    const uint8_t* out = m_zlibbuf.data();
    std::scoped_lock lock(m_bitmapLock);
    Framebuffer* fb = DrawTarget(B);
    if (mode == 0) {
        if (produced < pixels * uint64_t(B)) {
            Log(0, "zlib inflate error: %d\n", Z_BUF_ERROR);
            return;
        }
        if (fb)
            CopyInClipped(*fb, x, y, w, h, out);
        return;
    }
    if (produced < maskBytes) {
        Log(0, "zlib inflate error: %d\n", Z_BUF_ERROR);
        return;
    }
    const uint8_t* mask = out;
    const uint8_t* next = out + maskBytes;
    const uint8_t* end = out + produced;
    const uint8_t* colourA = nullptr;
    const uint8_t* colourB = nullptr;
    if (mode == 2 || mode == 3) {
        if (end - next < B * (mode == 3 ? 2 : 1)) {
            Log(0, "zlib inflate error: %d\n", Z_BUF_ERROR);
            return;
        }
        colourA = next;
        next += B;
        if (mode == 3) {
            colourB = next;
            next += B;
        }
    }
    if (!fb)
        return;
    const Rect inside = Rect::FromXYWH(x, y, w, h).Intersect(fb->Bounds());
    uint64_t k = 0;
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col, ++k) {
            const bool set = (mask[k / 8] >> (k % 8)) & 1;
            const uint8_t* pixel = nullptr;
            if (set) {
                if (mode == 3) {
                    pixel = colourB;
                } else {
                    if (end - next < B)
                        return; // the listed pixels ran out: the rest of the rectangle stays as it was
                    pixel = next;
                    next += B;
                }
            } else if (mode != 1) {
                pixel = colourA;
            }
            const int px = x + col, py = y + row;
            if (pixel && px >= inside.left && px < inside.right && py >= inside.top && py < inside.bottom)
                PutPixel(*fb, px, py, pixel);
        }
    }
}

void ClientConnection::ReadSolidRect(int x, int y, int w, int h)
{
    const int B = m_bytesPerPixel;
    uint8_t pixel[4] = {0};
    ReadExact(pixel, std::size_t(B));
    if (!DepthSupported(B))
        return;
    std::scoped_lock lock(m_bitmapLock);
    if (Framebuffer* fb = DrawTarget(B))
        FillClipped(*fb, fb->Bounds(), x, y, w, h, pixel);
}

// Hextile with two more kinds of tile, each inflated on a stream of its own: a raw tile's pixels, and a
// plain tile's body. The tile colours carry over from tile to tile and from one rectangle to the next.
void ClientConnection::ReadZlibHexRect(int x, int y, int w, int h)
{
    const int B = m_bytesPerPixel;
    if (B != 1 && B != 2 && B != 4)
        return;
    const std::size_t maxTile = 16 * 16 * std::size_t(B);
    // A tile body holds at most both colours, a count and 255 coloured sub-rectangles.
    const std::size_t maxBody = 2 * std::size_t(B) + 1 + 255 * (std::size_t(B) + 2);
    CheckBufferSize(65536 > maxBody ? 65536 : maxBody);
    CheckZlibBufferSize(maxBody > maxTile + 8 ? maxBody : maxTile + 8);
    std::scoped_lock bufLock(m_netbufLock);
    std::scoped_lock outLock(m_zlibbufLock);
    uint8_t* work = m_netbuf.data();
    uint8_t* bg = m_zlibHexBackground;
    uint8_t* fg = m_zlibHexForeground;
    for (int ty = y; ty < y + h; ty += 16) {
        const int th = y + h - ty < 16 ? y + h - ty : 16;
        std::scoped_lock lock(m_bitmapLock); // one row of tiles at a time
        for (int tx = x; tx < x + w; tx += 16) {
            const int tw = x + w - tx < 16 ? x + w - tx : 16;
            const std::size_t tileBytes = std::size_t(tw) * std::size_t(th) * std::size_t(B);
            const Rect tile = Rect::FromXYWH(tx, ty, tw, th);
            uint8_t flags;
            ReadExact(&flags, 1);
            if (flags & 1) {
                ReadExact(work, tileBytes);
                if (Framebuffer* fb = DrawTarget(B))
                    CopyInClipped(*fb, tx, ty, tw, th, work);
                continue;
            }
            const uint8_t* body = nullptr; // the tile body when it was inflated
            std::size_t bodyLength = 0;
            if (flags & (32 | 64)) {
                uint8_t l[2];
                ReadExact(l, 2);
                const std::size_t L = std::size_t((l[0] << 8) | l[1]);
                ReadExact(work, L);
                const bool raw = (flags & 32) != 0;
                std::size_t produced = 0;
                const std::size_t window = raw ? tileBytes : maxBody;
                if (!InflateInto(raw ? m_zlibHexRawInflate : m_zlibHexTileInflate, work, L, window, produced))
                    continue;
                if (raw) {
                    if (produced < tileBytes) {
                        Log(0, "zlib inflate error: %d\n", Z_BUF_ERROR);
                        continue;
                    }
                    if (Framebuffer* fb = DrawTarget(B))
                        CopyInClipped(*fb, tx, ty, tw, th, m_zlibbuf.data());
                    continue;
                }
                body = m_zlibbuf.data();
                bodyLength = produced;
            }
            // The body from the inflated data, or from the wire.
            std::size_t pos = 0;
            auto take = [&](uint8_t* dest, std::size_t n) {
                if (!body) {
                    ReadExact(dest, n);
                    return true;
                }
                if (bodyLength - pos < n)
                    return false;
                std::memcpy(dest, body + pos, n);
                pos += n;
                return true;
            };
            uint8_t newBg[4], newFg[4];
            if ((flags & 2) && !take(newBg, std::size_t(B)))
                continue;
            if (flags & 2)
                std::memcpy(bg, newBg, std::size_t(B));
            if (Framebuffer* fb = DrawTarget(B))
                FillClipped(*fb, tile, tx, ty, tw, th, bg);
            if ((flags & 4) && !take(newFg, std::size_t(B)))
                continue;
            if (flags & 4)
                std::memcpy(fg, newFg, std::size_t(B));
            if (!(flags & 8))
                continue;
            uint8_t n;
            if (!take(&n, 1))
                continue;
            const bool coloured = (flags & 16) != 0;
            const std::size_t each = coloured ? std::size_t(B) + 2 : 2;
            uint8_t* list = body ? m_netbuf.data() : work;
            if (!take(list, std::size_t(n) * each))
                continue;
            Framebuffer* fb = DrawTarget(B);
            if (!fb)
                continue;
            const uint8_t* p = list;
            for (unsigned i = 0; i < n; ++i, p += each) {
                const uint8_t* pixel = coloured ? p : fg;
                const uint8_t* q = coloured ? p + B : p;
                FillClipped(*fb, tile, tx + (q[0] >> 4), ty + (q[0] & 15), (q[1] >> 4) + 1, (q[1] & 15) + 1,
                            pixel);
            }
        }
    }
}

} // namespace remote

// FramebufferUpdate (RFC 6143, 7.6.1): rectangle dispatch, the uncompressed decoders (Raw, CopyRect, RRE,
// CoRRE, Hextile), the cursor pseudo-encodings and the cache rectangles.
//
// A hostile server decides every rectangle, sub-rectangle and tile. The decoders always read exactly the
// data the rectangle announces, but write only the part of it that lies inside the framebuffer (and, for
// sub-rectangles, inside their rectangle or tile): everything is clipped before a pixel is written.
#include "remote/core/ClientConnection.h"

#include "remote/core/Encodings.h"
#include "remote/core/Exception.h"
#include "remote/core/Log.h"
#include "remote/core/Texts.h"
#include "remote/core/rdr/Exception.h"
#include "remote/core/rdr/FdInStream.h"

#include <algorithm>
#include <cstring>
#include <poll.h>
#include <thread>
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

// Fills the part of (x, y, w, h) that lies inside both the clip rectangle and the framebuffer.
void FillClipped(Framebuffer& fb, const Rect& clip, int x, int y, int w, int h, const uint8_t* pixel)
{
    const Rect r = Rect::FromXYWH(x, y, w, h).Intersect(clip).Intersect(fb.Bounds());
    if (!r.IsEmpty())
        FillRect(fb, r.left, r.top, r.Width(), r.Height(), pixel);
}

// The sub-rectangles of one RRE, CoRRE or Hextile rectangle, all clipped to one area that already lies inside
// the framebuffer. Most sub-rectangles are a single pixel or a short run, so the clip is a few compares and a
// one-pixel fill a single store.
class SubrectFill {
public:
    SubrectFill(Framebuffer& fb, const Rect& area)
        : m_fb(fb), m_clip(area.Intersect(fb.Bounds())), m_base(fb.Data()),
          m_stride(std::size_t(fb.Stride())), m_fourBytes(fb.BytesPerPixel() == 4)
    {
    }
    void operator()(int x, int y, int w, int h, const uint8_t* pixel)
    {
        const int left = x > m_clip.left ? x : m_clip.left;
        const int top = y > m_clip.top ? y : m_clip.top;
        const int right = x + w < m_clip.right ? x + w : m_clip.right;
        const int bottom = y + h < m_clip.bottom ? y + h : m_clip.bottom;
        if (right <= left || bottom <= top)
            return;
        if (m_fourBytes && bottom - top == 1) {
            // One row, the usual sub-rectangle of text and traces; a single pixel, the usual one of noise,
            // is a single store.
            uint8_t* p = m_base + std::size_t(top) * m_stride + std::size_t(left) * 4;
            if (right - left == 1) {
                std::memcpy(p, pixel, 4);
                return;
            }
            uint32_t value;
            std::memcpy(&value, pixel, 4);
            detail::StoreRun<4>(p, right - left, value);
            return;
        }
        FillRect(m_fb, left, top, right - left, bottom - top, pixel);
    }

private:
    Framebuffer& m_fb;
    Rect m_clip;
    uint8_t* m_base;
    std::size_t m_stride;
    bool m_fourBytes;
};

// One slice of an RRE (16-bit geometry) or CoRRE (8-bit geometry) sub-rectangle list, drawn into a 32-bit
// framebuffer. The coordinates are relative to the rectangle, so the clip is kept relative to it too: a
// sub-rectangle is tested against the clip's offsets as it stands, without adding the rectangle's origin
// first. Most sub-rectangles of a busy area are single pixels, and those take two unsigned compares and one
// store; the rest go through the general clip.
template <bool Compact>
void DrawRreSlice32(Framebuffer& fb, const Rect& rect, const uint8_t* p, uint32_t count)
{
    constexpr std::size_t kEach = Compact ? 8 : 12;
    const Rect clip = rect.Intersect(fb.Bounds());
    if (clip.IsEmpty())
        return;
    // The clip relative to the rectangle's origin, and the address of its first pixel.
    const unsigned clipLeft = unsigned(clip.left - rect.left), clipTop = unsigned(clip.top - rect.top);
    const unsigned clipWidth = unsigned(clip.Width()), clipHeight = unsigned(clip.Height());
    const std::size_t stride = std::size_t(fb.Stride());
    uint8_t* const origin = fb.At(clip.left, clip.top);
    for (uint32_t i = 0; i < count; ++i, p += kEach) {
        const uint8_t* q = p + 4;
        unsigned sx, sy, sw, sh;
        if constexpr (Compact) {
            sx = q[0];
            sy = q[1];
            sw = q[2];
            sh = q[3];
        } else {
            sx = Get16(q);
            sy = Get16(q + 2);
            sw = Get16(q + 4);
            sh = Get16(q + 6);
        }
        // Offsets from the clip's corner; a sub-rectangle left of or above it wraps to a large value.
        const unsigned rx = sx - clipLeft, ry = sy - clipTop;
        if (sw == 1 && sh == 1) {
            if (rx < clipWidth && ry < clipHeight)
                std::memcpy(origin + ry * stride + std::size_t(rx) * 4, p, 4);
            continue;
        }
        // In the clip's own coordinates, where the clip is [0, width) x [0, height).
        const int left = std::max(int(sx) - int(clipLeft), 0);
        const int top = std::max(int(sy) - int(clipTop), 0);
        const int right = std::min(int(sx + sw) - int(clipLeft), int(clipWidth));
        const int bottom = std::min(int(sy + sh) - int(clipTop), int(clipHeight));
        if (right <= left || bottom <= top)
            continue;
        uint8_t* first = origin + std::size_t(top) * stride + std::size_t(left) * 4;
        if (bottom - top == 1) {
            uint32_t value;
            std::memcpy(&value, p, 4);
            detail::StoreRun<4>(first, right - left, value);
            continue;
        }
        FillRect(fb, clip.left + left, clip.top + top, right - left, bottom - top, p);
    }
}

// Copies the part of a packed w x h block at (x, y) that lies inside the framebuffer.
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

// How much of an RRE or CoRRE sub-rectangle list is read before it is drawn.
constexpr std::size_t kSubrectSliceBytes = 64 * 1024;

bool IsDrawingEncoding(uint32_t e)
{
    return e == enc::Raw || e == enc::CopyRect || e == enc::RRE || e == enc::CoRRE || e == enc::Hextile ||
           e == enc::Zlib || e == enc::Tight || e == enc::ZlibHex || e == enc::ZRLE || e == enc::ZYWRLE ||
           e == enc::MaskZlib || e == enc::MaskMonoZlib || e == enc::MaskMultiZlib || e == enc::SolidRect ||
           e == enc::Lumen || e == enc::Lumen2 || e == enc::BatchZlib || e == enc::BatchLumen ||
           e == enc::CacheRestore;
}

} // namespace

Framebuffer* ClientConnection::DrawTarget(int bytesPerPixel)
{
    Framebuffer* fb = m_framebuffer.get();
    return fb && fb->BytesPerPixel() == bytesPerPixel ? fb : nullptr;
}

void ClientConnection::ReadUpdateRect()
{
    bool posted = false;
    if (m_options.PreemptiveUpdates && !m_pendingFormatChange) {
        m_hostIf.PostUpdateRequest(-1);
        posted = true;
    }
    m_inStream->beginRateSample();
    uint8_t header[3];
    ReadExact(header, 3);
    const unsigned count = Get16(header + 1);
    std::vector<Rect> region;
    bool ended = false;
    for (unsigned i = 0; i < count && !ended; ++i) {
        uint8_t h[12];
        ReadExact(h, 12);
        const int x = Get16(h), y = Get16(h + 2), w = Get16(h + 4), ht = Get16(h + 6);
        const uint32_t encoding = Get32(h + 8);
        switch (encoding) {
        case enc::LastRect:
            ended = true;
            continue;
        case enc::NewFBSize:
            ResizeFromPseudoRect(w, ht);
            ended = true;
            continue;
        case enc::XCursor:
        case enc::RichCursor:
            ReadCursorShape(x, y, w, ht, encoding);
            continue;
        case enc::PointerPos:
            ReadPointerPos(x, y);
            continue;
        case enc::CacheRestoreZip:
            RestoreListFromCache(x, region);
            continue;
        default:
            break;
        }
        if (!IsDrawingEncoding(encoding)) {
            Log(0, "Unknown encoding %u - not supported!\n", encoding);
            Resynchronise();
            ended = true;
            continue;
        }
        ReadPluginBlock(encoding);
        const Rect area = Rect::FromXYWH(x, y, w, ht);
        // The batches save and report each of their sub-rectangles themselves.
        const bool batch = encoding == enc::BatchZlib || encoding == enc::BatchLumen;
        if (m_options.EnableCache && encoding != enc::CopyRect && encoding != enc::CacheRestore &&
            encoding != enc::Lumen && encoding != enc::Lumen2 && !batch)
            CacheSave(area);
        switch (encoding) {
        case enc::Raw:
            ReadRawRect(x, y, w, ht);
            break;
        case enc::CopyRect:
            ReadCopyRect(x, y, w, ht);
            break;
        case enc::RRE:
            ReadRreFamilyRect(x, y, w, ht, false);
            break;
        case enc::CoRRE:
            ReadRreFamilyRect(x, y, w, ht, true);
            break;
        case enc::Hextile:
            ReadHextileRect(x, y, w, ht);
            break;
        case enc::Zlib:
            ReadZlibRect(x, y, w, ht, 0);
            break;
        case enc::MaskZlib:
            ReadZlibRect(x, y, w, ht, 1);
            break;
        case enc::MaskMultiZlib:
            ReadZlibRect(x, y, w, ht, 2);
            break;
        case enc::MaskMonoZlib:
            ReadZlibRect(x, y, w, ht, 3);
            break;
        case enc::SolidRect:
            ReadSolidRect(x, y, w, ht);
            break;
        case enc::Tight:
            ReadTightRect(x, y, w, ht);
            break;
        case enc::ZlibHex:
            ReadZlibHexRect(x, y, w, ht);
            break;
        case enc::ZRLE:
        case enc::ZYWRLE:
            ReadZrleRect(x, y, w, ht, encoding == enc::ZYWRLE);
            break;
        case enc::Lumen:
            ReadLumenRect(x, y, w, ht);
            break;
        case enc::Lumen2:
            ReadLumen2Rect(x, y, w, ht);
            break;
        case enc::BatchZlib:
        case enc::BatchLumen:
            ReadBatchRect(x, y, w, encoding == enc::BatchLumen, region);
            break;
        case enc::CacheRestore:
            RestoreFromCache(x, y, w, ht);
            break;
        default:
            break;
        }
        if (encoding < m_rectCounts.size())
            ++m_rectCounts[encoding];
        if (!batch)
            region.push_back(ScaleToWindow(area));
    }
    if (!region.empty())
        m_hostIf.InvalidateRects(std::move(region));
    RateStep();
    AutoChooseEncoding();
    if (!posted)
        m_hostIf.PostUpdateRequest(-1);
}

void ClientConnection::ReadPluginBlock(uint32_t encoding)
{
    if (!m_pluginActive || !m_plugin->Enabled() || m_serverStreams || m_preReadActive)
        return;
    switch (encoding) {
    case enc::Raw:
    case enc::RRE:
    case enc::CoRRE:
    case enc::Hextile:
        break;
    default:
        return;
    }
    uint8_t size[4];
    ReadExact(size, 4);
    const uint32_t s = Get32(size);
    // The size comes from the server: bounded like every work buffer before anything is allocated.
    CheckBufferSize(s);
    if (m_preRead.size() < std::size_t(s) + 256)
        m_preRead.resize(std::size_t(s) + 256);
    ReadExact(m_preRead.data(), s);
    m_preReadSize = s;
    m_preReadPos = 0;
    m_preReadActive = s > 0;
}

void ClientConnection::RateStep()
{
    m_inStream->endRateSample();
    m_lineSpeedKbps = m_inStream->rateKbps();
    const uint32_t a = m_averageKbps;
    const uint32_t s = m_lineSpeedKbps;
    if (a == 0)
        m_averageKbps = s;
    else if (s >= a / 2 && s <= a * 3 / 2)
        m_averageKbps = (a + s) / 2;
    else
        m_averageKbps = (s + 3 * a) / 4;
}

void ClientConnection::AutoChooseEncoding()
{
    if (m_averageKbps == 0 || !m_options.autoDetect)
        return;
    const uint32_t now = TickCount();
    if (now - m_autoLastSwitch <= m_autoHold)
        return;
    m_autoHold = 60000;
    const uint32_t a = m_averageKbps;
    struct Band {
        bool applies;
        int band, encoding;
        bool setsTime;
    };
    const Band bands[] = {
        {a > 1000, 1, 5, true},
        {a > 128 && a < 256, 2, 16, true},
        {a >= 20 && a < 128, 3, 7, true},
        {a > 5 && a < 19, 4, 7, false},
    };
    for (const Band& b : bands) {
        if (!b.applies)
            continue;
        if (b.band == m_autoBand)
            return;
        m_autoBand = b.band;
        if (b.setsTime)
            m_autoLastSwitch = now;
        m_options.preferred_encoding = b.encoding;
        m_options.EnableCache = false;
        m_pendingFormatChange = true;
        return;
    }
}

// After a rectangle of an encoding it cannot read, the viewer drops input until the server has been silent
// for a while, then goes on with the next message.
void ClientConnection::Resynchronise()
{
    int timeouts = 0;
    for (;;) {
        m_inStream->discardBuffered();
        pollfd p{m_sock, POLLIN, 0};
        const int r = ::poll(&p, 1, m_resync.selectMs);
        if (r < 0)
            break;
        if (r > 0) {
            uint8_t dropped;
            ReadExact(&dropped, 1);
            timeouts = 0;
            if (m_resync.afterByteMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(m_resync.afterByteMs));
            continue;
        }
        if (timeouts == m_resync.timeouts)
            break;
        if (m_resync.afterTimeoutMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_resync.afterTimeoutMs));
        ++timeouts;
    }
    Log(0, "Buffer cleared, sync should be back OK..Continue \n");
}

// ---- decoders ----

void ClientConnection::ReadRawRect(int x, int y, int w, int h)
{
    const int B = m_bytesPerPixel;
    const std::size_t size = std::size_t(w) * std::size_t(h) * std::size_t(B);
    if (size > kMaxWorkBuffer)
        throw ErrorException(text::Message(50217), 50217);
    if (size > 0 && ReadRawIntoFramebuffer(x, y, w, h))
        return;
    CheckBufferSize(size);
    std::scoped_lock bufLock(m_netbufLock);
    ReadExact(m_netbuf.data(), size);
    std::scoped_lock lock(m_bitmapLock);
    if (Framebuffer* fb = DrawTarget(B))
        CopyInClipped(*fb, x, y, w, h, m_netbuf.data());
}

// A rectangle that lies wholly inside the framebuffer is received straight into it, a band of rows at a
// time under the framebuffer lock so that the window paints between the bands: no copy through the work
// buffer, which for a whole screen doubled the memory traffic of the receive. A peer that breaks the
// rectangle off leaves what arrived of it drawn. False, with nothing read, for any other rectangle.
bool ClientConnection::ReadRawIntoFramebuffer(int x, int y, int w, int h)
{
    constexpr int kRowsPerBand = 16;
    const int B = m_bytesPerPixel;
    const std::size_t rowBytes = std::size_t(w) * std::size_t(B);
    const Rect rect = Rect::FromXYWH(x, y, w, h);
    auto target = [&]() -> Framebuffer* {
        Framebuffer* fb = DrawTarget(B);
        return fb && rect.Intersect(fb->Bounds()) == rect ? fb : nullptr;
    };
    std::unique_lock lock(m_bitmapLock);
    if (!target())
        return false;
    for (int row = 0; row < h; row += kRowsPerBand) {
        const int rows = std::min(kRowsPerBand, h - row);
        // Looked up again for every band: the framebuffer may have been recreated while the lock was free.
        Framebuffer* fb = target();
        if (!fb) {
            // The rest is read and dropped.
            lock.unlock();
            const std::size_t rest = std::size_t(h - row) * rowBytes;
            CheckBufferSize(std::min(rest, kSubrectSliceBytes));
            std::scoped_lock bufLock(m_netbufLock);
            for (std::size_t done = 0; done < rest;) {
                const std::size_t n = std::min(rest - done, kSubrectSliceBytes);
                ReadExact(m_netbuf.data(), n);
                done += n;
            }
            return true;
        }
        if (std::size_t(fb->Stride()) == rowBytes) {
            ReadExact(fb->At(x, y + row), std::size_t(rows) * rowBytes);
        } else {
            for (int r = 0; r < rows; ++r)
                ReadExact(fb->At(x, y + row + r), rowBytes);
        }
        lock.unlock();
        lock.lock();
    }
    return true;
}

void ClientConnection::ReadCopyRect(int x, int y, int w, int h)
{
    uint8_t src[4];
    ReadExact(src, 4);
    const int sx = Get16(src), sy = Get16(src + 2);
    if (w == 0 || h == 0 || x + w > m_fbWidth || y + h > m_fbHeight || sx + w > m_fbWidth ||
        sy + h > m_fbHeight)
        return; // empty, or outside the framebuffer: dropped without an error
    std::scoped_lock lock(m_bitmapLock);
    Framebuffer* fb = m_framebuffer.get();
    if (!fb || x + w > fb->Width() || y + h > fb->Height() || sx + w > fb->Width() || sy + h > fb->Height())
        return;
    const std::size_t rowBytes = std::size_t(w) * fb->BytesPerPixel();
    if (y < sy) {
        for (int row = 0; row < h; ++row)
            std::memmove(fb->At(x, y + row), fb->At(sx, sy + row), rowBytes);
    } else {
        for (int row = h - 1; row >= 0; --row)
            std::memmove(fb->At(x, y + row), fb->At(sx, sy + row), rowBytes);
    }
}

// RRE and CoRRE differ only in the width of a sub-rectangle's coordinates: 16 bits, or 8 bits relative to
// the rectangle.
void ClientConnection::ReadRreFamilyRect(int x, int y, int w, int h, bool compact)
{
    const int B = m_bytesPerPixel;
    const std::size_t geometry = compact ? 4 : 8;
    uint8_t head[8];
    ReadExact(head, 4 + std::size_t(B));
    const uint32_t n = Get32(head);
    const Rect rect = Rect::FromXYWH(x, y, w, h);
    std::scoped_lock lock(m_bitmapLock);
    if (Framebuffer* fb = DrawTarget(B))
        FillClipped(*fb, rect, x, y, w, h, head + 4);
    if (n == 0)
        return;
    const uint64_t size = uint64_t(n) * uint64_t(B + geometry);
    if (size > kMaxWorkBuffer)
        throw ErrorException(compact ? "CoRRE sub-rectangle list too large"
                                     : "RRE sub-rectangle list too large");
    const std::size_t each = std::size_t(B) + geometry;
    Framebuffer* target = DrawTarget(B);
    if (target && B == 4 && !(m_pluginActive && m_plugin->Enabled())) {
        // Drawn where the socket reader received it, as many at a time as it holds: no copy of the list,
        // and each piece is drawn while it is still in the cache.
        for (uint32_t left = n; left > 0;) {
            uint32_t got = 0;
            const uint8_t* p = ReadItemsInPlace(each, left, got);
            if (compact)
                DrawRreSlice32<true>(*target, rect, p, got);
            else
                DrawRreSlice32<false>(*target, rect, p, got);
            left -= got;
        }
        return;
    }
    // Otherwise the list is read and drawn a slice at a time: each slice is drawn while the server's next
    // bytes are still on their way, and the slice stays in the cache while it is drawn.
    const uint32_t perSlice = uint32_t(kSubrectSliceBytes / each);
    CheckBufferSize(std::size_t(std::min<uint64_t>(size, uint64_t(perSlice) * each)));
    std::scoped_lock bufLock(m_netbufLock);
    Framebuffer* fb = DrawTarget(B);
    if (!fb) {
        for (uint32_t done = 0; done < n; done += std::min(perSlice, n - done))
            ReadExact(m_netbuf.data(), std::size_t(std::min(perSlice, n - done)) * each);
        return;
    }
    SubrectFill fill(*fb, rect);
    for (uint32_t done = 0; done < n;) {
        const uint32_t count = std::min(perSlice, n - done);
        ReadExact(m_netbuf.data(), std::size_t(count) * each);
        done += count;
        const uint8_t* p = m_netbuf.data();
        if (B == 4) {
            if (compact)
                DrawRreSlice32<true>(*fb, rect, p, count);
            else
                DrawRreSlice32<false>(*fb, rect, p, count);
        } else if (compact) {
            for (uint32_t i = 0; i < count; ++i, p += each) {
                const uint8_t* q = p + B;
                fill(x + q[0], y + q[1], q[2], q[3], p);
            }
        } else {
            for (uint32_t i = 0; i < count; ++i, p += each) {
                const uint8_t* q = p + B;
                fill(x + Get16(q), y + Get16(q + 2), Get16(q + 4), Get16(q + 6), p);
            }
        }
    }
}

const uint8_t* ClientConnection::ReadField(std::size_t length, uint8_t* scratch)
{
    if (m_pluginActive && m_plugin->Enabled()) {
        ReadExact(scratch, length);
        return scratch;
    }
    if (!m_inStream)
        throw ErrorException(text::Message(50216), 50216);
    try {
        m_inStream->ensure(int(length));
    } catch (const rdr::Exception& e) {
        Log(0, "rdr::Exception (2): %s\n", e.message());
        throw ErrorException(text::Message(50216), 50216);
    }
    const uint8_t* p = m_inStream->getptr();
    m_inStream->setptr(p + length);
    return p;
}

void ClientConnection::ReadHextileRect(int x, int y, int w, int h)
{
    const int B = m_bytesPerPixel;
    if (B != 1 && B != 2 && B != 4)
        return;
    CheckBufferSize(std::size_t(2048) * std::size_t(B));
    uint8_t bg[4] = {0}, fg[4] = {0};
    std::scoped_lock bufLock(m_netbufLock);
    uint8_t* work = m_netbuf.data();
    // A tile's fields are many and small: each is read where the socket reader holds it (see ReadField),
    // which costs a pointer check where a copy out of the reader cost a call or two.
    auto colour = [B](uint8_t* to, const uint8_t* from) {
        if (B == 4)
            std::memcpy(to, from, 4);
        else if (B == 2)
            std::memcpy(to, from, 2);
        else
            to[0] = from[0];
    };
    for (int ty = y; ty < y + h; ty += 16) {
        const int th = y + h - ty < 16 ? y + h - ty : 16;
        std::scoped_lock lock(m_bitmapLock); // one row of tiles at a time
        for (int tx = x; tx < x + w; tx += 16) {
            const int tw = x + w - tx < 16 ? x + w - tx : 16;
            const Rect tile = Rect::FromXYWH(tx, ty, tw, th);
            const uint8_t mask = *ReadField(1, work);
            if (mask & 1) {
                const uint8_t* raw = ReadField(std::size_t(tw) * std::size_t(th) * std::size_t(B), work);
                if (Framebuffer* fb = DrawTarget(B))
                    CopyInClipped(*fb, tx, ty, tw, th, raw);
                continue;
            }
            if (mask & 2)
                colour(bg, ReadField(std::size_t(B), work));
            if (Framebuffer* fb = DrawTarget(B))
                FillClipped(*fb, tile, tx, ty, tw, th, bg);
            if (mask & 4)
                colour(fg, ReadField(std::size_t(B), work));
            if (!(mask & 8))
                continue;
            const uint8_t n = *ReadField(1, work);
            const bool coloured = (mask & 16) != 0;
            const std::size_t each = coloured ? std::size_t(B) + 2 : 2;
            if (n == 0)
                continue;
            const uint8_t* p = ReadField(std::size_t(n) * each, work);
            Framebuffer* fb = DrawTarget(B);
            if (!fb)
                continue;
            SubrectFill fill(*fb, tile);
            for (unsigned i = 0; i < n; ++i, p += each) {
                const uint8_t* pixel = coloured ? p : fg;
                const uint8_t* q = coloured ? p + B : p;
                fill(tx + (q[0] >> 4), ty + (q[0] & 15), (q[1] >> 4) + 1, (q[1] & 15) + 1, pixel);
            }
        }
    }
}

// ---- cursor shape and position ----

void ClientConnection::ReadCursorShape(int hotX, int hotY, int w, int h, uint32_t encoding)
{
    Log(6, "Receiving cursor shape update, cursor %dx%d\n", w, h);
    const int B = m_bytesPerPixel;
    const std::size_t rowBytes = (std::size_t(w) + 7) / 8;
    const std::size_t maskBytes = std::size_t(h) * rowBytes;
    {
        std::scoped_lock lock(m_cursorLock);
        m_cursor.cursorSet = false;
        m_cursor.cursorPixels.clear();
        m_cursor.cursorMask.clear();
    }
    if (std::size_t(w) * std::size_t(h) == 0) {
        m_hostIf.CursorChanged();
        return;
    }
    const std::size_t dataBytes =
        encoding == enc::XCursor ? 6 + maskBytes : std::size_t(w) * std::size_t(h) * std::size_t(B);
    CheckBufferSize(dataBytes + maskBytes);
    std::scoped_lock bufLock(m_netbufLock);
    ReadExact(m_netbuf.data(), dataBytes + maskBytes);
    // The decoded shape takes a colour word and a mask byte per pixel, up to 20 times what an XCursor
    // sends: one whose decoded form would pass the work-buffer limit is dropped like one outside.
    const std::size_t decodedBytes = std::size_t(w) * std::size_t(h) * (sizeof(uint32_t) + 1);
    if (m_options.noremotecursor || hotX > m_fbWidth || hotY > m_fbHeight || decodedBytes > kMaxWorkBuffer)
        return;
    const uint8_t* data = m_netbuf.data();
    const uint8_t* maskBits = data + dataBytes;
    CursorState c;
    c.cursorW = w;
    c.cursorH = h;
    c.hotX = hotX < w - 1 ? hotX : w - 1;
    c.hotY = hotY < h - 1 ? hotY : h - 1;
    c.cursorPixels.resize(std::size_t(w) * std::size_t(h));
    c.cursorMask.resize(std::size_t(w) * std::size_t(h));
    const PixelFormat f = m_myFormat;
    auto scale8 = [](uint32_t v, uint32_t max) { return max ? v * 255 / max : 0; };
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const std::size_t i = std::size_t(row) * w + col;
            const bool bit = (maskBits[std::size_t(row) * rowBytes + col / 8] >> (7 - col % 8)) & 1;
            c.cursorMask[i] = bit ? 1 : 0;
            uint32_t r, g, b;
            if (encoding == enc::XCursor) {
                const bool fore = (data[6 + std::size_t(row) * rowBytes + col / 8] >> (7 - col % 8)) & 1;
                const uint8_t* rgb = fore ? data : data + 3;
                r = rgb[0];
                g = rgb[1];
                b = rgb[2];
            } else {
                const uint8_t* p = data + i * std::size_t(B);
                const uint32_t v = B == 1 ? p[0]
                                   : B == 2
                                       ? uint32_t(p[0] | (p[1] << 8))
                                       : uint32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
                r = f.redShift < 32 ? scale8((v >> f.redShift) & f.redMax, f.redMax) : 0;
                g = f.greenShift < 32 ? scale8((v >> f.greenShift) & f.greenMax, f.greenMax) : 0;
                b = f.blueShift < 32 ? scale8((v >> f.blueShift) & f.blueMax, f.blueMax) : 0;
            }
            c.cursorPixels[i] = 0x02000000u | (b << 16) | (g << 8) | r;
        }
    }
    {
        std::scoped_lock lock(m_cursorLock);
        c.cursorX = m_cursor.cursorX;
        c.cursorY = m_cursor.cursorY;
        c.cursorSet = true;
        m_cursor = std::move(c);
    }
    m_hostIf.CursorChanged();
}

void ClientConnection::ReadPointerPos(int x, int y)
{
    const int scale = m_options.ServerScale > 0 ? m_options.ServerScale : 1;
    x /= scale;
    y /= scale;
    if (x > m_fbWidth - 1)
        x = m_fbWidth - 1;
    if (y > m_fbHeight - 1)
        y = m_fbHeight - 1;
    {
        std::scoped_lock lock(m_cursorLock);
        m_cursor.cursorX = x < 0 ? 0 : x;
        m_cursor.cursorY = y < 0 ? 0 : y;
    }
    m_hostIf.CursorChanged();
}

// ---- the cache framebuffer ----

void ClientConnection::CacheSave(const Rect& r)
{
    std::scoped_lock lock(m_bitmapLock);
    if (!m_cacheBuffer || !m_framebuffer || m_cacheBuffer->BytesPerPixel() != m_framebuffer->BytesPerPixel())
        return;
    const Rect c = r.Intersect(m_framebuffer->Bounds()).Intersect(m_cacheBuffer->Bounds());
    const std::size_t rowBytes = std::size_t(c.Width()) * m_framebuffer->BytesPerPixel();
    for (int row = c.top; row < c.bottom; ++row)
        std::memcpy(m_cacheBuffer->At(c.left, row), m_framebuffer->At(c.left, row), rowBytes);
}

void ClientConnection::CacheSwap(const Rect& r)
{
    std::scoped_lock lock(m_bitmapLock);
    if (!m_cacheBuffer || !m_framebuffer || m_cacheBuffer->BytesPerPixel() != m_framebuffer->BytesPerPixel())
        return;
    const Rect c = r.Intersect(m_framebuffer->Bounds()).Intersect(m_cacheBuffer->Bounds());
    const std::size_t rowBytes = std::size_t(c.Width()) * m_framebuffer->BytesPerPixel();
    std::vector<uint8_t> tmp(rowBytes);
    for (int row = c.top; row < c.bottom; ++row) {
        std::memcpy(tmp.data(), m_framebuffer->At(c.left, row), rowBytes);
        std::memcpy(m_framebuffer->At(c.left, row), m_cacheBuffer->At(c.left, row), rowBytes);
        std::memcpy(m_cacheBuffer->At(c.left, row), tmp.data(), rowBytes);
    }
}

void ClientConnection::ClearCache()
{
    std::scoped_lock lock(m_bitmapLock);
    // A framebuffer of width or height 0 has no pixel storage at all.
    if (m_cacheBuffer && m_cacheBuffer->Width() > 0 && m_cacheBuffer->Height() > 0)
        std::memset(m_cacheBuffer->Data(), 0, std::size_t(m_cacheBuffer->Stride()) * m_cacheBuffer->Height());
}

void ClientConnection::RestoreFromCache(int x, int y, int w, int h)
{
    uint8_t unused[2];
    ReadExact(unused, 2);
    CacheSwap(Rect::FromXYWH(x, y, w, h));
}

void ClientConnection::RestoreListFromCache(int count, std::vector<Rect>& region)
{
    uint8_t len[4];
    ReadExact(len, 4);
    const uint32_t compressed = Get32(len);
    CheckBufferSize(compressed);
    std::vector<uint8_t> in(compressed);
    ReadExact(in.data(), compressed);
    std::vector<uint8_t> out(std::size_t(count) * 8 + std::size_t(count) * 8 / 100 + 8);
    uLongf outLength = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &outLength, in.data(), compressed) != Z_OK)
        return; // a list that does not inflate is dropped silently
    const std::size_t records = outLength / 8 < std::size_t(count) ? outLength / 8 : std::size_t(count);
    for (std::size_t i = 0; i < records; ++i) {
        const uint8_t* p = out.data() + i * 8;
        const Rect r = Rect::FromXYWH(Get16(p), Get16(p + 2), Get16(p + 4), Get16(p + 6));
        CacheSwap(r);
        region.push_back(ScaleToWindow(r));
    }
}

} // namespace remote

// Tight (encoding 7): solid fills, JPEG images, and pixel data on four inflate streams with the copy,
// palette and gradient filters. Filtered rows are inflated into a bounded work buffer and drawn as soon as
// they are complete, so a large rectangle never needs its whole image in memory.
//
// The server decides every length, palette size and index: a palette index past the palette draws black,
// a row wider than the work buffer's share gets a buffer that holds it, and after an inflate error the
// rest of the rectangle's data is still read, so the session stays in step.
#include "remote/core/ClientConnection.h"

#include "remote/core/JpegDecode.h"
#include "remote/core/Log.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace remote {

namespace {

// Turns one received pixel into three 8-bit components, red first. ReadTightRect uses it for
// palette entries and for rows of the copy filter; the gradient filter needs unscaled components
// and unpacks its own.
struct RgbOf {
    PixelFormat f;
    int B;
    bool compact;

    void operator()(const uint8_t* p, uint8_t* rgb) const
    {
        if (compact) {
            std::memcpy(rgb, p, 3);
            return;
        }
        // Bytes are joined lowest first. The cast before the shift by 24 keeps a top byte of 128
        // or more out of the sign bit of an int.
        const uint32_t v = B == 1   ? p[0]
                           : B == 2 ? uint32_t(p[0] | (p[1] << 8))
                                    : uint32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
        // Scales a component so that its maximum becomes 255: with max 31, 31 gives 255 and 16
        // gives 131. A max of 0 gives 0 instead of a division by zero.
        const auto c = [&](int shift, uint32_t max) {
            return max ? uint8_t(((v >> shift) & max) * 255 / max) : uint8_t(0);
        };
        rgb[0] = c(f.redShift, f.redMax);
        rgb[1] = c(f.greenShift, f.greenMax);
        rgb[2] = c(f.blueShift, f.blueMax);
    }
};

} // namespace

// Reads a length of one to three bytes, low bits first. The first two carry 7 bits and a flag that
// another byte follows, the third a full 8, so the largest is 4194303. Bytes 0xAC 0x02 give 44 + 2
// * 128 = 300.
uint32_t ClientConnection::ReadCompactLen()
{
    uint8_t b;
    ReadExact(&b, 1);
    uint32_t len = b & 0x7F;
    if (b & 0x80) {
        ReadExact(&b, 1);
        len |= uint32_t(b & 0x7F) << 7;
        if (b & 0x80) {
            ReadExact(&b, 1);
            len |= uint32_t(b) << 14;
        }
    }
    return len;
}

// Reads the control byte, then takes one of three paths: a solid fill, a JPEG image, or filtered
// rows that come raw when tiny and deflated otherwise. Filtered rows pass through rowToRgb and
// then drawRow, which share the one-row buffer rgb.
void ClientConnection::ReadTightRect(int x, int y, int w, int h)
{
    const int B = m_bytesPerPixel;
    if (B != 1 && B != 2 && B != 4) {
        Log(0, "Invalid number of bits per pixel: %d\n", B * 8);
        return;
    }
    const PixelFormat f = m_myFormat;
    // With 8 bits for each component in a 4-byte pixel, the wire drops the unused byte and sends
    // red, green, blue.
    const bool compact = f.depth == 24 && f.redMax == 255 && f.greenMax == 255 && f.blueMax == 255 && B == 4;
    const int pixelBytes = compact ? 3 : B;
    const RgbOf toRgb{f, B, compact};
    uint8_t control;
    ReadExact(&control, 1);
    // The low four bits each restart one inflate stream. This comes before the type is looked at,
    // so a fill or a JPEG rectangle can restart streams too.
    for (int i = 0; i < 4; ++i)
        if (control & (1 << i))
            m_tightInflate[std::size_t(i)].Reset();
    const int type = control >> 4;
    if (type == 8) {
        uint8_t p[4] = {0};
        ReadExact(p, std::size_t(pixelBytes));
        // Locked only after the read, so that waiting for the server does not hold up other users
        // of the bitmap.
        std::scoped_lock lock(m_bitmapLock);
        Framebuffer* fb = DrawTarget(B);
        if (!fb)
            return;
        uint8_t pixel[4] = {0};
        // FillRect wants a pixel in the framebuffer's own layout, so the three components are
        // drawn into a one-pixel framebuffer and the result copied out.
        if (compact) {
            Framebuffer one(1, 1, fb->Format());
            PutRgbPixel(one, 0, 0, p[0], p[1], p[2], 0);
            std::memcpy(pixel, one.At(0, 0), 4);
        } else {
            std::memcpy(pixel, p, 4);
        }
        const Rect r = Rect::FromXYWH(x, y, w, h).Intersect(fb->Bounds());
        if (!r.IsEmpty())
            FillRect(*fb, r.left, r.top, r.Width(), r.Height(), pixel);
        return;
    }
    if (type == 9) {
        DecompressJpegRect(x, y, w, h);
        return;
    }
    if (type > 9) {
        Log(0, "Tight encoding: bad subencoding value received.\n");
        return;
    }
    // The filter and its parameters.
    int filter = 0;
    // Without this bit no filter byte is sent and the copy filter applies. Control 0x50 means type
    // 5: stream 1, with a filter byte following.
    if (control & 0x40) {
        uint8_t id;
        ReadExact(&id, 1);
        if (id > 2) {
            Log(0, "Tight encoding: unknown filter code received.\n");
            return;
        }
        filter = id;
    }
    int bits = pixelBytes * 8;
    int paletteSize = 0;
    std::array<uint8_t, 256 * 3> palette{};
    if (filter == 1) {
        uint8_t n;
        ReadExact(&n, 1);
        // The byte holds the size less one, so 255 means 256 entries, which just fit entries at 4
        // bytes each.
        paletteSize = n + 1;
        if (n == 0) {
            Log(0, "Tight encoding: error receiving palette.\n");
            return;
        }
        uint8_t entries[256 * 4];
        ReadExact(entries, std::size_t(paletteSize) * pixelBytes);
        for (int i = 0; i < paletteSize; ++i)
            toRgb(entries + i * pixelBytes, palette.data() + i * 3);
        // Two colours are packed as one bit per pixel, larger palettes as one byte.
        bits = paletteSize == 2 ? 1 : 8;
    }
    // Rows are padded to whole bytes: 10 pixels at 1 bit take (10 + 7) / 8 = 2.
    const std::size_t rowSize = (std::size_t(bits) * std::size_t(w) + 7) / 8;
    std::vector<uint8_t> rgb(std::size_t(w) * 3);
    // The gradient's previous row, in component units (three per pixel), zero above the first row.
    std::vector<uint16_t> above(filter == 2 ? std::size_t(w) * 3 : 0, 0);
    std::vector<uint16_t> current(above.size());
    const uint16_t maxima[3] = {uint16_t(compact ? 255 : f.redMax), uint16_t(compact ? 255 : f.greenMax),
                                uint16_t(compact ? 255 : f.blueMax)};
    const int shifts[3] = {f.redShift, f.greenShift, f.blueShift};
    // Converts one row into rgb. For the gradient filter it also depends on the row before, so
    // rows must be passed in order, each once.
    auto rowToRgb = [&](const uint8_t* src) {
        if (filter == 1) {
            for (int i = 0; i < w; ++i) {
                // The leftmost pixel is the highest bit: pixel 10 is bit 5 of src[1].
                const int index = paletteSize == 2 ? (src[i / 8] >> (7 - i % 8)) & 1 : src[i];
                std::memcpy(&rgb[std::size_t(i) * 3], &palette[std::size_t(index) * 3], 3);
            }
            return;
        }
        if (filter == 0) {
            for (int i = 0; i < w; ++i)
                toRgb(src + std::size_t(i) * pixelBytes, &rgb[std::size_t(i) * 3]);
            return;
        }
        for (int i = 0; i < w; ++i) {
            const uint8_t* p = src + std::size_t(i) * pixelBytes;
            uint32_t v = 0;
            if (!compact)
                v = B == 1   ? p[0]
                    : B == 2 ? uint32_t(p[0] | (p[1] << 8))
                             : uint32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
            for (int c = 0; c < 3; ++c) {
                const int M = maxima[c];
                const std::size_t k = std::size_t(i) * 3 + c;
                int prediction = above[k];
                if (i > 0) {
                    // Left plus above minus above-left, held within 0 to M. With 200, 100 and 30
                    // the sum 270 becomes 255, and a received 10 then wraps to 265 & 255 = 9. The
                    // first pixel has no left neighbour and uses the one above alone.
                    prediction = int(current[k - 3]) + int(above[k]) - int(above[k - 3]);
                    prediction = prediction < 0 ? 0 : prediction > M ? M : prediction;
                }
                const int received = compact ? p[c] : int((v >> shifts[c]) & uint32_t(M));
                const int value = compact ? (received + prediction) & 255 : (received + prediction) & M;
                current[k] = uint16_t(value);
                // Only rgb gets the scaled value; current keeps component units, which the next
                // predictions need.
                rgb[k] = compact ? uint8_t(value) : M ? uint8_t(value * 255 / M) : 0;
            }
        }
        // The finished row becomes the one above. The old one needs no clearing, as each component
        // is written before it is read.
        above.swap(current);
    };
    // Callers hold m_bitmapLock. The target is fetched for each row because the framebuffer can be
    // replaced whenever that lock is free between batches.
    auto drawRow = [&](int row) {
        Framebuffer* fb = DrawTarget(B);
        if (!fb || y + row >= fb->Height() || y + row < 0)
            return;
        const int right = std::min(x + w, fb->Width());
        for (int i = x; i < right; ++i)
            PutRgbPixel(*fb, i, y + row, rgb[std::size_t(i - x) * 3], rgb[std::size_t(i - x) * 3 + 1],
                        rgb[std::size_t(i - x) * 3 + 2], 0);
    };
    // Under 12 bytes the rows come raw, with no length, and no inflate stream advances: three
    // 3-byte pixels are raw, four are deflated. An empty rectangle ends here too, so rowSize is
    // never 0 in the division below.
    if (rowSize * std::size_t(h) < 12) {
        uint8_t data[12];
        ReadExact(data, rowSize * std::size_t(h));
        std::scoped_lock lock(m_bitmapLock);
        for (int row = 0; row < h; ++row) {
            rowToRgb(data + std::size_t(row) * rowSize);
            drawRow(row);
        }
        return;
    }
    uint32_t L = ReadCompactLen();
    if (L == 0) {
        Log(0, "Tight encoding: bad data received from server.\n");
        return;
    }
    // Taken by reference because the stream's state carries over from one rectangle to the next
    // until a control bit resets it.
    Inflater& stream = m_tightInflate[std::size_t((control >> 4) & 3)];
    // The work buffer's share of 409600 bytes, and never less than one row.
    std::size_t bufferSize = std::size_t(bits) * 409600 / std::size_t(bits + 32) & ~std::size_t(3);
    // At 24 bits the share is 175540 bytes. Holding at least one row keeps the window below from
    // being empty, since carried is always shorter than a row.
    bufferSize = std::max(bufferSize, rowSize);
    CheckBufferSize(bufferSize);
    // Held to the end because work points into m_netbuf. Here and in DecompressJpegRect this lock
    // is taken before m_bitmapLock; keep that order, or two threads could block each other.
    std::scoped_lock bufLock(m_netbufLock);
    uint8_t* work = m_netbuf.data();
    std::size_t carried = 0;
    int rowsDone = 0;
    uint8_t chunk[512];
    bool failed = false;
    while (L > 0) {
        const uint32_t n = std::min<uint32_t>(L, 512);
        ReadExact(chunk, n);
        L -= n;
        if (failed)
            continue; // the rest of the rectangle is read, so the session stays in step
        const uint8_t* in = chunk;
        std::size_t left = n;
        for (;;) {
            std::size_t produced = 0;
            int initRc = Z_OK;
            // Output goes behind the unfinished row kept at the start of work.
            const std::size_t window = bufferSize - carried;
            const int rc = stream.Inflate(in, left, work + carried, window, produced, initRc);
            // What this call took of the chunk: the stream's own count is not kept, so inflate consumes
            // the chunk whole or stops with its output window full.
            if (initRc != Z_OK) {
                Log(0, "zlib inflateInit() error: %d.\n", initRc);
                failed = true;
                break;
            }
            // No progress means that inflate needs more input, which is no error: the next chunk
            // continues.
            if (rc == Z_BUF_ERROR && produced == 0)
                break;
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                Log(0, "zlib inflate() error: %d.\n", rc);
                failed = true;
                break;
            }
            const std::size_t have = carried + produced;
            // With 300-byte rows, 100 bytes carried and 1000 produced make 3 rows and leave 200 to
            // carry.
            const std::size_t rows = have / rowSize;
            {
                std::scoped_lock lock(m_bitmapLock);
                for (std::size_t r = 0; r < rows; ++r, ++rowsDone) {
                    // Surplus rows are counted but not drawn, so the check at the end notices
                    // them.
                    if (rowsDone >= h)
                        continue;
                    rowToRgb(work + r * rowSize);
                    drawRow(rowsDone);
                }
            }
            carried = have - rows * rowSize;
            // When no row was complete, source and destination are the same, which memmove allows.
            std::memmove(work, work + rows * rowSize, carried);
            in = stream.LastInputEnd();
            left = stream.LastInputLeft();
            // A full window may leave output inside the stream: inflate again, even with the chunk used up.
            if (produced < window)
                break;
        }
    }
    // After an inflate error the count is bound to be off and the error is already logged.
    if (!failed && rowsDone != h)
        Log(0, "Tight encoding: wrong number of scan lines.\n");
}

// Reads the whole image into m_netbuf before decoding, so the stream stays in step even when the
// data is bad or there is nothing to draw on.
void ClientConnection::DecompressJpegRect(int x, int y, int w, int h)
{
    const uint32_t L = ReadCompactLen();
    if (L == 0) {
        Log(0, "Incorrect data received from the server.\n");
        return;
    }
    CheckBufferSize(L);
    std::scoped_lock bufLock(m_netbufLock);
    ReadExact(m_netbuf.data(), L);
    const int B = m_bytesPerPixel;
    std::scoped_lock lock(m_bitmapLock);
    Framebuffer* fb = DrawTarget(B);
    const int lines =
        DecodeJpeg(m_netbuf.data(), L, w, h, JpegLayout::Rgb, [&](int row, const uint8_t* line) {
            // Lines below the framebuffer are skipped, and the right edge is clipped, since the
            // server chooses the rectangle.
            if (!fb || y + row >= fb->Height())
                return;
            const int right = std::min(x + w, fb->Width());
            for (int i = x; i < right; ++i)
                PutRgbPixel(*fb, i, y + row, line[(i - x) * 3], line[(i - x) * 3 + 1], line[(i - x) * 3 + 2],
                            0);
        });
    if (lines == 0)
        Log(0, "Tight Encoding: Wrong JPEG data received.\n");
}

} // namespace remote

/*
 * Holds a pixel layout as plain fields and converts it to and from the 16 bytes used on the wire.
 * Read and Write mirror each other field by field, so a change to one offset has to be made in
 * both. The defaults describe 32-bit true colour with 8 bits per channel, red in bits 16 to 23,
 * green in 8 to 15 and blue in 0 to 7.
 */
#pragma once

#include <cstdint>

namespace remote {

// The 16-byte RFB pixel format (RFC 6143, 7.4) plus the viewer's grey flag (the first padding byte).
struct PixelFormat {
    uint8_t bitsPerPixel = 32;
    uint8_t depth = 24;
    bool bigEndian = false;
    bool trueColour = true;
    uint16_t redMax = 255;
    uint16_t greenMax = 255;
    uint16_t blueMax = 255;
    uint8_t redShift = 16;
    uint8_t greenShift = 8;
    uint8_t blueShift = 0;
    uint8_t grey = 0;

    // Rounds up to whole bytes: 8 bits give 1, 15 or 16 give 2, and 32 give 4.
    int BytesPerPixel() const { return (bitsPerPixel + 7) / 8; }
    // A format the local framebuffer can hold: 8, 16 or 32 bits per pixel, true colour.
    bool IsUsableLocally() const
    {
        return trueColour && (bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 32);
    }

    // Takes the fields as they come without checking them, so a caller that needs a format the
    // framebuffer can hold asks IsUsableLocally afterwards. The caller must supply at least 14
    // readable bytes.
    static PixelFormat Read(const uint8_t* p)
    {
        PixelFormat f;
        f.bitsPerPixel = p[0];
        f.depth = p[1];
        // Any non-zero byte counts as true; Write sends such a flag back as 1.
        f.bigEndian = p[2] != 0;
        f.trueColour = p[3] != 0;
        // The maxima are big-endian: bytes 00 FF give 255.
        f.redMax = static_cast<uint16_t>((p[4] << 8) | p[5]);
        f.greenMax = static_cast<uint16_t>((p[6] << 8) | p[7]);
        f.blueMax = static_cast<uint16_t>((p[8] << 8) | p[9]);
        f.redShift = p[10];
        f.greenShift = p[11];
        f.blueShift = p[12];
        f.grey = p[13];
        return f;
    }
    // Fills all 16 bytes, the last two with 0, so the target needs no clearing beforehand.
    void Write(uint8_t* p) const
    {
        p[0] = bitsPerPixel;
        p[1] = depth;
        p[2] = bigEndian ? 1 : 0;
        p[3] = trueColour ? 1 : 0;
        p[4] = uint8_t(redMax >> 8);
        p[5] = uint8_t(redMax);
        p[6] = uint8_t(greenMax >> 8);
        p[7] = uint8_t(greenMax);
        p[8] = uint8_t(blueMax >> 8);
        p[9] = uint8_t(blueMax);
        p[10] = redShift;
        p[11] = greenShift;
        p[12] = blueShift;
        p[13] = grey;
        p[14] = 0;
        p[15] = 0;
    }
};

} // namespace remote

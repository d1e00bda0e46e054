#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace remote {

// The layout JPEG lines are decoded into: 3-byte RGB, or one of the 4-byte layouts whose byte positions of
// red, green and blue match a 32-bit local pixel format.
enum class JpegLayout { Rgb, Rgbx, Bgrx, Xbgr, Xrgb };

// The 4-byte layout of a 32-bit little-endian pixel with these shifts (a big-endian format passes 24 minus
// each shift), or Rgb when none matches.
JpegLayout JpegLayoutFor(int redShift, int greenShift, int blueShift);

// Decodes a JPEG image held in memory, which must be exactly width x height pixels, handing each line to
// line (row index, bytes). Returns the lines decoded: 0 for data the library rejects or an image of another
// size, fewer than height when the data ends early (the lines handed over stay). Never ends the process.
int DecodeJpeg(const uint8_t* data, std::size_t length, int width, int height, JpegLayout layout,
               const std::function<void(int row, const uint8_t* line)>& line);

} // namespace remote

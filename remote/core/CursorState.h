#pragma once

#include <cstdint>
#include <vector>

namespace remote {

// The server's cursor shape (XCursor / RichCursor) and pointer position. The viewer draws it over the
// painted picture, never into the local framebuffer, so decoders need not save or restore pixels under it.
struct CursorState {
    bool cursorSet = false;
    int hotX = 0;
    int hotY = 0;
    int cursorW = 0;
    int cursorH = 0;
    int cursorX = 0;
    int cursorY = 0;
    std::vector<uint32_t> cursorPixels; // w x h colours, 0x02BBGGRR
    std::vector<uint8_t> cursorMask;    // w x h, 1 where opaque
};

} // namespace remote

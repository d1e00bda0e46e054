#pragma once

namespace remote {

// A scroll bar's state and the requests a user can make of it.
struct ScrollInfo {
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;
    int trackPosition = 0;
};
enum class ScrollRequest { LineUp, LineDown, PageUp, PageDown, ThumbTrack, Top, Bottom, Other };

// The position a scroll request leads to: downward moves stop at maximum - page + 1, upward ones at the
// minimum; -1 for a request that does not scroll.
int VerticalScrollTarget(const ScrollInfo& info, ScrollRequest request);

} // namespace remote

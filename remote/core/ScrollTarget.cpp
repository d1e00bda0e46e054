/*
 * Maps a scroll request and the bar's state to a new position by plain arithmetic, storing
 * nothing.
 */
#include "remote/core/ScrollTarget.h"

#include <algorithm>

namespace remote {

int VerticalScrollTarget(const ScrollInfo& s, ScrollRequest request)
{
    // The last position still shows a full page: with maximum 99 and page 20 it is 80, showing 80
    // to 99.
    const int last = s.maximum - s.page + 1;
    switch (request) {
    case ScrollRequest::LineUp:
        return std::max(s.position - 1, s.minimum);
    case ScrollRequest::LineDown:
        return std::min(s.position + 1, last);
    case ScrollRequest::PageUp:
        return std::max(s.position - s.page, s.minimum);
    case ScrollRequest::PageDown:
        return std::min(s.position + s.page, last);
    case ScrollRequest::ThumbTrack:
        // Passed on as given, without a clamp.
        return s.trackPosition;
    case ScrollRequest::Top:
        return s.minimum;
    case ScrollRequest::Bottom:
        return last;
    default:
        return -1;
    }
}

} // namespace remote

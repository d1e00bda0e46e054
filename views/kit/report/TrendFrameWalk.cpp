/*
 * Makes one pass over a row's frames, feeding each value first to its slot's extremes and then to
 * an optional draw callback, such as the one DrawInto builds to collect points per slot.
 */
#include "views/kit/report/TrendFrameWalk.h"

#include "views/kit/report/ExportItemConfig.h"

namespace tabulon {

bool WalkTrendFrames(const TrendFrameWalk& walk)
{
    TrendFrameValues frame;
    for (uint32_t k = 0; k < walk.frames; ++k) {
        if (walk.cancel && walk.cancel->load())
            return false;
        // Only the values are cleared; x and time keep the previous frame's until read sets them.
        frame.values.clear();
        if (!walk.read(k, frame))
            continue;
        for (const TrendSlotValue& v : frame.values) {
            // A gap is no extreme: Take leaves NaN out.
            walk.extremes(v.slot).Take(v.value, v.text, frame.time);
            if (walk.draw)
                walk.draw(v, frame.x, k);
        }
    }
    return true;
}

std::function<void(const TrendSlotValue&, double, uint32_t)> DrawInto(TrendRowPoints& points)
{
    // Holds points by reference, so the vector must outlive the returned function.
    return [&points](const TrendSlotValue& v, double x, uint32_t) {
        if (v.slot >= 0 && static_cast<size_t>(v.slot) < points.size())
            points[static_cast<size_t>(v.slot)].emplace_back(x, v.value);
    };
}

} // namespace tabulon

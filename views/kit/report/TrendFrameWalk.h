#pragma once

// The frame walk every trend export makes for each chosen row: one pass over the recording's frames, in
// which each value a frame gives for one of the row's slots (an element, a Σ group or a harmonic order)
// enters that slot's maximum and minimum with the frame's time and is then drawn. What a frame holds for a
// row, and where the frame stands on the trend's time axis, stay each view's own reading. Runs on the
// export worker; no Qt.

#include "app/record/Frame.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tabulon {

struct ExportExtreme;

// The points of one row by slot (or order), in frame order: (x seconds, value).
using TrendRowPoints = std::vector<std::vector<std::pair<double, double>>>;

// One value of a frame for a slot of the row, with the text the report's table prints; NaN where the
// frame has none for the slot (a gap, which no extreme takes).
struct TrendSlotValue {
    int slot = 0;
    double value = 0;
    std::wstring text;
};

// What a view reads of one frame for a row.
struct TrendFrameValues {
    double x = 0;       // the frame's place on the trend's time axis, in seconds
    QwFrameTime time{}; // the frame time the extremes keep
    std::vector<TrendSlotValue> values;
};

struct TrendFrameWalk {
    uint32_t frames = 0;
    const std::atomic<bool>* cancel = nullptr;
    // Frame k's values for the row (out comes cleared); false where the frame gives nothing.
    std::function<bool(uint32_t k, TrendFrameValues& out)> read;
    // The extremes of a slot.
    std::function<ExportExtreme&(int slot)> extremes;
    // Each value after its slot's extremes saw it, gaps too, with the frame's x and its index.
    std::function<void(const TrendSlotValue& value, double x, uint32_t k)> draw;
};

// Walks frames 0 to frames - 1 once; false when cancel was set before a frame (none after it is read).
bool WalkTrendFrames(const TrendFrameWalk& walk);

// A draw that appends every value to its slot's points.
std::function<void(const TrendSlotValue&, double, uint32_t)> DrawInto(TrendRowPoints& points);

} // namespace tabulon

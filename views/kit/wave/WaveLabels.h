#pragma once

// The texts of a waveform chart's labels, shared by the waveform view and the report view's waveform
// display: a dot's x and y ("x = 20.00us", "y = 12.35V") and the two cursors with their distance
// ("左:20.00us", "右:50.00us", "距离:30.00us"). No Qt.

#include <array>
#include <string>

namespace tracepane {

// A channel's value with its unit: element 0-6 U (kind 0) or I (kind 1) in V/A with k or m as the value
// asks, element 7 a motor card's speed (rpm) or torque (Nm).
std::wstring WaveItemValue(int element, int kind, double v);
// A dot's label: x in s (scaled to ms, us or ns below 0.1) and the channel's value.
std::array<std::wstring, 2> WavePointText(int element, int kind, double x, double y);
// The cursors' label: left, right and their distance, in one unit that shows the distance.
std::array<std::wstring, 3> WaveCursorText(double x1, double x2);

} // namespace tracepane

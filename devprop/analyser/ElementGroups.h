#pragma once

// The element bookkeeping of the analyser window: the grouped element list built from the wiring, the
// channel lists over the fitted elements, and the current-range rows of the input cards.

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace devprop {

struct ElementGroup {
    int first; // 0-based
    int last;
};

struct GroupedElements {
    std::vector<QString> entries;     // one per group, then "所有单元"
    std::vector<ElementGroup> groups; // as many as entries
};

// Walks the wiring codes (one per element) from the first element, each group as many elements as
// catalogue::WiringGroupSize gives its code. A group that would reach past the element count ends at the last
// element, so that no setting is ever sent to an element the instrument does not have.
GroupedElements BuildGroupedElementList(std::span<const std::int32_t> wiring, int elements);

// The channel lists: U and I of each fitted element, in element order.
// Position p stands for channel code 2 x (the (p div 2)-th fitted element) + (p mod 2); -1 when p lies
// outside the list. PositionOfChannelCode is its inverse; -1 for a code of an element not fitted.
int ChannelCodeOfPosition(std::span<const std::uint8_t> fitted, int position);
int PositionOfChannelCode(std::span<const std::uint8_t> fitted, int code);

// The ranges of the input cards; a card is known by its smallest range (the first value of its row).
// Row 4 is the external current sensor's, in volts.
inline constexpr int kSensorRangeRow = 4;
const std::array<std::vector<float>, 5>& CurrentRangeSets();
// The row whose first value lies within 1e-6 of the element's smallest current range, or -1.
int CurrentRangeSetOf(float minimumRange);
// "%dmA" of the value x 1000 below 0.99999, else "%dA" (V for the sensor row), rounded half up.
QString CurrentRangeText(float value, bool sensor);

} // namespace devprop

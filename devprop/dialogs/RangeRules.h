#pragma once

// The range rules the range dialog and the one-key tool's range page share, without any window: when two
// ranges are the same, which row of a table a range the instrument answers is, which current table an
// element's board takes and whether the installed elements' boards differ.

#include "devprop/OptionTables.h"

#include <array>
#include <cstdint>
#include <vector>

namespace devprop {

// The card code of a 50 A input board, as the card query answers it.
constexpr int kHighRatingCard = 4;

// Ranges are compared as the instrument answers them, in decimal text: within 1e-6.
bool RangesEqual(float a, float b);
// Lists of ranges: the same length and every range equal in order.
bool RangeListsEqual(const std::vector<float>& a, const std::vector<float>& b);
// The row of value in table, or -1.
int RangeRow(std::span<const RangeCheckItem> table, float value);
// The direct current ranges of an element: those of the 50 A board or of the standard one.
std::span<const RangeCheckItem> CurrentRangeTable(bool highCard);
// The installed elements (flag 1) do not all have the same board.
bool BoardsDiffer(const std::array<std::uint8_t, 7>& installed, const std::array<bool, 7>& highCard);

} // namespace devprop

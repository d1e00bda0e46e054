/*
 * Compares ranges through one tolerance test, RangesEqual, which both the list comparison and the
 * row lookup use, so they agree on what counts as the same range.
 */
#include "devprop/dialogs/RangeRules.h"

#include <cmath>
#include <optional>

namespace devprop {

bool RangesEqual(float a, float b)
{
    return std::fabs(a - b) < 1e-6f;
}

bool RangeListsEqual(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!RangesEqual(a[i], b[i]))
            return false;
    return true;
}

int RangeRow(std::span<const RangeCheckItem> table, float value)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (RangesEqual(table[i].value, value))
            return static_cast<int>(i);
    return -1;
}

std::span<const RangeCheckItem> CurrentRangeTable(bool highCard)
{
    return highCard ? CurrentRangeCheckItemsHigh : CurrentRangeCheckItems;
}

bool BoardsDiffer(const std::array<std::uint8_t, 7>& installed, const std::array<bool, 7>& highCard)
{
    // Stays empty until the first installed element, whose board the later ones are held against:
    // installed {0,1,1} with highCard {true,false,true} stores false at 1 and returns true at 2.
    std::optional<bool> reference;
    for (std::size_t n = 0; n < installed.size(); ++n) {
        if (installed[n] != 1)
            continue;
        if (!reference)
            reference = highCard[n];
        else if (*reference != highCard[n])
            return true;
    }
    return false;
}

} // namespace devprop

#pragma once

// How the wiring page groups neighbouring elements, without any window: the instrument's kinds array
// (one wiring kind per element, every element carrying its group's kind, groups tiling the elements from
// the first one), the group an element belongs to, the change of one element's wiring with the repair of
// the groups behind it, and the labels painted over the element buttons.

#include "base/catalogue/ElementGroups.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace devprop::wiring {

constexpr int kElements = 7;
using Kinds = std::array<std::int32_t, kElements>;

// The group of element e (0-based): the catalogue's wiring group over the seven kinds.
ELEMENT_GROUP GetWiringGroup(const Kinds& kinds, int e);

// What the page knows of the instrument when it changes a wiring.
struct Instrument {
    unsigned count = 0;          // elements of the instrument, at most 7
    bool independent = false;    // elements of different input types may form a group
    std::map<int, float> ranges; // installed elements below count, by their current range
};

// Sets kind k for the group starting at element e and repairs the groups behind it. False (kinds
// untouched) when the group cannot be formed: e beyond the count, k above 4, a member beyond the count
// or not installed, or, with the independent switch off, members of different current ranges.
bool ApplyWiring(Kinds& kinds, const Instrument& instrument, int e, std::int32_t k);

// One choice of the wiring page, k for the group starting at element e (-1: none), sent whole with send
// (its result 0 for success). The page's kinds change only when the instrument took them: a refused
// send puts the previous kinds back.
enum class WiringChange {
    None,        // k is -1
    LastElement, // a group cannot start at the last installed element
    Refused,     // ApplyWiring refused the group
    SendFailed,  // the instrument did not take it; kinds as before
    Changed,
};
WiringChange ChangeWiring(Kinds& kinds, const Instrument& instrument, int lastInstalled, int e,
                          std::int32_t k, const std::function<int(const Kinds&)>& send);

// After a new group ending before `end`: the groups that it cut into become single elements from `end` on;
// the groups wholly behind it stay.
void NormalizeFollowingGroups(Kinds& kinds, unsigned count, int end);

struct Label {
    int first = 0;        // the element the label starts over
    int last = 0;         // and the one it ends over
    std::u16string text;  // "1P2W", or the kind with a colon ("3P4W:")
    std::u16string sigma; // the sum group's name for a group of two or three ("ΣA"), else empty
};

// The labels of the groups from element 0 up to count, in order.
std::vector<Label> GroupLabels(const Kinds& kinds, unsigned count);

} // namespace devprop::wiring

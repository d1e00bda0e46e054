#pragma once

// The wiring groups of the settings form: every element carries its group's kind, groups tile the
// elements from the first one as the catalogue's wiring groups walk them (catalogue::WiringGroupOf).

#include <array>
#include <map>
#include <string>

namespace lvrt {

constexpr int kWiringElements = 7;
using WiringKinds = std::array<int, kWiringElements>;

// "1P2W", "1P3W", "3P3W", "3P4W", "3V3A"; empty for another kind.
std::wstring WiringKindName(int kind);

// Sets `kind` for the group starting at element e of an instrument with `count` elements. Refused (kinds
// untouched) for a kind outside 0..4, a group reaching past the last element, or, unless `mixedAllowed`, a
// member that is not installed (not in `values`) or carries another value than element e.
bool ApplyWiring(WiringKinds& kinds, int count, const std::map<int, float>& values, bool mixedAllowed, int e,
                 int kind);

// The first element of the first and of the second group wired 3P4W or 3V3A (-1 when there is none), and
// the number of such groups below `count`.
struct ThreePhaseGroups {
    int first = -1;
    int second = -1;
    int count = 0;
};
ThreePhaseGroups FindThreePhaseGroups(const WiringKinds& kinds, int count);

} // namespace lvrt

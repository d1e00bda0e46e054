#include "base/catalogue/ElementGroups.h"

#include "base/catalogue/InfoAccess.h"

#include <algorithm>
#include <iterator>

namespace catalogue {

int WiringGroupSize(int32_t kind)
{
    // Indexed by the wiring kind: 1P2W, 1P3W, 3P3W, 3P4W, 3V3A.
    static constexpr int kSizes[] = {1, 2, 2, 3, 3};
    return kind >= 0 && kind < static_cast<int32_t>(std::size(kSizes)) ? kSizes[kind] : 1;
}

ELEMENT_GROUP WiringGroupOf(std::span<const int32_t> wiring, int e)
{
    const int64_t n = static_cast<int64_t>(wiring.size());
    if (e < 0 || e >= n) {
        return {0, e, e};
    }
    int64_t first = 0;
    while (true) {
        const int32_t kind = wiring[static_cast<size_t>(first)];
        const int64_t size = WiringGroupSize(kind);
        if (e < first + size) {
            return {kind, static_cast<int32_t>(first), static_cast<int32_t>(first + size - 1)};
        }
        first += size;
    }
}

std::vector<ELEMENT_GROUP> BuildGroups(const int32_t* wiring, unsigned wiringCount, unsigned elementCount)
{
    std::vector<ELEMENT_GROUP> groups;
    const int64_t n = elementCount;
    for (int64_t current = 0; current < n;) {
        const int32_t kind = (wiring != nullptr && current < wiringCount) ? wiring[current] : 0;
        const int64_t span = WiringGroupSize(kind);
        // Kind 0 is an element outside any group. No wiring kind beyond 4 exists: that element forms no
        // group (how many elements it would join is unknown), and the groups after it still count.
        if (span > 1) {
            const int64_t last = std::min(current + span - 1, n - 1);
            groups.push_back({kind, static_cast<int32_t>(current), static_cast<int32_t>(last)});
        }
        current += span;
    }
    return groups;
}

} // namespace catalogue

void UpdateElementGroup(const QwInfo& info, UPDATE_DATA_EX& groups, unsigned elementCount)
{
    std::vector<int32_t> wiring;
    const unsigned count = std::min<unsigned>(elementCount, catalogue::Channel(info));
    wiring.reserve(count);
    for (unsigned e = 0; e < count; ++e) {
        wiring.push_back(catalogue::Wiring(info, static_cast<int>(e)));
    }
    groups.groups = catalogue::BuildGroups(wiring.data(), static_cast<unsigned>(wiring.size()), elementCount);
}

#include "base/catalogue/ElementGroups.h"

#include "base/catalogue/InfoAccess.h"

#include <algorithm>

namespace catalogue {

std::vector<ELEMENT_GROUP> BuildGroups(const int32_t* wiring, unsigned wiringCount, unsigned elementCount)
{
    std::vector<ELEMENT_GROUP> groups;
    const int64_t n = elementCount;
    int64_t current = 0;
    while (current < n) {
        const int32_t kind = (wiring != nullptr && current < wiringCount) ? wiring[current] : 0;
        int64_t span = 0;
        if (kind == 1 || kind == 2) {
            span = 2;
        } else if (kind == 3 || kind == 4) {
            span = 3;
        } else {
            // 0 is an element outside any group. No wiring kind beyond 4 exists: that element forms no
            // group (how many elements it would join is unknown), and the groups after it still count.
            ++current;
            continue;
        }
        int64_t last = current + span - 1;
        if (last >= n) {
            last = n - 1;
        }
        groups.push_back({kind, static_cast<int32_t>(current), static_cast<int32_t>(last)});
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

/*
 * Keeps the wiring kind of each element in an array divided into groups. ApplyWiring makes its
 * checks before the first write, then breaks up what the new group cuts into and writes the new
 * kind. FindThreePhaseGroups steps through the same array by group size, so it needs groups that
 * follow one another without gaps from element 0.
 */
#include "views/lvrt/settings/WiringGroups.h"

#include "base/catalogue/ElementGroups.h"

namespace lvrt {

std::wstring WiringKindName(int kind)
{
    static const wchar_t* const names[] = {L"1P2W", L"1P3W", L"3P3W", L"3P4W", L"3V3A"};
    return kind >= 0 && kind <= 4 ? names[kind] : L"";
}

bool ApplyWiring(WiringKinds& kinds, int count, const std::map<int, float>& values, bool mixedAllowed, int e,
                 int kind)
{
    if (kind < 0 || kind > 4 || e < 0 || e >= count)
        return false;
    const int size = catalogue::WiringGroupSize(kind);
    if (e + size > count)
        return false;
    if (!mixedAllowed) {
        // The members are compared with element e's value exactly, without a tolerance.
        const auto own = values.find(e);
        if (own == values.end())
            return false;
        for (int m = e; m < e + size; ++m) {
            const auto it = values.find(m);
            if (it == values.end() || it->second != own->second)
                return false;
        }
    }
    // The new group takes its elements; a group behind it that it cut into falls apart into single
    // elements.
    // Elements of a group that the new one starts inside become single elements before it.
    const ELEMENT_GROUP old = catalogue::WiringGroupOf(kinds, e);
    for (int m = old.first; m < e; ++m)
        kinds[m] = 0;
    const int end = e + size;
    int next = end;
    // This walk reads the old kinds, so it must run before the new kind is written. For a group of
    // two placed at element 0 while a group of three starts at 1, end is 2 and next becomes 4, so
    // elements 2 and 3 become single.
    for (int g = 0; g < count;) {
        const int gs = catalogue::WiringGroupSize(kinds[g]);
        if (g < end && g + gs > end)
            next = g + gs;
        g += gs;
    }
    for (int m = e; m < end; ++m)
        kinds[m] = kind;
    for (int m = end; m < next && m < kWiringElements; ++m)
        kinds[m] = 0;
    return true;
}

ThreePhaseGroups FindThreePhaseGroups(const WiringKinds& kinds, int count)
{
    ThreePhaseGroups found;
    for (int g = 0; g < count && g < kWiringElements;) {
        const int kind = kinds[g];
        if (kind == 3 || kind == 4) {
            if (found.count == 0)
                found.first = g;
            else if (found.count == 1)
                found.second = g;
            // A third group is still counted but leaves first and second as they are.
            ++found.count;
        }
        g += catalogue::WiringGroupSize(kind);
    }
    return found;
}

} // namespace lvrt

/*
 * Changes the wiring kind of one element and keeps the whole array a gapless row of groups, then
 * derives the labels from it. ChangeWiring is the entry for a user's choice: it saves the kinds,
 * lets ApplyWiring check and write the group, and sends the result. ApplyWiring relies on
 * NormalizeFollowingGroups to mend what lies behind the new group. The kinds passed in must
 * already be tiled by whole groups, since group bounds are worked out from them.
 */
#include "devprop/sheets/Wiring.h"

#include "devprop/OptionTables.h"

namespace devprop::wiring {

ELEMENT_GROUP GetWiringGroup(const Kinds& kinds, int e)
{
    return catalogue::WiringGroupOf(kinds, e);
}

void NormalizeFollowingGroups(Kinds& kinds, unsigned count, int end)
{
    auto at = [&](int i) -> std::int32_t& { return kinds[static_cast<size_t>(i)]; };
    // Walks backwards because the last member of a group tells where it began, while its front may
    // already be overwritten. If a new group ends at element 2 (end 3) and cuts a group of three
    // on 2 to 4, p = 4 finds its start below end and sets 4 and 3 to 0.
    for (int p = static_cast<int>(count) - 1; p >= end;) {
        const std::int32_t kind = at(p);
        const int size = catalogue::WiringGroupSize(kind);
        if (size == 2) {
            if (p - 1 < end)
                at(p) = 0;
            else
                at(p - 1) = kind;
        } else if (size == 3) {
            if (p - 2 < end) {
                at(p) = 0;
                if (p - 1 == end)
                    at(p - 1) = 0;
            } else {
                at(p - 1) = at(p - 2) = kind;
            }
        }
        p -= size;
    }
}

bool ApplyWiring(Kinds& kinds, const Instrument& instrument, int e, std::int32_t k)
{
    const int count = static_cast<int>(instrument.count > kElements ? kElements : instrument.count);
    if (e < 0 || e >= count || k < 0 || k > 4)
        return false;
    const int size = catalogue::WiringGroupSize(k);
    // Every member must be an installed element of the instrument, and of the first one's input type
    // unless the independent switch lets types mix.
    if (e + size > count)
        return false;
    const auto first = instrument.ranges.find(e);
    // The first pass has m equal to e, so a missing first element returns before first is
    // dereferenced. All checks come before the first write, which leaves the kinds untouched on
    // refusal.
    for (int m = e; m < e + size; ++m) {
        const auto member = instrument.ranges.find(m);
        if (member == instrument.ranges.end())
            return false;
        if (!instrument.independent && member->second != first->second)
            return false;
    }
    // The old group's start must be read before the kinds are overwritten. With a group of three
    // on 1 to 3 and a new pair at 2, it is 1, so element 1 becomes single.
    const int groupStart = GetWiringGroup(kinds, e).first;
    for (int m = e; m < e + size; ++m)
        kinds[static_cast<size_t>(m)] = k;
    // The members of the old group before the new one stand alone now.
    for (int m = groupStart; m < e; ++m)
        kinds[static_cast<size_t>(m)] = 0;
    NormalizeFollowingGroups(kinds, static_cast<unsigned>(count), e + size);
    return true;
}

WiringChange ChangeWiring(Kinds& kinds, const Instrument& instrument, int lastInstalled, int e,
                          std::int32_t k, const std::function<int(const Kinds&)>& send)
{
    if (k == -1)
        return WiringChange::None;
    // Kind 0 stays allowed on the last element because it needs no neighbour.
    if (e == lastInstalled && k != 0)
        return WiringChange::LastElement;
    // The whole array is saved, as ApplyWiring may change elements on both sides of the new group.
    const Kinds before = kinds;
    if (!ApplyWiring(kinds, instrument, e, k))
        return WiringChange::Refused;
    if (send(kinds) != 0) {
        kinds = before;
        return WiringChange::SendFailed;
    }
    return WiringChange::Changed;
}

std::vector<Label> GroupLabels(const Kinds& kinds, unsigned count)
{
    std::vector<Label> labels;
    size_t sigma = 0;
    for (int e = 0; e < static_cast<int>(count) && e < kElements;) {
        const ELEMENT_GROUP group = GetWiringGroup(kinds, e);
        const std::int32_t kind = kinds[static_cast<size_t>(group.first)];
        Label label;
        label.first = group.first;
        label.last = group.last < static_cast<int>(count) ? group.last : static_cast<int>(count) - 1;
        if (group.first == group.last || catalogue::WiringGroupSize(kind) == 1) {
            label.text = u"1P2W";
        } else {
            for (const WiringItem& item : WiringItems)
                if (item.code == kind)
                    label.text = std::u16string(item.text) + u":";
            // Names are handed out in order to the multi-element groups, so singles in between use
            // none up; once they run out, sigma stays empty.
            if (sigma < SigmaGroupNames.size())
                label.sigma = SigmaGroupNames[sigma++];
        }
        labels.push_back(label);
        // Moves on by at least one element even if the group reported ends before e, so the loop
        // ends.
        e = group.last + 1 > e ? group.last + 1 : e + 1;
    }
    return labels;
}

} // namespace devprop::wiring

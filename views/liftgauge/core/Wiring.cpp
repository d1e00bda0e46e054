/*
 * Converts between the flat list of element codes and the blocks it describes. WiringBlocks does
 * the walk from element 0, and the block lookup, data unit names and labels are built on it;
 * ApplyWiring edits the codes and leaves the repair of the elements above to NormalizeWiring.
 * ReadInputInformation fills the same codes from the instrument's bytes. Element counts are
 * clamped to 0 to 7, the size of the arrays.
 */
#include "views/liftgauge/core/Wiring.h"

#include "base/catalogue/ElementGroups.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace liftgauge {

namespace {

constexpr const wchar_t* kWiringNames[5] = {L"1P2W", L"1P3W", L"3P3W", L"3P4W", L"3V3A"};

int Clamp(int count)
{
    return std::clamp(count, 0, 7);
}

bool Known(int code)
{
    return code >= 0 && code <= 4;
}

// Builds the value from the low byte up, so neither the host's byte order nor the alignment of p
// matters: 2C 01 00 00 gives 300. The caller must have checked that four bytes are there.
std::uint32_t ReadU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::wstring WiringName(int code)
{
    return kWiringNames[Known(code) ? code : 0];
}

// For six elements with the codes 1,1,0,3,3,3 the blocks are 0 to 1 with code 1, element 2 with
// code 0, and 3 to 5 with code 3.
std::vector<WiringBlock> WiringBlocks(const WiringCodes& wiring, int count)
{
    std::vector<WiringBlock> blocks;
    const int n = Clamp(count);
    const std::span<const std::int32_t> codes = std::span(wiring).first(static_cast<std::size_t>(n));
    for (int p = 0; p < n;) {
        const ELEMENT_GROUP group = catalogue::WiringGroupOf(codes, p);
        if (group.first == group.last || group.last >= n) {
            // A single element, or a group cut by the element count: its elements stand alone.
            blocks.push_back({0, p, p});
            // Only one element is passed, so the next one of a cut group is looked at by itself.
            ++p;
            continue;
        }
        blocks.push_back({group.wiring, group.first, group.last});
        p = group.last + 1;
    }
    return blocks;
}

WiringBlock GetWiringBlock(const WiringCodes& wiring, int count, int k)
{
    for (const WiringBlock& b : WiringBlocks(wiring, count))
        if (k >= b.first && k <= b.last)
            return b;
    // A k outside the count lies in no block and comes back as a single element.
    return {0, k, k};
}

// Every check comes before the first write, which is what leaves the wiring unchanged on false.
bool WiringModel::ApplyWiring(int a, int t)
{
    const int n = Clamp(count);
    if (a < 0 || a >= n)
        return false;
    const auto value = [this](int e, float& v) {
        const auto it = elements.find(e);
        if (it == elements.end())
            return false;
        v = it->second;
        return true;
    };
    // Taken before the codes change; afterwards the old block's first element could no longer be
    // found.
    const WiringBlock former = GetWiringBlock(wiring, n, a);
    int next = 0;
    if (t == 0) {
        wiring[static_cast<std::size_t>(a)] = 0;
        next = a + 1;
    } else if (t == 1 || t == 2 || t == 3 || t == 4) {
        const int size = catalogue::WiringGroupSize(t);
        // A block of three at element 5 of seven would need element 7, and 5 + 3 > 7 refuses it.
        if (a + size > n)
            return false;
        float first = 0;
        if (!value(a, first))
            return false;
        for (int e = a + 1; e < a + size; ++e) {
            float v = 0;
            // The mixing flag lifts only the demand for equal values; an element that is not
            // installed is refused either way.
            if (!value(e, v) || (!mixing && v != first))
                return false;
        }
        for (int e = a; e < a + size; ++e)
            wiring[static_cast<std::size_t>(e)] = t;
        next = a + size;
    } else {
        return false;
    }
    // Elements of the old block below a have lost their partners. Setting element 1 of a 3P4W
    // block 0 to 2 to code 0 clears element 0 here, and NormalizeWiring(2) then clears element 2.
    for (int e = former.first; e < a; ++e)
        wiring[static_cast<std::size_t>(e)] = 0;
    NormalizeWiring(next);
    return true;
}

// Works from the top because a block whose front was overwritten still has its code on its last
// element. With 3,3,3,3,3,3 and code 1 applied at element 2, the walk from 4 finds code 3 at
// element 5; its block would begin at 3, so 4 and 5 become single: 0,0,1,1,0,0.
void WiringModel::NormalizeWiring(int from)
{
    const int n = Clamp(count);
    if (from < 0)
        from = 0;
    for (int b = n - 1; b >= from;) {
        auto& code = wiring[static_cast<std::size_t>(b)];
        const int size = catalogue::WiringGroupSize(code);
        if (size == 1) {
            code = 0; // a single element, or a code the instrument should not have sent
        } else if (b - (size - 1) >= from) {
            for (int e = b - (size - 1); e < b; ++e)
                wiring[static_cast<std::size_t>(e)] = code;
        } else {
            // The block would reach below `from`: the elements it holds above it stand alone.
            for (int e = from; e <= b; ++e)
                wiring[static_cast<std::size_t>(e)] = 0;
        }
        // The full size is subtracted even for a cut block, which takes b below `from` and ends
        // the walk.
        b -= size;
    }
}

std::vector<std::wstring> DataUnitNames(const WiringCodes& wiring, int count,
                                        const std::array<std::uint8_t, 7>& installed)
{
    std::vector<std::wstring> names;
    const int n = Clamp(count);
    std::size_t group = 0;
    for (int j = 0; j < n;) {
        if (!installed[static_cast<std::size_t>(j)]) {
            ++j;
            continue;
        }
        const WiringBlock b = GetWiringBlock(wiring, n, j);
        // Seven elements hold at most three groups of two or more, so the bound on `group`
        // protects the index without dropping a name.
        if (b.code == 0)
            names.push_back(L"单元" + std::to_wstring(j + 1));
        else if (group < 3)
            names.push_back(kGroupNames[group++]);
        j = b.last + 1;
    }
    return names;
}

int GetDataUnit(const std::wstring& text, int count)
{
    for (int g = 0; g < 3; ++g)
        if (text == kGroupNames[g])
            return g;
    // Elements follow the three groups: 单元4 gives 6, but with a count of 3 it matches nothing and
    // gives 0, the same as ΣA.
    for (int e = 1; e <= Clamp(count); ++e)
        if (text == L"单元" + std::to_wstring(e))
            return e + 2;
    return 0;
}

std::vector<WiringLabel> WiringLabels(const WiringCodes& wiring, int count)
{
    std::vector<WiringLabel> labels;
    std::size_t group = 0;
    for (const WiringBlock& b : WiringBlocks(wiring, count)) {
        if (b.code == 0) {
            labels.push_back({b.first, b.last, L"1P2W", false});
            continue;
        }
        // A 3P4W block that is the second group reads "3P4W:ΣB".
        std::wstring text = WiringName(b.code) + L":";
        if (group < 3)
            text += kGroupNames[group++];
        labels.push_back({b.first, b.last, text, true});
    }
    return labels;
}

bool ReadInputInformation(const std::uint8_t* data, std::size_t size, int count, bool& mixing,
                          WiringCodes& wiring, std::array<float, 7>& values)
{
    const auto n = static_cast<std::size_t>(Clamp(count));
    // 100 bytes reach just past the slot at 96, the last one read at a fixed place.
    if (!data || size < 100)
        return false;
    const std::uint32_t wiringAt = ReadU32(data + 28);
    const std::uint32_t valuesAt = ReadU32(data + 96);
    // Both tables are checked in full before any output is written, so false leaves the caller's
    // values alone. With six elements a table at 100 needs a size of at least 124.
    if (wiringAt == 0 || valuesAt == 0 || wiringAt + 4 * n > size || valuesAt + 4 * n > size)
        return false;
    mixing = data[20] != 0;
    for (std::size_t e = 0; e < n; ++e) {
        wiring[e] = static_cast<std::int32_t>(ReadU32(data + wiringAt + 4 * e));
        const std::uint32_t bits = ReadU32(data + valuesAt + 4 * e);
        // Copies the bit pattern into the float; a cast would convert the integer's value instead.
        // Entries from n upwards keep what they held.
        std::memcpy(&values[e], &bits, sizeof(float));
    }
    return true;
}

} // namespace liftgauge

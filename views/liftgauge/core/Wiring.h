#pragma once

// The wiring of the analyser's input elements as the measurement page edits it: seven codes, one per
// element, describing blocks from element 0 upwards (0 "1P2W" a single element, 1 "1P3W" and 2 "3P3W" two
// consecutive elements, 3 "3P4W" and 4 "3V3A" three), every element of a block carrying the block's code.
// The groups of two or three elements are the data units "ΣA", "ΣB", "ΣC" in their order; the single
// elements are "单元1" to "单元7".
//
// Codes come from the instrument too; one outside 0 to 4 counts as a single element, and every walk over
// the blocks stops at the element count, so a stray code can neither loop nor read past the seven.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace liftgauge {

using WiringCodes = std::array<std::int32_t, 7>;

inline constexpr const wchar_t* kGroupNames[3] = {L"ΣA", L"ΣB", L"ΣC"};

// "1P2W" ... "3V3A" for the codes 0 to 4 (the chooser's pictures carry these names); "1P2W" for others.
std::wstring WiringName(int code);

struct WiringBlock {
    int code = 0;  // 0 for a single element, whatever code the element carries
    int first = 0; // first and last element of the block
    int last = 0;
};

// The block that holds element k, walking from element 0 block by block; a block that would reach past
// the element count is cut at it (and then taken as single elements).
WiringBlock GetWiringBlock(const WiringCodes& wiring, int count, int k);

// The blocks of the elements below count, in order.
std::vector<WiringBlock> WiringBlocks(const WiringCodes& wiring, int count);

// What the page knows of the instrument and edits: the working codes, the element count, the installed
// elements with their compatibility values, and whether unequal elements may share a group.
struct WiringModel {
    WiringCodes wiring{};
    int count = 0;
    std::map<int, float> elements; // installed element -> compatibility value
    bool mixing = false;

    // Gives element a the code t and makes the rest a valid wiring again; false (nothing changed) when
    // the block does not fit: too few elements left, one not installed, or unequal values without the
    // mixing flag.
    bool ApplyWiring(int a, int t);
    // Walks down from the last element to `from`, taking each element as the last of a block, and makes
    // the blocks above `from` whole again.
    void NormalizeWiring(int from);
};

// The data units of the wiring: for each installed element below count, its block's name ("单元%d" for a
// single element, the next group name for a group); the walk goes on after the block either way.
std::vector<std::wstring> DataUnitNames(const WiringCodes& wiring, int count,
                                        const std::array<std::uint8_t, 7>& installed);

// A data unit's text as the settings keep it: "ΣA" to "ΣC" 0 to 2, "单元1" up to the element count 3
// onwards; any other text 0.
int GetDataUnit(const std::wstring& text, int count);

// The labels painted under the element buttons: per block its first and last element and its text
// ("1P2W", or "3P4W:" followed by the group name); `bracket` for the blocks of two or three elements.
struct WiringLabel {
    int first = 0;
    int last = 0;
    std::wstring text;
    bool bracket = false;
};
std::vector<WiringLabel> WiringLabels(const WiringCodes& wiring, int count);

// The instrument's input information (device information part 2): the mixing flag at byte 20, and the
// wiring codes and the elements' compatibility values (their lowest current ranges) behind the part,
// reached through its slots at bytes 28 and 96. False when the part is too short for what it names.
bool ReadInputInformation(const std::uint8_t* data, std::size_t size, int count, bool& mixing,
                          WiringCodes& wiring, std::array<float, 7>& values);

} // namespace liftgauge

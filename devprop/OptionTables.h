#pragma once

// The option tables of the panel's lists: what each list shows, in which order, and which code goes to the
// instrument for each choice. A list is filled in table order, so a list position plus the entries a user
// leaves out at the start is a table index; a setting read back selects the entry whose value equals it.
// The codes are those the analyser controller's operations take.

#include <cstdint>
#include <optional>
#include <span>

namespace devprop {

struct ValueTextItem {
    std::int32_t value;
    const char16_t* text;
};

struct FloatTextItem {
    float value; // volts
    const char16_t* text;
};

struct RangeCheckItem {
    float value; // volts or amperes
    const char16_t* text;
    std::int32_t checkId; // the range dialog's check box of this range
};

struct WiringItem {
    std::int32_t code;
    const char16_t* text;
};

// Update rates in milliseconds.
extern const std::span<const ValueTextItem> UpdateRateItems;
extern const std::span<const ValueTextItem> UpdateRateItemsCustom; // ends with 0 "自定义", never sent

// Filters.
extern const std::span<const ValueTextItem> LineFilterItems;
extern const std::span<const ValueTextItem> LineFilterItemsWide;
extern const std::span<const ValueTextItem> FreqFilterItems;
extern const char* const FilterVoltageLineStem;
extern const char* const FilterCurrentLineStem;
extern const char* const FilterVoltageFreqStem;
extern const char* const FilterCurrentFreqStem;

// Ranges.
extern const std::span<const FloatTextItem> VoltageRangeItems;
extern const std::span<const RangeCheckItem> VoltageRangeCheckItems;
extern const std::span<const RangeCheckItem> CurrentRangeCheckItems;
extern const std::span<const RangeCheckItem> CurrentRangeCheckItemsHigh;
extern const std::span<const RangeCheckItem> SensorRangeCheckItems;

// Channels and sources: U1 0, I1 1 ... U7 12, I7 13, external 14, none 15.
extern const std::span<const ValueTextItem> SyncSourceItems; // no 14
extern const std::span<const ValueTextItem> SyncSourceItemsExt;
extern const std::span<const ValueTextItem> ChannelItems;
extern const std::span<const ValueTextItem> PllSourceItems;

// Elements: value n is element n (1-based), 0 all elements.
extern const std::span<const ValueTextItem> ElementItems;
extern const std::span<const ValueTextItem> ElementItemsNoAll;

// Integration and harmonics.
extern const std::span<const ValueTextItem> IntegModeItems;
extern const std::span<const ValueTextItem> IntegQModeItems;
extern const std::span<const ValueTextItem> WpTypeItems;
extern const std::span<const ValueTextItem> ThdFormulaItems;

// Wiring.
extern const std::span<const WiringItem> WiringItems;
extern const std::span<const ValueTextItem> WiringCompItems;
extern const std::span<const char16_t* const> SigmaGroupNames;

// Others.
extern const std::span<const ValueTextItem> OnOffItems;
// Position = the NI-488.2 time-out code (0 none ... 17 = 1000 s).
extern const std::span<const char16_t* const> GpibTimeoutTexts;
inline constexpr int kGpibTimeoutDefault = 13; // "10s"

// The three operations every list of the panel uses. `skip` is the number of leading table entries the
// list leaves out (the analyser window's mini models skip the 10 ms rate).

// The code of list position `position`; nullopt for a position outside the shown entries (no selection).
template <class Item>
std::optional<decltype(Item::value)> CodeOfChoice(std::span<const Item> table, int position, int skip = 0)
{
    if (position < 0 || skip < 0 || position + skip >= static_cast<int>(table.size()))
        return std::nullopt;
    return table[position + skip].value;
}

// The list position of the entry whose value equals code, or -1 when none of the shown entries does.
// Float tables match within 1e-6, as the instrument's readings are decimal texts.
template <class Item>
int PositionOfCode(std::span<const Item> table, decltype(Item::value) code, int skip = 0)
{
    for (int i = skip < 0 ? 0 : skip; i < static_cast<int>(table.size()); ++i) {
        const auto difference = table[i].value - code;
        if (difference <= static_cast<decltype(difference)>(1e-6) &&
            -difference <= static_cast<decltype(difference)>(1e-6))
            return i - skip;
    }
    return -1;
}

} // namespace devprop

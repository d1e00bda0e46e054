#pragma once

// What travels with each frame to the value rules besides the item: the wiring groups, the low-signal flags
// of every element and a few display flags. Its owner builds the groups and creates the flag tables when
// device information is attached, and refreshes the flags after every parsed frame, before any item of that
// frame is asked for. One owner thread.

#include "data/CQwDataContainer.h"
#include "data/Qw75Catalogue.h"

#include <array>
#include <cstdint>
#include <vector>

class IQwInfo;

namespace data {

// One wiring (sigma) group: elements first to last, joined with the first element's wiring code.
struct Qw75Group {
    int32_t wiring = 0;
    int32_t first = 0;
    int32_t last = 0;
    bool operator==(const Qw75Group&) const = default;
};

// Rows of the low-signal tables: the quantity kind.
enum Qw75QuantityRow : int {
    kQw75RowRms = 0,
    kQw75RowMean = 1,
    kQw75RowDc = 2, // never set
    kQw75RowRmean = 3,
    kQw75RowAc = 4,
};
constexpr int kQw75QuantityRows = 5;

struct Qw75UpdateData {
    std::vector<Qw75Group> groups; // in element order; group g is wiring group g of the items
    int32_t reserved = 0;
    int32_t keepPhaseNames = 0;     // nonzero keeps the catalogue captions of the between-element phases
    int32_t clearUnitOnNoValue = 1; // nonzero empties the unit of an item without a number
    std::array<std::vector<uint8_t>, kQw75QuantityRows> voltageLow; // flag 1 = low signal
    std::array<std::vector<uint8_t>, kQw75QuantityRows> currentLow;
    int32_t dataValid = 1; // zero makes every item text "------"

    // The low-signal flag of element j in row, false beyond the tables.
    bool IsVoltageLow(int row, int32_t j) const { return Flag(voltageLow, row, j); }
    bool IsCurrentLow(int row, int32_t j) const { return Flag(currentLow, row, j); }

private:
    static bool Flag(const std::array<std::vector<uint8_t>, kQw75QuantityRows>& table, int row, int32_t j)
    {
        if (row < 0 || row >= kQw75QuantityRows || j < 0 || static_cast<size_t>(j) >= table[row].size())
            return false;
        return table[row][static_cast<size_t>(j)] != 0;
    }
};

// The section counts a frame of this device may carry (CQwDataContainer::SetLimits): its elements (no more
// than it has element records), the wiring groups they can form, and its motor channels (at least the one
// channel that motor functions fall back to).
Qw75FrameLimits Qw75FrameLimitsFor(const IQwInfo& info);

// Creates both flag tables: five rows of elementCount clear flags.
void CreateLowSignalTables(Qw75UpdateData& record, uint32_t elementCount);

// Replaces the group list from the wiring codes of the first elementCount elements: codes 1 and 2 join an
// element and the next, 3 and 4 an element and the next two; other codes and elements that are absent or
// not installed (an empty slot, first word -1) join nothing. Only the element a group starts at is
// checked: a group may reach past the last element or over an empty slot; the value rules treat such
// elements as absent.
void BuildSigmaGroups(const IQwInfo& info, Qw75UpdateData& record, uint32_t elementCount);

// Rewrites both flag tables for the frame in container: a quantity counts as low when its value (as it
// stands, sign included) is at most range x 0.005 x factor (factor 2 for the mean kinds), three times that on
// the element's lowest range; an element that is absent or not installed keeps its flags clear. Does
// nothing without device information or record, or when the frame has no status or normal data, or the
// device information no general record.
void UpdateLowSignalMasks(const CQwDataContainer& container, const Qw75ItemRecord& item, const IQwInfo* info,
                          Qw75UpdateData* record);

// The measuring range of an element index, or for a wiring-group index the largest over the group's
// elements (up to the first element that is absent or not installed). range keeps its incoming value when
// nothing is found; callers start it at 0.
void GetQw75VoltageRange(const Qw75UpdateData& record, const Qw75ItemRecord& item, int32_t index,
                         const IQwInfo& info, double& range);
void GetQw75CurrentRange(const Qw75UpdateData& record, const Qw75ItemRecord& item, int32_t index,
                         const IQwInfo& info, double& range);
// Voltage range x current range.
void GetQw75PowerRange(const Qw75UpdateData& record, const Qw75ItemRecord& item, int32_t index,
                       const IQwInfo& info, double& range);

} // namespace data

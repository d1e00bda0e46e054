#pragma once

#include <cstdint>
#include <span>
#include <vector>

class QwInfo;

// One sigma group: the wiring kind that joins its elements and the first and last element, counted from 0.
struct ELEMENT_GROUP {
    int32_t wiring = 0; // 1 = 1P3W, 2 = 3P3W, 3 = 3P4W, 4 = 3V3A
    int32_t first = 0;
    int32_t last = 0;

    bool operator==(const ELEMENT_GROUP&) const = default;
};

// Measuring modes indexing the under-range flag lists.
enum MEASURE_MODE : int32_t {
    MEASURE_MODE_RMS = 0,
    MEASURE_MODE_MEAN = 1,
    MEASURE_MODE_DC = 2,
    MEASURE_MODE_RMEAN = 3,
};

// The per-view record that carries the sigma groups and the range state of one update between the
// device information and the value formatting of FuncItem. Owned by one view and used on its thread.
struct UPDATE_DATA_EX {
    // One entry per sigma group, in element order (group A first).
    std::vector<ELEMENT_GROUP> groups;
    // Non-zero: the phase-difference functions get no names built from the group's members.
    int32_t phase_name_flag = 0;
    // Non-zero: the unit text is cleared for items that produce no number.
    int32_t hide_unit = 0;
    // Indexed by MEASURE_MODE, then by element: 1 = under range. Sized by the owner to the element
    // count; FuncItem::UpdateUIRangeUnder widens lists that are too short before it writes them.
    std::vector<std::vector<uint8_t>> u_range_under;
    std::vector<std::vector<uint8_t>> i_range_under;
    // Zero: every formatted value shows "------".
    int32_t data_valid = 1;
};

// Rebuilds the group list of groups from the per-element wiring of the device information, for the
// first elementCount elements; the other fields stay as they are.
ORVIX_EXPORT void UpdateElementGroup(const QwInfo& info, UPDATE_DATA_EX& groups, unsigned elementCount);

namespace catalogue {

// Elements one group of a wiring kind joins: 1 for 1P2W (kind 0), 2 for 1P3W and 3P3W, 3 for 3P4W and
// 3V3A. A kind outside 0 to 4 (the instrument never sends one, but it is read all the same) counts as one
// element, so that every walk over the groups advances.
ORVIX_EXPORT int WiringGroupSize(int32_t kind);

// The group that holds element e of a per-element wiring list, walking the groups from element 0: a group
// starts at an element, has the kind that element carries and joins WiringGroupSize(kind) elements from
// there (the kinds its other members carry are not read). The group keeps its whole span even where it
// reaches past the list's end; a caller that counts fewer elements cuts it by its own rule. An element
// outside the list gives {0, e, e}.
ORVIX_EXPORT ELEMENT_GROUP WiringGroupOf(std::span<const int32_t> wiring, int e);

// The same walk over a plain list of wiring kinds (one per element); elements beyond the list count as
// single (kind 0).
ORVIX_EXPORT std::vector<ELEMENT_GROUP> BuildGroups(const int32_t* wiring, unsigned wiringCount,
                                                    unsigned elementCount);

} // namespace catalogue

#pragma once

// Data items: which series of a frame's IEC harmonic data a strategy reads (the block family, the element
// and which value of each row), and the reads through them. User-interface thread, while the frame the data
// belongs to is current.

#include <memory>
#include <vector>

namespace data {
class CQwIECHarmonicData;
}

namespace overtonelist {

// The block families of the items.
enum MetaKind : int {
    kKindSubGroups = 0,    // block 17, harmonic sub-groups
    kKindISubGroups = 1,   // block 18, interharmonic sub-groups
    kKindPhases = 2,       // block 19, the spectrum lines' powers and phases
    kKindStat = 3,         // block 15, harmonic indices
    kKindInterStat = 4,    // block 16, interharmonic indices
    kKindBarSubGroups = 5, // block 17, for the bar chart
};

struct MetaData {
    int kind = 0;
    int element = 0;
    int itemId = 14;
};
using MetaPtr = std::shared_ptr<MetaData>;
using MetaList = std::vector<MetaPtr>;

MetaPtr MakeDataItem(int kind);
// The items of a strategy group's data kind: 0 {sub-groups, interharmonic sub-groups}, 2 {phases}, 3 {index
// records}, any other none. New items on every call.
MetaList MakeDataItems(int dataKind);
// The first item of the kind; the last item of the list when none has it; empty for an empty list.
MetaPtr FindItem(const MetaList& items, int kind);

// The rows the item's block holds: the table's row count, never more than its bytes hold; 1 for the index
// records; 0 without data, item or a known kind.
unsigned GetItemCount(const data::CQwIECHarmonicData* data, const MetaPtr& item);
// Reads row's value of the item into *out (0 for an id its kind does not know); false without data, item,
// a known kind, the block, or the row in the block's bytes.
bool GetItemValue(int row, const data::CQwIECHarmonicData* data, const MetaPtr& item, double* out);

// The position of the value an item id selects within a row of each layout; -1 for an id the layout does
// not know.
int SelectPairValue(int itemId);
int SelectPhaseValue(int itemId);
int SelectStatValue(int itemId);
int SelectInterStatValue(int itemId);

// The power factor in the harmonic index record of element; false when the record is absent.
bool GetLambda(const data::CQwIECHarmonicData* data, int element, double* out);

} // namespace overtonelist

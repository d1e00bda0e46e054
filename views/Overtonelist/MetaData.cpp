/*
 * Resolves a data item to the block of IEC harmonic data it names and reads single values out of
 * that block. LayoutOf maps the item's kind and element to the block's bytes, row size, row count
 * and the function that turns an item id into a position in the row. GetItemCount and GetItemValue
 * both go through it, so a new kind needs a case there as well as room in the range check of
 * GetItemCount. Values are read as 8-byte doubles, and nothing is cached between calls.
 */
#include "views/Overtonelist/MetaData.h"

#include "base/bytes/Codec.h"
#include "data/CQwData.h"

#include <algorithm>
#include <cstdint>

namespace overtonelist {

namespace {

constexpr uint64_t kPairRowSize = 32; // blocks 17, 18, 19: four doubles a row
constexpr uint64_t kStatRowSize = 112;
constexpr uint64_t kInterStatRowSize = 64;
// The power factor's place in the harmonic index record.
constexpr uint64_t kLambdaOffset = 72;

struct Layout {
    bytes::Bytes rows;
    uint64_t rowSize = 0;
    uint64_t count = 0; // rows the block says it has (before the bytes bound it)
    int (*select)(int) = nullptr;
};

bool LayoutOf(const data::CQwIECHarmonicData& data, const MetaData& item, Layout& out)
{
    // A negative element would turn into a huge unsigned index in the cast below.
    if (item.element < 0)
        return false;
    const auto e = static_cast<uint32_t>(item.element);
    switch (item.kind) {
    case kKindSubGroups:
    case kKindBarSubGroups:
        out = {data.GetSubGroupValues(e), kPairRowSize, data.GetSubGroupCount(e), &SelectPairValue};
        return true;
    case kKindISubGroups:
        out = {data.GetISubGroupValues(e), kPairRowSize, data.GetISubGroupCount(e), &SelectPairValue};
        return true;
    case kKindPhases:
        out = {data.GetPhaseValues(e), kPairRowSize, data.GetPhaseCount(e), &SelectPhaseValue};
        return true;
    case kKindStat:
        out = {data.GetStatValues(e), kStatRowSize, 1, &SelectStatValue};
        return true;
    case kKindInterStat:
        out = {data.GetInterStatValues(e), kInterStatRowSize, 1, &SelectInterStatValue};
        return true;
    default:
        return false;
    }
}

} // namespace

MetaPtr MakeDataItem(int kind)
{
    auto item = std::make_shared<MetaData>();
    item->kind = kind;
    return item;
}

MetaList MakeDataItems(int dataKind)
{
    switch (dataKind) {
    case 0:
        return {MakeDataItem(kKindSubGroups), MakeDataItem(kKindISubGroups)};
    case 2:
        return {MakeDataItem(kKindPhases)};
    case 3:
        return {MakeDataItem(kKindStat), MakeDataItem(kKindInterStat)};
    default:
        return {};
    }
}

MetaPtr FindItem(const MetaList& items, int kind)
{
    for (const MetaPtr& item : items)
        if (item && item->kind == kind)
            return item;
    return items.empty() ? MetaPtr{} : items.back();
}

int SelectPairValue(int itemId)
{
    return itemId == 14 ? 0 : itemId == 15 ? 1 : -1;
}

int SelectPhaseValue(int itemId)
{
    switch (itemId) {
    case 16:
        return 0;
    case 18:
        return 1;
    case 17:
        return 2;
    case 20:
        return 3;
    default:
        return -1;
    }
}

int SelectStatValue(int itemId)
{
    return itemId >= 222 && itemId <= 230 ? itemId - 222 : -1;
}

int SelectInterStatValue(int itemId)
{
    return itemId >= 231 && itemId <= 238 ? itemId - 231 : -1;
}

unsigned GetItemCount(const data::CQwIECHarmonicData* data, const MetaPtr& item)
{
    if (!data || !item || item->kind < 0 || item->kind > kKindBarSubGroups)
        return 0;
    // Index records count as one row without a look at the element or the bytes, so GetItemValue
    // can still fail for that row.
    if (item->kind == kKindStat || item->kind == kKindInterStat)
        return 1;
    Layout layout;
    if (!LayoutOf(*data, *item, layout))
        return 0;
    // The count is the frame's word; the rows must lie in the frame as well.
    const uint64_t held = layout.rows.size() / layout.rowSize;
    // With 1000 bytes of 32-byte rows and a stated count of 50, held is 31 and 31 is returned; a
    // partial last row is not counted.
    return static_cast<unsigned>(std::min<uint64_t>(layout.count, held));
}

bool GetItemValue(int row, const data::CQwIECHarmonicData* data, const MetaPtr& item, double* out)
{
    if (!data || !item || !out || row < 0)
        return false;
    Layout layout;
    if (!LayoutOf(*data, *item, layout) || layout.rows.empty())
        return false;
    const uint64_t at = static_cast<uint64_t>(row) * layout.rowSize;
    // A row must fit whole, except row 0 of a one-row block: a shorter record still gives the
    // values that lie inside it, and the read below refuses the others.
    if (at + layout.rowSize > layout.rows.size() && !(layout.count == 1 && at == 0))
        return false;
    const int which = layout.select(item->itemId);
    if (which < 0) {
        *out = 0;
        return true;
    }
    // Item 224 of an index record selects position 2, so its double is read at byte 16.
    const auto value = bytes::readAt<double>(layout.rows, at + 8 * static_cast<uint64_t>(which));
    if (!value)
        return false;
    *out = *value;
    return true;
}

// Offset 72 lies just past the nine values SelectStatValue can reach (positions 0 to 8, bytes 0 to
// 71), hence the direct read.
bool GetLambda(const data::CQwIECHarmonicData* data, int element, double* out)
{
    if (!data || element < 0 || !out)
        return false;
    const auto value =
        bytes::readAt<double>(data->GetStatValues(static_cast<uint32_t>(element)), kLambdaOffset);
    if (!value)
        return false;
    *out = *value;
    return true;
}

} // namespace overtonelist

/*
 * Sizes a header block from a table of layout rows and writes the offsets of its arrays into the
 * head. FillLayoutOffsets takes the expected size from LayoutBlockSize, checks the slots, then
 * moves a cursor over the rows. Sizing and filling must therefore get the same rows, counts and
 * chunk size.
 */
#include "base/records/BlockLayout.h"

namespace records {

namespace {

// Bytes behind the head that one row takes.
uint64_t rowBytes(const LayoutRow& row, uint32_t elements, uint32_t groups, uint32_t chunk)
{
    switch (row.kind) {
    case 1:
        return uint64_t(elements) * row.size;
    case 2:
        return uint64_t(groups) * row.size;
    case 3:
        return uint64_t(row.size / 4) * chunk;
    default:
        return 0;
    }
}

} // namespace

// Arrays are packed without padding: the kind 1 rows of kQwDataHdrLayout take 27 bytes per
// element, so 2 elements give 72 + 54 = 126.
uint64_t LayoutBlockSize(std::span<const LayoutRow> rows, uint32_t elements, uint32_t groups, uint32_t chunk)
{
    if (rows.empty())
        return 0;
    uint64_t size = kBlockHeadSize;
    for (const LayoutRow& row : rows)
        size += rowBytes(row, elements, groups, chunk);
    return size;
}

bool FillLayoutOffsets(bytes::MutableBytes block, std::span<const LayoutRow> rows, uint32_t elements,
                       uint32_t groups, uint32_t chunk)
{
    const uint64_t size = LayoutBlockSize(rows, elements, groups, chunk);
    // Offsets must fit the 32-bit slots; every slot must lie inside the head.
    if (size == 0 || block.size() != size || size > UINT32_MAX)
        return false;
    // All rows are checked before the first write, so that a bad row leaves the block untouched.
    for (const LayoutRow& row : rows) {
        const uint64_t slots = row.kind == 3 ? row.size / 4 : (row.kind == 1 || row.kind == 2 ? 1 : 0);
        if (uint64_t(row.offset) + 4 * slots > kBlockHeadSize)
            return false;
    }
    uint64_t cursor = kBlockHeadSize;
    for (const LayoutRow& row : rows) {
        if (row.kind == 1 || row.kind == 2) {
            bytes::writeAt<uint32_t>(block, row.offset, static_cast<uint32_t>(cursor));
            cursor += rowBytes(row, elements, groups, chunk);
        } else if (row.kind == 3) {
            // A row of size 12 with chunk 256 fills three adjacent slots with offsets 256 bytes
            // apart.
            for (uint32_t i = 0; i < row.size / 4; ++i) {
                bytes::writeAt<uint32_t>(block, row.offset + 4 * i, static_cast<uint32_t>(cursor));
                cursor += chunk;
            }
        }
    }
    return cursor == size;
}

} // namespace records

#pragma once

// Layout tables of the header block: the rows that say where each array of a block lives. The SCPI
// decoder and the record readers size and lay out header blocks through these functions only.
//
// A block is a 72-byte head followed by its arrays. Row kinds:
//   0 value inside the head (nothing behind the head),
//   1 per-element array: c x size bytes, its pointer slot at `offset`,
//   2 per-group array:   g x size bytes, its pointer slot at `offset`,
//   3 size / 4 pointer slots from `offset` on, each to a chunk of `chunk` bytes.
// Arrays follow the head in row order, each directly behind the previous one.

#include "base/records/RecordBytes.h"

#include <array>
#include <cstdint>
#include <span>

namespace records {

struct LayoutRow {
    uint32_t kind;
    uint32_t offset;
    uint32_t size;
    uint32_t reserved;
};

inline constexpr uint32_t kBlockHeadSize = 72;
inline constexpr uint32_t kDefaultChunkSize = 256;

// The analyser's header-block table: 13 rows.
inline constexpr std::array<LayoutRow, 13> kQwDataHdrLayout = {{
    {1, 0, 4, 0},
    {1, 4, 4, 0},
    {1, 8, 1, 0},
    {1, 12, 1, 0},
    {1, 16, 1, 0},
    {0, 20, 1, 0},
    {0, 21, 1, 0},
    {0, 24, 4, 0},
    {1, 28, 8, 0},
    {1, 32, 8, 0},
    {0, 40, 8, 0},
    {0, 48, 8, 0},
    {0, 56, 16, 0},
}};

// Block size: 72 + c x size (kind 1), g x size (kind 2), size / 4 x chunk (kind 3) over the rows; 0 for an
// empty table. 64-bit so that absurd counts cannot wrap.
ORVIX_EXPORT uint64_t LayoutBlockSize(std::span<const LayoutRow> rows, uint32_t elements, uint32_t groups,
                                      uint32_t chunk = kDefaultChunkSize);

// Writes the block-relative offset of every array into its pointer slot(s), walking the rows from 72 on.
// True when the block is exactly LayoutBlockSize bytes and the walk ends at its end; false (block
// unchanged) otherwise.
ORVIX_EXPORT bool FillLayoutOffsets(bytes::MutableBytes block, std::span<const LayoutRow> rows,
                                    uint32_t elements, uint32_t groups, uint32_t chunk = kDefaultChunkSize);

} // namespace records

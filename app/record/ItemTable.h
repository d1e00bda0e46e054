#pragma once

// The measured-value item table that both legacy binary records and instrument CSV files name their values
// by: item ids 2 to 99, each with the record of QW_DATA_EX that receives it and the value's byte offset in
// that record. Ids 0, 1 and anything above 99 have no row.

#include "base/records/QwDataEx.h"

#include <cstdint>
#include <optional>

namespace record {

struct ItemPlace {
    QwDataExRecord record;
    uint32_t offset;   // byte offset of the double within the record
    bool group;        // a group (sigma) item rather than a channel item
    bool user = false; // id 99: a user-defined function result (user_data slot)
};

// The row of an item id, nullopt for an id without one.
constexpr std::optional<ItemPlace> ItemPlaceOf(int id)
{
    if (id >= 2 && id <= 21)
        return ItemPlace{QwDataExRecord::normal, 16u + 8u * static_cast<uint32_t>(id - 2), false};
    if (id == 22 || id == 23)
        return ItemPlace{QwDataExRecord::normal, 8u * static_cast<uint32_t>(id - 22), false};
    if (id >= 24 && id <= 27)
        return ItemPlace{QwDataExRecord::power, 8u * static_cast<uint32_t>(id - 24), false};
    if (id >= 28 && id <= 47)
        return ItemPlace{QwDataExRecord::harmonic, 8u * static_cast<uint32_t>(id - 28), false};
    if (id >= 48 && id <= 61)
        return ItemPlace{QwDataExRecord::integ_channel, 8u * static_cast<uint32_t>(id - 48), false};
    if (id >= 62 && id <= 87)
        return ItemPlace{QwDataExRecord::sigma, 8u * static_cast<uint32_t>(id - 62), true};
    if (id >= 88 && id <= 98)
        return ItemPlace{QwDataExRecord::integ_group, 8u * static_cast<uint32_t>(id - 88), true};
    if (id == 99)
        return ItemPlace{QwDataExRecord::normal, 0, false, true};
    return std::nullopt;
}

} // namespace record

#pragma once

// Where the vector display finds each value it shows: given a terminal item (function code, element index,
// order) the value, or the array of values, in the display's copies of an update's header and extended
// records, and how many there are. Values are read in place: a float array is a view into the copy (valid
// while the copy is), a double is carried by value.

#include "terminal/items/TerminalItem.h"

#include "base/records/QwData.h"

#include <array>
#include <cstdint>

struct ChannelValue {
    enum class Type { None, Float, Double };
    Type type = Type::None;
    records::Array<float> floats; // Type::Float: entries floatFirst .. floatFirst + floatCount - 1
    std::uint32_t floatFirst = 0;
    std::uint32_t floatCount = 0;
    std::array<double, 4> doubles{}; // Type::Double: doubleCount entries
    std::uint32_t doubleCount = 0;

    std::uint32_t count() const
    {
        return type == Type::Float ? floatCount : type == Type::Double ? doubleCount : 0;
    }
    bool empty() const { return count() == 0; }
    // Entry i as a double (float entries widened); NaN beyond the values.
    double at(std::uint32_t i = 0) const;
};

// True when the item's code has an entry in the locator's table (also when no value was found); false for
// other codes, without a header or its channel-valid flags, and when the element index is not one the code
// accepts (a channel must have its valid flag set). A single double that is not finite is no value; float
// entries are passed on as they are. counts are the display's own.
bool FindChannelValues(const QW_DATA_HDR* header, const TerminalItem& item, const QW_DATA_EX* extended,
                       const QW_DATA* samples, const FrameCounts& counts, ChannelValue* out);

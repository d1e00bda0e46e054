#pragma once

// What the report-row filters read of a report view's item configuration: categories looked up by name,
// each with a channel list (one entry per element, or per motor, or the one user entry) and a group list
// (one entry per wiring group); an entry has a shown flag and an ordered item list, addressed by position;
// an item has a shown flag, a lower and an upper limit in the item's unit, a unit text, a range-check flag
// and an order flag. The configuration also holds the selected harmonic orders, in the user's order.
// The report view's configuration implements it; the filters only read, on one thread at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace data {

struct Qw75ConfigItem {
    bool shown = false;
    double lower = 0;
    double upper = 0;
    std::string_view unit; // valid while the configuration is not changed
    bool rangeCheck = false;
    bool perOrder = false;
};

class IQw75ItemConfig {
public:
    enum class List { Channel, Group };
    static constexpr int kNoCategory = -1;

    // The category of that name, or kNoCategory.
    virtual int FindCategory(std::string_view name) const = 0;
    virtual size_t EntryCount(int category, List list) const = 0;
    virtual bool EntryShown(int category, List list, size_t entry) const = 0;
    virtual size_t ItemCount(int category, List list, size_t entry) const = 0;
    // False (out unchanged) when the category, entry or item position does not exist.
    virtual bool GetItem(int category, List list, size_t entry, size_t item, Qw75ConfigItem& out) const = 0;
    virtual std::span<const int32_t> SelectedOrders() const = 0;

protected:
    ~IQw75ItemConfig() = default;
};

} // namespace data

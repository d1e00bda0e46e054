#pragma once

// An item configuration that shows every item of the normal data kind's categories, for any entry, with
// the harmonic orders 1 and 3 selected and no range check: what the record dump prints and the filter
// benchmark runs.

#include "data/Qw75ItemConfig.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qw75bench {

class AllItemsConfig : public data::IQw75ItemConfig {
public:
    // Item counts of the channel and group entries, by category.
    static constexpr std::array<std::string_view, 5> kNames = {"Normal", "Harmonic", "Motor", "Userdef",
                                                               "UserDefFunc"};
    static constexpr std::array<size_t, 5> kChannelItems = {41, 40, 12, 8, 20};
    static constexpr std::array<size_t, 5> kGroupItems = {45, 24, 0, 0, 0};

    int FindCategory(std::string_view name) const override
    {
        for (size_t i = 0; i < kNames.size(); ++i)
            if (kNames[i] == name)
                return static_cast<int>(i);
        return kNoCategory;
    }
    size_t EntryCount(int, List) const override { return 64; }
    bool EntryShown(int, List, size_t) const override { return true; }
    size_t ItemCount(int category, List list, size_t) const override
    {
        if (category < 0 || static_cast<size_t>(category) >= kNames.size())
            return 0;
        return (list == List::Channel ? kChannelItems : kGroupItems)[static_cast<size_t>(category)];
    }
    bool GetItem(int category, List list, size_t entry, size_t item, data::Qw75ConfigItem& out) const override
    {
        if (item >= ItemCount(category, list, entry))
            return false;
        out = {true, 0.0, 0.0, {}, false, false};
        return true;
    }
    std::span<const int32_t> SelectedOrders() const override { return m_orders; }

private:
    std::array<int32_t, 2> m_orders = {1, 3};
};

} // namespace qw75bench

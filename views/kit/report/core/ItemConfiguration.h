#pragma once

// The report's item configuration: for each category of measured items, per element (channel entry) and
// per sigma group (group entry), the items with their show flag, limits and filter flags. It lives in the
// display configuration store, section "Tabulon", one text value per key "<category>_Channel_<n>" or
// "<category>_Group_<n>": the entry name and flag, then seven tokens per item (name, show, min, max,
// text, filter, perOrder), tokens separated by any run of spaces and colons.
//
// One configuration per view, used on one thread at a time (the user-interface thread, or the analysis
// worker while the modal progress dialog is up).

#include "data/Qw75ItemConfig.h"

#include <cstdint>
#include <string>
#include <vector>

class DisplayConfiger;

namespace tabulon {

struct ItemSetting {
    std::string name; // UTF-8, no blanks or colons
    bool show = false;
    double min = 0.0;
    double max = 0.0;
    std::string text; // carried unchanged; the unit of the IEC items
    bool filter = false;
    bool perOrder = false;
};

struct ItemEntry {
    std::string name;
    bool enabled = false;
    std::vector<ItemSetting> items;
    // The key number the entry was read from (1-based); a save writes the entry back under it, so an
    // entry left out on loading moves no other entry to its key.
    int key = 0;
};

struct ItemCategory {
    std::string name;
    bool enabled = false;
    std::vector<ItemEntry> channels;
    std::vector<ItemEntry> groups;
};

// Category names in load order.
inline constexpr const char* kCategoryNames[] = {"Normal",   "Harmonic",  "Motor", "Userdef",  "UserDefFunc",
                                                 "SubGroup", "ISubGroup", "Stat",  "InterStat"};
// The QW750 series' report keeps four more categories (cycle, FFT and flicker data) after these, and seven
// motor channels.
inline constexpr const char* kQw75CategoryNames[] = {
    "Normal", "Harmonic",  "Motor",       "Userdef",    "UserDefFunc", "SubGroup", "ISubGroup",
    "Stat",   "InterStat", "CycleNormal", "CycleMotor", "FFTNormal",   "Flicker"};
inline constexpr const char kTabulonSection[] = "Tabulon";

// Whose report the configuration serves: the analysers' (nine categories, save kinds 1 and 2) or the QW750
// series' (thirteen categories, save kinds 1 to 5).
enum class ItemLayout { Analysers, Qw750 };

// The report-row filters of the data family read it through their configuration interface: entry n is
// the entry stored under key n + 1, the item's text is its unit, its filter flag the range check.
class ORVIX_EXPORT ItemConfiguration : public data::IQw75ItemConfig {
public:
    explicit ItemConfiguration(DisplayConfiger* store, ItemLayout layout = ItemLayout::Analysers)
        : m_store(store), m_layout(layout)
    {
    }
    virtual ~ItemConfiguration() = default;
    ItemConfiguration(const ItemConfiguration&) = default;
    ItemConfiguration& operator=(const ItemConfiguration&) = default;

    // ---- data::IQw75ItemConfig
    int FindCategory(std::string_view name) const override;
    size_t EntryCount(int category, List list) const override;
    bool EntryShown(int category, List list, size_t entry) const override;
    size_t ItemCount(int category, List list, size_t entry) const override;
    bool GetItem(int category, List list, size_t entry, size_t item,
                 data::Qw75ConfigItem& out) const override;
    std::span<const int32_t> SelectedOrders() const override { return orders; }

    DisplayConfiger* store() const { return m_store; }
    ItemLayout layout() const { return m_layout; }
    int section = 0;
    std::vector<ItemCategory> categories;
    // Harmonic orders of the order-dependent items (0 the dc component).
    std::vector<int32_t> orders;

private:
    const std::vector<ItemEntry>* Entries(int category, List list) const;
    const ItemEntry* EntryAt(int category, List list, size_t entry) const;

    DisplayConfiger* m_store;
    ItemLayout m_layout = ItemLayout::Analysers;
};

// Reads the nine categories (thirteen for the QW750 layout); false without a store or when the store gives no
// section.
ORVIX_EXPORT bool LoadItemCategories(ItemConfiguration& config);
// Reads key (entry number `number`) and appends its entry; a missing key adds none.
ORVIX_EXPORT void ReadItemList(std::vector<ItemEntry>& entries, const std::string& key,
                               ItemConfiguration& config, int number);
// The first category of that name, or null.
ORVIX_EXPORT ItemCategory* FindItemCategory(const std::string& name, ItemConfiguration& config);
ORVIX_EXPORT const ItemCategory* FindItemCategory(const std::string& name, const ItemConfiguration& config);
// Kind 1 writes Normal, Harmonic, Motor, Userdef and UserDefFunc, kind 2 SubGroup, ISubGroup, Stat and
// InterStat, each entry under its own key, then saves the file once; in the QW750 layout kind 3 writes
// CycleNormal and CycleMotor, kind 4 FFTNormal, kind 5 Flicker; any other kind writes nothing (true).
// False when the configuration has no section (or the file could not be written).
ORVIX_EXPORT bool SaveItemCategories(ItemConfiguration& config, int kind);
// Whether an order-dependent item is shown: kind 1 Harmonic positions 9 to 25 (17 to 39 in the QW750
// layout), kind 2 SubGroup (else ISubGroup) positions 0 to 3, in enabled channel entries only; in the QW750
// layout kind 4 (FFT) always, as its orders are fixed.
ORVIX_EXPORT bool HasOrderItemsShown(int kind, const ItemConfiguration& config);

// The stored text of an entry (its flag always written "true", limits with four decimals).
ORVIX_EXPORT std::string FormatItemEntry(const ItemEntry& entry);
// The entry a stored text describes; false for a text of fewer than two tokens.
ORVIX_EXPORT bool ParseItemEntry(const std::string& text, ItemEntry& entry);

} // namespace tabulon

/*
 * Loads the item configuration from the display store into memory, writes parts of it back, and
 * answers questions about which items are shown. Fixed per-layout tables say which keys each
 * category has and which save kind writes it, and loading and saving both walk them. Loading also
 * sets the section that saving needs, so it has to come first. Each entry carries its 1-based key
 * number, and the const queries find entries by that number rather than by their place in the
 * vector.
 */
#include "views/kit/report/core/ItemConfiguration.h"

#include <algorithm>

#include "app/shell/services/DisplayConfiger.h"
#include "base/StringFunctions.h"

#include <charconv>
#include <span>
#include <cstdio>
#include <memory>

namespace tabulon {

namespace {

struct CategoryKeys {
    int channels;
    int groups;
    int saveKind;
};
// By load position: channel keys, group keys, and the save kind that writes the category.
constexpr CategoryKeys kKeys[] = {{7, 3, 1}, {7, 3, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1},
                                  {7, 0, 2}, {7, 0, 2}, {7, 0, 2}, {7, 0, 2}};
// The tables are matched by position alone, so a category name added without its row of keys must
// not compile.
static_assert(std::size(kKeys) == std::size(kCategoryNames));
// Read a row as channel keys, group keys, save kind: {7, 3, 3} at position 9 means _Channel_1 to 7
// and _Group_1 to 3, written only by a save of kind 3.
constexpr CategoryKeys kQw75Keys[] = {{7, 3, 1}, {7, 3, 1}, {7, 0, 1}, {1, 0, 1}, {1, 0, 1},
                                      {7, 0, 2}, {7, 0, 2}, {7, 0, 2}, {7, 0, 2}, {7, 3, 3},
                                      {7, 0, 3}, {7, 3, 4}, {7, 0, 5}};
static_assert(std::size(kQw75Keys) == std::size(kQw75CategoryNames));

// The categories of a layout and their keys, by load position.
struct CategoryTable {
    // Both are views of equal length, and keys[i] belongs to names[i].
    std::span<const char* const> names;
    std::span<const CategoryKeys> keys;
};

CategoryTable TableOf(ItemLayout layout)
{
    if (layout == ItemLayout::Qw750)
        return {kQw75CategoryNames, kQw75Keys};
    return {kCategoryNames, kKeys};
}

// Frees a store string through the release function it carries itself, so every early return and
// continue below gives it back.
struct ReleaseString {
    void operator()(ConfigString* s) const
    {
        if (s && s->release)
            s->release(s);
    }
};
using StringHolder = std::unique_ptr<ConfigString, ReleaseString>;

// Builds the store key of one entry: "Harmonic", "_Channel_" and 3 give "Harmonic_Channel_3".
std::string KeyName(const std::string& category, const char* kind, int number)
{
    return category + kind + std::to_string(number);
}

// Splits at spaces and colons alike. Runs of separators count as one, so no token is ever empty
// and positions count only real texts.
std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> out;
    size_t k = 0;
    while (k < text.size()) {
        while (k < text.size() && (text[k] == ' ' || text[k] == ':'))
            ++k;
        const size_t start = k;
        while (k < text.size() && text[k] != ' ' && text[k] != ':')
            ++k;
        if (k > start)
            out.push_back(text.substr(start, k - start));
    }
    return out;
}

std::string FourDecimals(double value)
{
    char buffer[64];
    // to_chars ignores the locale, so the decimal separator is always a point: 3.14159 becomes
    // "3.1416". A number too long for the buffer is written as "0.0000".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.0000");
}

const char* Flag(bool on)
{
    return on ? "true" : "false";
}

bool WriteEntries(ItemConfiguration& config, const ItemCategory& category,
                  const std::vector<ItemEntry>& entries, const char* kind, int keys)
{
    bool ok = true;
    for (const ItemEntry& entry : entries) {
        // Keys the category does not have are skipped without counting as a failure; with 0 group
        // keys nothing is written.
        if (entry.key < 1 || entry.key > keys)
            continue;
        // The write stands left of && so that one failed entry does not keep the later ones from
        // being written.
        ok = config.store()->SetString(config.section, KeyName(category.name, kind, entry.key).c_str(),
                                       FormatItemEntry(entry).c_str()) &&
             ok;
    }
    return ok;
}

} // namespace

bool ParseItemEntry(const std::string& text, ItemEntry& entry)
{
    const std::vector<std::string> tokens = Tokens(text);
    // Name and enabled flag are the minimum; on failure the entry is left as it was.
    if (tokens.size() < 2)
        return false;
    entry.name = tokens[0];
    entry.enabled = tokens[1] == "true";
    entry.items.clear();
    // After the two leading tokens each item takes seven. With 16 tokens k = 2 and k = 9 are read,
    // since 9 + 7 = 16; an incomplete group at the end is dropped.
    for (size_t k = 2; k + 7 <= tokens.size(); k += 7) {
        ItemSetting item;
        item.name = tokens[k];
        item.show = tokens[k + 1] == "true";
        item.min = Utility::LeadingNumber(tokens[k + 2]);
        item.max = Utility::LeadingNumber(tokens[k + 3]);
        item.text = tokens[k + 4];
        item.filter = tokens[k + 5] == "true";
        item.perOrder = tokens[k + 6] == "true";
        entry.items.push_back(std::move(item));
    }
    return true;
}

std::string FormatItemEntry(const ItemEntry& entry)
{
    std::string out = entry.name + ":true";
    for (const ItemSetting& item : entry.items) {
        out += ' ';
        out += item.name + ':' + Flag(item.show) + ':' + FourDecimals(item.min) + ':' +
               FourDecimals(item.max) + ':' + item.text + ':' + Flag(item.filter) + ':' + Flag(item.perOrder);
    }
    return out;
}

void ReadItemList(std::vector<ItemEntry>& entries, const std::string& key, ItemConfiguration& config,
                  int number)
{
    if (!config.store())
        return;
    const StringHolder value(config.store()->GetString(config.section, key.c_str(), nullptr));
    if (!value || !value->text)
        return;
    ItemEntry entry;
    // A value of fewer than two tokens names no entry: it is left out like a missing key.
    if (!ParseItemEntry(std::string(value->text, static_cast<size_t>(value->length)), entry))
        return;
    // The key number is kept because missing keys leave gaps: with keys 1 and 3 present, key 3
    // sits at index 1.
    entry.key = number;
    entries.push_back(std::move(entry));
}

bool LoadItemCategories(ItemConfiguration& config)
{
    if (!config.store())
        return false;
    // This is stored before the check, so a failed lookup leaves section at 0, which makes later
    // saves fail, while the categories loaded earlier stay.
    config.section = config.store()->GetDisplay(kTabulonSection);
    if (config.section == 0)
        return false;
    config.categories.clear();
    const CategoryTable table = TableOf(config.layout());
    for (size_t position = 0; position < table.names.size(); ++position) {
        const std::string name = table.names[position];
        ItemCategory category;
        {
            // The null default tells a missing key from a stored value. A missing category is left
            // out altogether, so an index into categories can differ from the load position.
            const StringHolder value(config.store()->GetString(config.section, name.c_str(), nullptr));
            if (!value)
                continue;
            category.name = name;
            category.enabled = value->text && std::string(value->text) == "true";
        }
        for (int n = 1; n <= table.keys[position].channels; ++n)
            ReadItemList(category.channels, KeyName(name, "_Channel_", n), config, n);
        for (int n = 1; n <= table.keys[position].groups; ++n)
            ReadItemList(category.groups, KeyName(name, "_Group_", n), config, n);
        config.categories.push_back(std::move(category));
    }
    return true;
}

ItemCategory* FindItemCategory(const std::string& name, ItemConfiguration& config)
{
    for (ItemCategory& category : config.categories)
        if (category.name == name)
            return &category;
    return nullptr;
}

const ItemCategory* FindItemCategory(const std::string& name, const ItemConfiguration& config)
{
    for (const ItemCategory& category : config.categories)
        if (category.name == name)
            return &category;
    return nullptr;
}

bool SaveItemCategories(ItemConfiguration& config, int kind)
{
    const CategoryTable table = TableOf(config.layout());
    const int kinds = config.layout() == ItemLayout::Qw750 ? 5 : 2;
    // A kind the layout does not have is a successful no-op, decided before the store is looked
    // at.
    if (kind < 1 || kind > kinds)
        return true;
    if (config.section == 0 || !config.store())
        return false;
    bool ok = true;
    for (size_t position = 0; position < table.names.size(); ++position) {
        const CategoryKeys& keys = table.keys[position];
        if (keys.saveKind != kind)
            continue;
        // Looked up by name, because categories absent at load shift the indices.
        const ItemCategory* category = FindItemCategory(table.names[position], config);
        if (!category)
            continue;
        ok = WriteEntries(config, *category, category->channels, "_Channel_", keys.channels) && ok;
        ok = WriteEntries(config, *category, category->groups, "_Group_", keys.groups) && ok;
    }
    // One write of the file for the whole save.
    return config.store()->Save() && ok;
}

bool HasOrderItemsShown(int kind, const ItemConfiguration& config)
{
    const auto shownIn = [&config](const char* name, size_t first, size_t last) {
        const ItemCategory* category = FindItemCategory(name, config);
        if (!category)
            return false;
        for (const ItemEntry& entry : category->channels) {
            if (!entry.enabled)
                continue;
            // The range is inclusive and cut to the items present: with 12 items, positions 9 to
            // 25 come down to 9 to 11.
            for (size_t p = first; p <= last && p < entry.items.size(); ++p)
                if (entry.items[p].show)
                    return true;
        }
        return false;
    };
    const bool qw75 = config.layout() == ItemLayout::Qw750;
    if (kind == 1)
        return qw75 ? shownIn("Harmonic", 17, 39) : shownIn("Harmonic", 9, 25);
    if (kind == 4 && qw75)
        return true;
    if (kind == 2)
        return shownIn("SubGroup", 0, 3) || shownIn("ISubGroup", 0, 3);
    return false;
}

// ---- The filters' view of the configuration: entry n is the one stored under key n + 1, as the frame
// table reads them.

int ItemConfiguration::FindCategory(std::string_view name) const
{
    for (size_t i = 0; i < categories.size(); ++i)
        if (categories[i].name == name)
            return static_cast<int>(i);
    return kNoCategory;
}

const std::vector<ItemEntry>* ItemConfiguration::Entries(int category, List list) const
{
    if (category < 0 || static_cast<size_t>(category) >= categories.size())
        return nullptr;
    const ItemCategory& c = categories[static_cast<size_t>(category)];
    return list == List::Channel ? &c.channels : &c.groups;
}

const ItemEntry* ItemConfiguration::EntryAt(int category, List list, size_t entry) const
{
    const auto* entries = Entries(category, list);
    if (!entries)
        return nullptr;
    // The test for a positive key comes before the cast, which would turn a negative key into a
    // huge number.
    for (const ItemEntry& e : *entries)
        if (e.key > 0 && static_cast<size_t>(e.key) == entry + 1)
            return &e;
    return nullptr;
}

// Gives the highest key, not the number of entries: keys 1 and 3 give 3, and entry 1 in between is
// then reported as not shown with 0 items.
size_t ItemConfiguration::EntryCount(int category, List list) const
{
    const auto* entries = Entries(category, list);
    size_t count = 0;
    if (entries)
        for (const ItemEntry& e : *entries)
            count = std::max(count, static_cast<size_t>(std::max(e.key, 0)));
    return count;
}

bool ItemConfiguration::EntryShown(int category, List list, size_t entry) const
{
    const ItemEntry* e = EntryAt(category, list, entry);
    return e && e->enabled;
}

size_t ItemConfiguration::ItemCount(int category, List list, size_t entry) const
{
    const ItemEntry* e = EntryAt(category, list, entry);
    return e ? e->items.size() : 0;
}

bool ItemConfiguration::GetItem(int category, List list, size_t entry, size_t item,
                                data::Qw75ConfigItem& out) const
{
    const ItemEntry* e = EntryAt(category, list, entry);
    if (!e || item >= e->items.size())
        return false;
    const ItemSetting& s = e->items[item];
    // Filled by position without the item's name, so the order here must follow the fields of
    // data::Qw75ConfigItem. When false is returned, out is untouched.
    out = {s.show, s.min, s.max, s.text, s.filter, s.perOrder};
    return true;
}

} // namespace tabulon

/*
 * Moves the item configuration between a key-value store and the categories held in memory. Open
 * or Use must choose the store first; each successful load then appends one category, whose lists
 * ParseItemList decodes from one text value apiece, and Save writes them back through
 * FormatItemList. A list remembers the number of the key it came from, and both Save and ListFor
 * go by that number, not by the list's position. Without a store or its section, loading and
 * saving return false.
 */
#include "views/PMTabulon/core/PmDisplayConfig.h"

#include "app/shell/services/DisplayConfiger.h"
#include "app/shell/services/TinyXMLConfiger.h"
#include "base/ProgramFolder.h"
#include "base/StringFunctions.h"

#include <cstdio>
#include <filesystem>
#include <cstdlib>

namespace pmtabulon {

namespace {

constexpr int kChannels = 3;
// Tokens per item, in order: caption, shown, minimum, maximum, unit, range check, data key.
// ParseItemList and FormatItemList must agree on this order.
constexpr size_t kItemFields = 7;

// A ConfigString brings its own release function, which must be used in place of delete. The text
// goes with it, so it has to be copied while the holder lives.
struct ReleaseString {
    void operator()(ConfigString* s) const
    {
        if (s && s->release)
            s->release(s);
    }
};
using StringHolder = std::unique_ptr<ConfigString, ReleaseString>;

// ParseItemList takes exactly "true" as true and any other text as false.
const char* Bool(bool value)
{
    return value ? "true" : "false";
}

std::string Limit(double value)
{
    // Large enough for the longest finite double, which has 309 digits before the point. Four
    // decimals are kept, so 1.23456 is stored as 1.2346.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    return buffer;
}

} // namespace

PMDisplayConfig::PMDisplayConfig() = default;
PMDisplayConfig::~PMDisplayConfig() = default;

// Does nothing once a store is set, whether by an earlier Open or by Use, even if path differs.
void PMDisplayConfig::Open(const std::string& path)
{
    if (m_store)
        return;
    std::string file = path;
    if (file.empty()) {
        // A data folder without the file (first start) takes the one the program folder ships.
        file = Utility::JoinPath(Utility::GetConfigFolder(), "Current/pm_display.xml");
        // The error code overloads do not throw on file system failures; a failed copy is ignored
        // and the store is still created for that path.
        std::error_code error;
        if (!std::filesystem::exists(file, error)) {
            std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
            std::filesystem::copy_file(
                Utility::JoinPath(Utility::GetProgramFolder(), "Config/Current/pm_display.xml"), file, error);
        }
    }
    m_owned = std::make_unique<TinyXMLConfiger>(file);
    Use(m_owned.get());
}

// Keeps a plain pointer, so a store passed in from outside must outlive its use here. The section
// belongs to this store, so both are always set together.
void PMDisplayConfig::Use(DisplayConfiger* store)
{
    m_store = store;
    m_section = store ? store->GetDisplay("PMTabulon") : 0;
}

PMItemList ParseItemList(const std::string& value)
{
    std::vector<std::string> tokens;
    // Blanks and colons both separate, which flattens head and items into one run of tokens. A
    // caption, unit or key containing either would shift the fields after it.
    Utility::splitStringA(value, " :", tokens);
    PMItemList list;
    if (!tokens.empty())
        list.name = tokens[0];
    list.enabled = tokens.size() > 1 && tokens[1] == "true";
    // "A:true U:true:0:10:V:false:k" gives nine tokens: two for the head and seven for one item.
    // An incomplete item at the end is dropped.
    for (size_t k = 2; k + kItemFields <= tokens.size(); k += kItemFields) {
        PMItemSetting item;
        item.caption = tokens[k];
        item.shown = tokens[k + 1] == "true";
        // strtod gives 0 for text that is not a number.
        item.minimum = std::strtod(tokens[k + 2].c_str(), nullptr);
        item.maximum = std::strtod(tokens[k + 3].c_str(), nullptr);
        item.unit = tokens[k + 4];
        item.rangeCheck = tokens[k + 5] == "true";
        item.dataKey = tokens[k + 6];
        list.items.push_back(std::move(item));
    }
    return list;
}

std::string FormatItemList(const PMItemList& list)
{
    // The head is always written enabled.
    std::string value = list.name + ":true";
    for (const PMItemSetting& item : list.items)
        value += " " + item.caption + ":" + Bool(item.shown) + ":" + Limit(item.minimum) + ":" +
                 Limit(item.maximum) + ":" + item.unit + ":" + Bool(item.rangeCheck) + ":" + item.dataKey;
    return value;
}

bool PMDisplayConfig::LoadCategory(const char* name, int groups, bool noChannel)
{
    if (!m_store || !m_section)
        return false;
    const StringHolder head(m_store->GetString(m_section, name, nullptr));
    // The category's own key decides whether it exists; without it nothing is appended. A missing
    // list further down is merely skipped.
    if (!head)
        return false;
    PMItemCategory category;
    category.name = name;
    category.enabled = head->text && std::string(head->text) == "true";
    auto read = [&](std::vector<PMItemList>& lists, const std::string& key, int number) {
        const StringHolder value(m_store->GetString(m_section, key.c_str(), nullptr));
        if (!value || !value->text)
            return;
        lists.push_back(ParseItemList(std::string(value->text, static_cast<size_t>(value->length))));
        // If only channels 1 and 3 are stored, they sit at positions 0 and 1 with keys 1 and 3.
        lists.back().key = number;
    };
    for (int n = 1; n <= kChannels; ++n)
        read(category.channels, std::string(name) + "_Channel_" + std::to_string(n), n);
    for (int n = 1; n <= groups; ++n)
        read(category.groups, std::string(name) + "_Group_" + std::to_string(n), n);
    if (noChannel)
        read(category.noChannel, std::string(name) + "_No_Channel", 1);
    categories.push_back(std::move(category));
    return true;
}

bool PMDisplayConfig::LoadNormal()
{
    return LoadCategory("Normal", 1, false);
}

bool PMDisplayConfig::LoadInteg()
{
    return LoadCategory("Integ", 1, true);
}

bool PMDisplayConfig::LoadHarmonic()
{
    return LoadCategory("Harmonic", 0, false);
}

bool PMDisplayConfig::Save()
{
    if (!m_store || !m_section)
        return false;
    bool ok = true;
    auto write = [&](const std::string& key, const PMItemList& list) {
        // The call stands before "&& ok", so the remaining lists are still written after one has
        // failed.
        ok = m_store->SetString(m_section, key.c_str(), FormatItemList(list).c_str()) && ok;
    };
    // Each category under its own keys, whatever its position; the lists that were loaded, no others.
    for (const PMItemCategory& category : categories) {
        if (category.name != "Normal" && category.name != "Integ" && category.name != "Harmonic")
            continue;
        // A list goes back under the key it came from, so one missing list does not shift the others.
        for (size_t n = 0; n < category.channels.size() && n < kChannels; ++n) {
            // A list without a key falls back to its position, the second one to key 2.
            const int key = category.channels[n].key > 0 ? category.channels[n].key : static_cast<int>(n) + 1;
            write(category.name + "_Channel_" + std::to_string(key), category.channels[n]);
        }
        if (category.name != "Harmonic" && !category.groups.empty())
            write(category.name + "_Group_1", category.groups[0]);
        if (category.name == "Integ" && !category.noChannel.empty())
            write(category.name + "_No_Channel", category.noChannel[0]);
    }
    // The store is saved even if a list could not be set; the result is then still false.
    return m_store->Save() && ok;
}

// The pointer leads into config.categories, so loading another category may invalidate it.
PMItemCategory* FindItemCategory(const std::string& name, PMDisplayConfig& config)
{
    for (PMItemCategory& category : config.categories)
        if (category.name == name)
            return &category;
    return nullptr;
}

// Uses the same key rule as Save: with keys 1 and 3 present, number 3 finds the second list and
// number 2 gives null.
PMItemList* ListFor(std::vector<PMItemList>& lists, int number)
{
    for (size_t k = 0; k < lists.size(); ++k)
        if ((lists[k].key > 0 ? lists[k].key : static_cast<int>(k) + 1) == number)
            return &lists[k];
    return nullptr;
}

} // namespace pmtabulon

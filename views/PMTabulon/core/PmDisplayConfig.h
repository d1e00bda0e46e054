#pragma once

// The report items the power-meter report shows, range-checks and exports: Config/Current/pm_display.xml,
// section "PMTabulon" of the display configuration store. Three categories (Normal, Integ, Harmonic), each
// with one item list per element, per Σ group and (Integ) for items of no element; item i of the lists of
// one category is the same quantity for each element. A list's value is its head "<name>:true" followed by
// one " caption:shown:minimum:maximum:unit:rangeCheck:dataKey" per item; limits are written "%.4f".

#include <memory>
#include <string>
#include <vector>

class DisplayConfiger;

namespace pmtabulon {

struct PMItemSetting {
    std::string caption;
    bool shown = false;
    double minimum = 0;
    double maximum = 0;
    std::string unit; // "----": no unit
    bool rangeCheck = false;
    std::string dataKey; // the CSV column's item name
};

struct PMItemList {
    int key = 0; // the number of the key it was read from (…_Channel_<key>), 0 for a new list
    std::string name;
    bool enabled = false;
    std::vector<PMItemSetting> items;
};

struct PMItemCategory {
    std::string name;
    bool enabled = false;
    std::vector<PMItemList> channels;  // per element, in element order (shorter when a key is missing)
    std::vector<PMItemList> groups;    // per Σ group (Normal and Integ)
    std::vector<PMItemList> noChannel; // items of no element (Integ)
};

class PMDisplayConfig {
public:
    PMDisplayConfig();
    ~PMDisplayConfig();
    PMDisplayConfig(const PMDisplayConfig&) = delete;
    PMDisplayConfig& operator=(const PMDisplayConfig&) = delete;

    // Opens the store of the file (UTF-8 path; by default <config folder>/Current/pm_display.xml) and its
    // section "PMTabulon" (created empty when missing). Once.
    void Open(const std::string& path = std::string());
    // Reads from a store the caller keeps.
    void Use(DisplayConfiger* store);

    // Each reads one category and appends it; false (nothing appended) when its key is missing.
    bool LoadNormal();
    bool LoadInteg();
    bool LoadHarmonic();
    // Writes every loaded list under its own category's keys (a category, list or group that was not
    // loaded writes nothing); false without an open section or when the file could not be written.
    bool Save();

    std::vector<PMItemCategory> categories;

private:
    bool LoadCategory(const char* name, int groups, bool noChannel);

    std::unique_ptr<DisplayConfiger> m_owned;
    DisplayConfiger* m_store = nullptr;
    int m_section = 0;
};

// The first category of that name, or null.
PMItemCategory* FindItemCategory(const std::string& name, PMDisplayConfig& config);
// The list of element or Σ group number (1-based) among a category's lists: the one read from that
// number's key, so that a key missing from the file leaves its own element without a list instead of
// handing it the next element's; a list made without a key stands for the number of its position.
PMItemList* ListFor(std::vector<PMItemList>& lists, int number);
// A list's stored value, and the list read from one (an incomplete trailing item is left out).
std::string FormatItemList(const PMItemList& list);
PMItemList ParseItemList(const std::string& value);

} // namespace pmtabulon

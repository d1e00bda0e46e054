#pragma once

// The standby-power report apart from its dialog: the report items as one table (check box id, caption,
// key, group, table label, bookmark, value), the ticks kept in "IEC62301 DossierCfg.ini", and the document
// written through a Docwright report object, by the template's bookmarks or, without the template, as
// tables. Runs on the user-interface thread.

#include "views/gaugepane/core/MeasureLogic.h"
#include "views/gaugepane/core/MeasureSettings.h"

#include <array>
#include <ctime>
#include <functional>
#include <map>
#include <string>

namespace report {
class IReport;
}

namespace gaugepane {

enum class ItemGroup { Device, Stability, Instrument, Monitoring, SelectAll };

// What an item's value is made from.
struct ReportSources {
    const MeasureSettings& rated;
    const StabilityRecord& stability;
    const PowerRecord& power;
};

struct ReportItem {
    int id;                 // the check box (its object name)
    const wchar_t* caption; // the check box's text
    const char* key;        // the item state's key
    ItemGroup group;
    const wchar_t* label;    // the row label in a document without template
    const wchar_t* bookmark; // the template's bookmark
    std::wstring (*value)(const ReportSources&);
};

constexpr int kReportItemCount = 35;
constexpr int kReportRowCount = 39;
// The 35 items, then the four "全选" boxes of the groups (their value, label and bookmark are null).
extern const std::array<ReportItem, kReportRowCount> ReportItemTable;

// The "全选" row of a group, and the group keys' order.
const ReportItem& SelectAllOf(ItemGroup group);
const ReportItem* FindReportItem(int id);

// Item key -> 1 ticked, 0 not; every key of the table present.
using ItemStates = std::map<std::string, int>;
ItemStates AllTicked();
// Whether every item of the group is ticked.
bool AllItemsChecked(const ItemStates& states, ItemGroup group);

// <data folder>/Config/Gaugepane/IEC62301 DossierCfg.ini and <data folder>/Config/Gaugepane/IEC62301
// Dossier.dotx (the engine's template form).
std::string ItemStatePath();
std::string ReportTemplatePath();
// The ticks from the file (section "SAVE_ITEM_CFG", "ItemIndex0".."ItemIndex34", "All2", "All4", "All5",
// "All6"): a missing or empty value ticks, any other reads as a decimal number and only 1 ticks.
ItemStates LoadItemStates(const std::string& path);
// Writes every row as "%d" of its state (1 ticked, else 0); false when the file cannot be written.
bool SaveItemStates(const std::string& path, const ItemStates& states);

// The report number: local time as "%04d%02d%02d%02d%02d%02d".
std::wstring ReportNumber(std::time_t when);

// The cover's eleven rows, as the cover dialog gave them, in the order of CoverLabels; the numbers (light,
// temperature, air speed) by CoverNumberText.
constexpr int kCoverRowCount = 11;
struct CoverTexts {
    std::wstring logoPath; // a picture file, or anything else for none
    std::array<std::wstring, kCoverRowCount> values;
};
// "单位名称" ... "被测设备制造商" and the template's bookmarks "labName" ... "mdevManufacturer".
extern const std::array<const wchar_t*, kCoverRowCount> CoverLabels;
extern const std::array<const wchar_t*, kCoverRowCount> CoverBookmarks;
// "%.5f".
std::wstring CoverNumberText(double value);

struct ReportInput {
    const ItemStates& states;
    const ReportSources& sources;
    const CoverTexts& cover;
    int mode = -1; // -1 standby power, any other appliance efficiency
    std::wstring number;
};

// Fills a report object made from the template by its bookmarks (templateMode) or writes the cover and the
// item tables into an empty one; progress gets 20, 40, 70, 80 and 100 between the steps.
void WriteReport(report::IReport& report, bool templateMode, const ReportInput& input,
                 const std::function<void(int)>& progress);
// "rtf", "html", "txt" by their writers, anything else as the engine's document. False when the file was
// not written (the report object has said why in its box).
bool SaveReportAs(report::IReport& report, const std::wstring& path, const std::wstring& type);

} // namespace gaugepane

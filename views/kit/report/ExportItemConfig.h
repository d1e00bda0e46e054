#pragma once

// The items of the trend report and their results: which rows of the four tables (normal items, harmonic
// rows, IEC items, IEC sub-group rows) go into the report, for which elements, Σ groups and harmonic
// orders, and the extremes the export finds for each, with their frame times. The record belongs to the
// export dialog; its panes edit the choices on the user-interface thread and the export worker fills the
// results while the dialog waits behind its progress dialog. Also the fixed item tables that name the
// rows. No Qt.

#include "app/record/Frame.h"

#include <array>
#include <cfloat>
#include <string>

class QwInfo;

namespace tabulon {

// Slots of an item row: positions 0 to 6 are elements 1 to 7, 7 to 9 the Σ groups A to C.
inline constexpr int kExportSlots = 10;
inline constexpr int kExportElements = 7;
inline constexpr int kExportGroups = 3;
inline constexpr int kExportOrders = 6;
inline constexpr int kNormalExportRows = 101;
inline constexpr int kReportItemCount = 113;
inline constexpr int kHarmonicExportRows = 10;
inline constexpr int kIecExportRows = 17;
inline constexpr int kSubGroupItems = 8;
inline constexpr int kHarmonicItems = 17;

// The extremes of one slot or order: reset to the lowest and highest finite doubles and "------".
struct ExportExtreme {
    double max = -DBL_MAX;
    double min = DBL_MAX;
    std::wstring maxText = L"------";
    std::wstring minText = L"------";
    QwFrameTime maxTime{};
    QwFrameTime minTime{};
    // A valid value (IsValidExtreme) below the lowest or above the highest so far takes its place, with its
    // text and frame time; equal values keep the earlier frame.
    void Take(double value, const std::wstring& text, const QwFrameTime& time);
    void Reset()
    {
        max = -DBL_MAX;
        min = DBL_MAX;
        maxText = minText = L"------";
    }
};

struct ItemCfgRow {
    int seriesCount = 0; // table rows the export counted for the row
    bool exported = false;
    int item = 0;
    std::array<int, kExportSlots> series{};
    std::array<bool, kExportSlots> elements{};
    std::array<ExportExtreme, kExportSlots> extremes;
};

struct HarmCfgRow {
    bool exported = false;
    int item = 0;
    int element = 0;
    std::array<int, kExportOrders> orders{};
    std::array<int, kExportOrders> series{};
    std::array<ExportExtreme, kExportOrders> extremes;
};

class ExportItemConfig {
public:
    ExportItemConfig();

    // Row r of a table, or null outside it.
    ItemCfgRow* NormalRow(int r);
    HarmCfgRow* HarmonicRow(int r);
    ItemCfgRow* IecRow(int r);
    HarmCfgRow* SubGroupRow(int r);
    const ItemCfgRow* NormalRow(int r) const { return const_cast<ExportItemConfig*>(this)->NormalRow(r); }
    const HarmCfgRow* HarmonicRow(int r) const { return const_cast<ExportItemConfig*>(this)->HarmonicRow(r); }
    const ItemCfgRow* IecRow(int r) const { return const_cast<ExportItemConfig*>(this)->IecRow(r); }
    const HarmCfgRow* SubGroupRow(int r) const { return const_cast<ExportItemConfig*>(this)->SubGroupRow(r); }

    // The table rows of normal row r: its flagged elements that the recording holds (elements at most 7,
    // present) and its flagged Σ groups that it has (at most 3); 0 outside the table.
    int SelectedColumns(int r, const QwInfo* info) const;

    // Before an export: the extremes of kind 1 (normal and harmonic rows) or kind 2 (IEC and sub-group
    // rows) back to their reset values, and the rows' counts to 0. Choices stay.
    void ResetNormal();
    void ResetIec();

    // Rows with their export flag set, for kind 1 or 2 (0 for any other kind).
    int CountExported(int kind) const;

    std::array<ItemCfgRow, kNormalExportRows> normalRows;
    std::array<HarmCfgRow, kHarmonicExportRows> harmonicRows;
    std::array<ItemCfgRow, kIecExportRows> iecRows;
    std::array<HarmCfgRow, kHarmonicExportRows> subGroupRows;
};

// The report item table (113 entries; rows 0 to 100 have model rows). Element kind 0: one value of the
// item; 1: element and Σ values; 2: element values only; 3: Σ values only.
struct ReportItemEntry {
    int function;
    const wchar_t* name;
    const wchar_t* caption;
    int elementKind;
};
const std::array<ReportItemEntry, kReportItemCount>& ReportItemTable();

struct NamedEntry {
    const wchar_t* name;
    const wchar_t* caption;
    const wchar_t* unit; // empty where the table has none
};
// The 17 IEC indices (kind 2 rows), the 17 harmonic items (the choice of a kind 1 harmonic row) and the
// 8 sub-groups (the choice of a kind 2 harmonic row).
const std::array<NamedEntry, kIecExportRows>& IecIndexTable();
const std::array<NamedEntry, kHarmonicItems>& HarmonicItemTable();
const std::array<NamedEntry, kSubGroupItems>& SubGroupItemTable();

// The harmonic functions of the report: symbol, catalogue function and the report's caption.
struct HarmonicFunction {
    const wchar_t* symbol;
    int function;
    const wchar_t* caption;
};
const std::array<HarmonicFunction, kHarmonicItems>& HarmonicFunctionTable();

// The elements of a recording that an export may choose: the element count bounded by 7, the Σ-group
// count by 3 and by the groups the elements' wiring forms (as the frame table counts them), and whether
// element e is present (its card exists).
int ExportElementCount(const QwInfo* info);
int ExportGroupCount(const QwInfo* info);
bool ExportElementPresent(const QwInfo* info, int e);

} // namespace tabulon

#pragma once

// The QW750 trend report's choices and results: which rows of the eight tables (normal items, motor items,
// harmonic rows, IEC items, IEC sub-group rows, cycle items, cycle motor items, flicker items) go into the
// report, for which elements, Σ groups, motors and orders, and the extremes the export finds for each.
// The rows are the numeric report view's ItemCfgRow and HarmCfgRow; in the motor tables slots 0 to 6 are
// motors 1 to 7. Also the fixed item tables that name the rows, the recording's element, group and motor
// counts as the export uses them (bounded by the ten slots of a row: 7 elements, 3 groups, 7 motors) and
// the report titles of the kinds. No Qt.

#include "views/kit/report/ExportItemConfig.h"

#include <array>
#include <string>
#include <vector>

class IQwInfo;

namespace tabulon75 {

inline constexpr int kQw75NormalRows = 95;
inline constexpr int kQw75MotorRows = 12;
inline constexpr int kQw75CycleRows = 12;
inline constexpr int kQw75CycleMotorRows = 7;
inline constexpr int kQw75FlickerRows = 7;
inline constexpr int kQw75HarmonicItems = 23;
inline constexpr int kQw75Motors = 7;

// The sections of the record, in the order the report writes them.
enum Qw75ExportSection : int {
    kSectionNormal = 0,
    kSectionMotor = 1,
    kSectionHarmonic = 2,
    kSectionIec = 3,
    kSectionSubGroup = 4,
    kSectionCycle = 5,
    kSectionCycleMotor = 6,
    kSectionFlicker = 7,
};

// What the export may choose of a recording: channels (at most 7), the Σ groups its wiring forms (at most
// 3), motors (at most 7), and which channels are present (their record exists and its card kind is not -1).
struct Qw75ExportLayout {
    int channels = 0;
    int groups = 0;
    int motors = 0;
    std::array<bool, 7> present{};
};
Qw75ExportLayout ExportLayoutOf(const IQwInfo* info);

class Qw75ExportItemConfig {
public:
    Qw75ExportItemConfig();

    // Row r of an item-row section (normal, motor, IEC, cycle, cycle motor, flicker), null outside it or
    // for a harmonic section.
    tabulon::ItemCfgRow* ItemRow(int section, int r);
    // Row r of the harmonic or sub-group section.
    tabulon::HarmCfgRow* HarmRow(int section, int r);
    const tabulon::ItemCfgRow* ItemRow(int section, int r) const
    {
        return const_cast<Qw75ExportItemConfig*>(this)->ItemRow(section, r);
    }
    const tabulon::HarmCfgRow* HarmRow(int section, int r) const
    {
        return const_cast<Qw75ExportItemConfig*>(this)->HarmRow(section, r);
    }
    static int RowCount(int section);

    // The table rows of an item row: normal and cycle rows count their chosen present channels and their
    // chosen Σ groups the recording has; IEC and flicker rows the chosen present channels; motor rows the
    // chosen motors the recording has. 0 outside the table.
    int SelectedColumns(int section, int r, const Qw75ExportLayout& layout) const;

    // Before an export of report kind 1, 2, 3 or 5: the extremes of its sections reset and the counts 0.
    void Reset(int kind);
    // Rows with their export flag set over the sections of the kind (0 for kinds 4 and others).
    int CountExported(int kind) const;

    std::array<tabulon::ItemCfgRow, kQw75NormalRows> normalRows;
    std::array<tabulon::ItemCfgRow, kQw75MotorRows> motorRows;
    std::array<tabulon::HarmCfgRow, tabulon::kHarmonicExportRows> harmonicRows;
    std::array<tabulon::ItemCfgRow, tabulon::kIecExportRows> iecRows;
    std::array<tabulon::HarmCfgRow, tabulon::kHarmonicExportRows> subGroupRows;
    std::array<tabulon::ItemCfgRow, kQw75CycleRows> cycleRows;
    std::array<tabulon::ItemCfgRow, kQw75CycleMotorRows> cycleMotorRows;
    std::array<tabulon::ItemCfgRow, kQw75FlickerRows> flickerRows;
};

// The sections of a report kind, in writing order (empty for kinds without an export).
std::vector<int> SectionsOfKind(int kind);

// The fixed item tables: function number (0 where the value is read from a block), symbol, caption,
// unit and the element kind (normal items: 0 one value, 1 elements and Σ, 2 elements, 3 Σ; cycle items:
// 0 elements, 1 elements and Σ, 2 motors; motor items 2).
struct Qw75ItemEntry {
    int function;
    const wchar_t* name;
    const wchar_t* caption;
    const wchar_t* unit;
    int elementKind;
};
// Row r's entry of a section; the harmonic section takes the entry of harmonic item r, the sub-group
// section that of sub-group r. Null outside the table.
const Qw75ItemEntry* Qw75ExportEntry(int section, int r);

// 1 "常规数据分析报告", 2 "IEC谐波分析报告", 3 "周期分析报告", 5 "闪变分析报告", any other "趋势图报告".
std::wstring Qw75ReportKindTitle(int kind);

} // namespace tabulon75

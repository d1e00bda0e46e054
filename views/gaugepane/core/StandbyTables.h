#pragma once

// The tables the standby-power configuration, panel and view share: supply-region presets, test modes,
// method names, the power meters' update-rate texts and the current-range lists of both families.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace gaugepane {

struct RegionPreset {
    int index;
    const wchar_t* name;
    int voltage;   // V
    int frequency; // Hz
};
extern const std::array<RegionPreset, 7> RegionPresetTable; // the last row is "用户自定义" (0 V, 0 Hz)
extern const std::array<const wchar_t*, 3> TestModeNames;
extern const std::array<const wchar_t*, 3> MeasureMethodNames;

struct UpdateRate {
    int milliseconds;
    const char* text;
};
extern const std::array<UpdateRate, 8> UpdateRateTable;
// The meter's rate text of a period; none for a period outside the table.
std::optional<std::string> RateTextOf(int milliseconds);

// True for the analysers of the QW760 family (driven through the analyser controller).
bool IsAnalyserModel(const std::wstring& model);

// The five analyser range tables (A; the last one V of an external sensor).
constexpr int kSensorRangeTable = 4;
const std::vector<double>& AnalyserRangeTable(int table);
// The table whose first entry is current (within 1e-6); -1 when none is.
int FindRangeTable(float current);
// The texts of a table ("300mA", "10A"; "30mV", "1V" for the sensor table); empty for -1.
std::vector<std::wstring> AnalyserRangeTexts(int table);
// The meter's range texts for its crest factor (3 or 6, else none) and input kind (0 direct, 4 external).
std::vector<std::wstring> PowerMeterRangeTexts(int crestFactor, int inputKind);

} // namespace gaugepane

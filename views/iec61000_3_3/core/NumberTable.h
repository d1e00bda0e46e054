#pragma once

// The texts and colours of the number views' tables, without windows: the flicker mode's table of one
// unit (a limits row, one row per period, the Plt row) in its live and final forms, and the dmax mode's
// final list (one column per unit, one row per switching). The views draw these rows; the --dump form
// prints them, so that a test can compare what a user sees with a reference worked out apart.

#include "views/iec61000_3_3/core/FlickerDataStore.h"
#include "views/iec61000_3_3/core/FlickerEvaluation.h"

#include <string>
#include <vector>

namespace glimmer33 {

enum class CellColour { Black, Failed, Passed, NotJudged };
enum class Quantity { Dc, Dmax, Dt, Pst, Plt };

struct TableCell {
    std::string text; // UTF-8
    CellColour colour = CellColour::Black;
};
using TableRow = std::vector<TableCell>;

// Values above this are the analyser's "not defined".
inline constexpr double kUndefinedAbove = 999999999.0;

// One value with its verdict: "未定义 ---" above the defined range, " " for no value, "--- ---" for a Pst
// still running (-2), else the number ("%.4f " or, for d(t), "%.2f ") and "通过" / "超限" / "---".
TableCell FormatCell(Quantity q, double value, const FlickerSettings& settings, bool finalForm);

// The flicker mode's table of a unit: the limits row, periodCount period rows and the Plt row. The live
// form takes the running period's values from the newest frame.
std::vector<TableRow> GeneralTable(FlickerEvaluation& eval, const FrameList& frames, int unit,
                                   bool finalForm);

// The dmax mode's final list: rows "设置电压", "设置频率", "测试电压", "测试频率", "No." and one per
// switching; column 0 holds the labels, column u + 1 unit u.
std::vector<TableRow> ManualFinalList(const FrameList& frames, const FlickerSettings& settings);

// The final tables of every unit taking part, with the verdicts, as text (tab-separated cells).
std::string DumpFinalTables(FlickerEvaluation& eval, const FrameList& frames);

} // namespace glimmer33

/*
 * Builds the result tables as rows of text cells with colours. GeneralTable lays out one unit's
 * periods, taking values from the evaluation and passing each through FormatCell, which adds the
 * verdict word and colour. ManualFinalList works on the frames and settings directly and finds the
 * switchings itself. DumpFinalTables picks between the two by test mode and appends the verdicts
 * as plain text. The frame list passed in should be the one the evaluation was initialised with,
 * since GeneralTable combines both.
 */
#include "views/iec61000_3_3/core/NumberTable.h"

#include <cmath>
#include <cstdio>

namespace glimmer33 {
namespace {

// The format must take exactly one double; a result longer than 63 bytes is cut.
std::string Format(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string FormatInt(const char* format, int v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

struct Judged {
    uint8_t check;
    float limit;
};

Judged CheckOf(Quantity q, const FlickerSettings& s)
{
    switch (q) {
    case Quantity::Dc:
        return {s.dcCheck, s.dcLimit};
    case Quantity::Dmax:
        return {s.dmaxCheck, s.dmaxLimit};
    case Quantity::Dt:
        return {s.dtCheck, s.dtLimit};
    case Quantity::Pst:
        return {s.pstCheck, s.pstLimit};
    case Quantity::Plt:
        // Leaves the switch for the return below it, so that every path returns a value.
        break;
    }
    return {s.pltCheck, s.pltLimit};
}

const char* VerdictText(int verdict)
{
    switch (verdict) {
    case VERDICT_FAIL:
        return "失败";
    case VERDICT_PASS:
    // A quantity that was not judged reads as passed; values without a case of their own read as
    // no data.
    case VERDICT_NOT_JUDGED:
        return "通过";
    default:
        return "无数据";
    }
}

// A unit of a test stopped before its periods were complete says so.
std::string UnitVerdictText(FlickerEvaluation& eval, int unit, int verdict)
{
    // Comes before the plain verdict: a unit with no failure after 5 of 12 periods reads
    // "未完成（提前结束，完成5/12个周期）" instead of "通过".
    if (eval.EndedEarly(unit))
        return EarlyEndText(verdict == VERDICT_FAIL, eval.CompletedPeriods(unit), eval.PeriodCount());
    return VerdictText(verdict);
}

void Append(std::string& out, const TableRow& row)
{
    for (size_t i = 0; i < row.size(); ++i) {
        // Separators go between cells, and empty cells keep theirs, so the columns stay aligned.
        if (i)
            out += '\t';
        out += row[i].text;
    }
    out += '\n';
}

} // namespace

// The special readings are sorted out before any number is printed. The verdict uses the unrounded
// value: a dc of 3.30004 against 3.3 shows "3.3000 超限".
TableCell FormatCell(Quantity q, double value, const FlickerSettings& settings, bool finalForm)
{
    if (q == Quantity::Pst && value == kNoFrames)
        return {"--- ---", CellColour::Black};
    if (value > kUndefinedAbove)
        return {"未定义 ---", CellColour::Black};
    if (value == kNoValue)
        return {" ", CellColour::Black};
    std::string text;
    // In the final form a NaN leaves the number out, except for d(t), but the verdict word is
    // still added.
    if (!(finalForm && std::isnan(value) && q != Quantity::Dt))
        text = Format(q == Quantity::Dt ? "%.2f " : "%.4f ", value);
    const Judged j = CheckOf(q, settings);
    if (!j.check)
        return {text + "---", CellColour::NotJudged};
    if (ExceedsLimit(value, j.limit))
        return {text + "超限", CellColour::Failed};
    return {text + "通过", CellColour::Passed};
}

std::vector<TableRow> GeneralTable(FlickerEvaluation& eval, const FrameList& frames, int unit, bool finalForm)
{
    const FlickerSettings& s = eval.Settings();
    std::vector<TableRow> rows;
    char dtLimit[64];
    std::snprintf(dtLimit, sizeof dtLimit, "%.2f %% %d ms", static_cast<double>(s.dtLimit), s.dtTime);
    rows.push_back({{"限值"},
                    {Format("%.4f%%", s.dcLimit)},
                    {Format("%.4f%%", s.dmaxLimit)},
                    {dtLimit},
                    {Format("%.4f ", s.pstLimit)},
                    {Format("%.4f ", s.pltLimit)}});
    const FlickerUnitValues* newest = nullptr;
    if (!frames.empty() && frames.back() && unit >= 0 && static_cast<size_t>(unit) < frames.back()->size())
        newest = &(*frames.back())[unit];
    // Completed periods are 0..running-1, so this is also the index of the running one. With 3 Pst
    // values, rows 1 to 3 come from the evaluation and row 4 is running.
    const int running = eval.PstCount(unit);
    for (int i = 1; i <= s.periodCount; ++i) {
        const int p = i - 1;
        double dc, dmax, dt, pst;
        // The evaluation gives no value for a period without its Pst, so the live form reads the
        // newest frame instead. The final form skips this and leaves an unfinished period blank.
        if (!finalForm && p == running && newest) {
            dc = newest->dc;
            dmax = newest->dmax;
            dt = newest->dt;
            // Makes FormatCell show the Pst as still running.
            pst = kNoFrames;
        } else {
            dc = eval.GetPeriodDc(p, unit);
            dmax = eval.GetPeriodDmax(p, unit);
            dt = eval.GetPeriodDt(p, unit);
            pst = eval.GetPst(p, unit);
        }
        rows.push_back({{FormatInt("%d", i)},
                        FormatCell(Quantity::Dc, dc, s, finalForm),
                        FormatCell(Quantity::Dmax, dmax, s, finalForm),
                        FormatCell(Quantity::Dt, dt, s, finalForm),
                        FormatCell(Quantity::Pst, pst, s, finalForm),
                        {""}});
    }
    // The Plt cell: in the live form only while the newest frame brings one; a test that never received a
    // Plt has none to show in either form.
    TableCell plt{" "};
    const bool show = finalForm ? eval.HasPlt(unit) : (newest && newest->pltNew);
    if (show)
        plt = FormatCell(Quantity::Plt, eval.Plt(unit), s, finalForm);
    rows.push_back({{" "}, {""}, {""}, {""}, {""}, plt});
    return rows;
}

std::vector<TableRow> ManualFinalList(const FrameList& frames, const FlickerSettings& s)
{
    std::vector<TableRow> rows = {{{"设置电压"}}, {{"设置频率"}}, {{"测试电压"}}, {{"测试频率"}}, {{"No."}}};
    for (auto& r : rows)
        r.resize(kMaxUnits + 1);
    // The flags of one unit mark the switchings for the whole list; unit 0 stands in when none
    // takes part.
    const int reference = std::max(s.FirstUnit(), 0);
    size_t a = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        const auto& frame = frames[k];
        if (!frame || static_cast<size_t>(reference) >= frame->size() || !(*frame)[reference].pstNew)
            continue;
        // A flag counts only when it comes at least 5 frames after the last flagged one. Flags at
        // frames 10, 11, 12 and 20 give two rows, for 10 and 20; flags in frames 0 to 4 give none.
        if (k - a > 4) {
            TableRow row(kMaxUnits + 1);
            // The five heading rows are already there, so the first switching gets 5 - 4 = 1. The
            // number has to be taken before the row is pushed.
            row[0].text = FormatInt("%d", static_cast<int>(rows.size()) - 4);
            for (int u = 0; u < kMaxUnits; ++u) {
                if (s.units[u] != 1 || static_cast<size_t>(u) >= frame->size())
                    continue;
                const FlickerUnitValues& v = (*frame)[u];
                // The heading rows are rewritten with every switching, so the measured voltage and
                // frequency shown are those of the last one. Without a switching they stay blank.
                rows[0][u + 1].text = Format("%f V", s.unValue);
                rows[1][u + 1].text = FormatInt("%d Hz", s.frequency);
                rows[2][u + 1].text = Format("%.2lf V", v.u);
                rows[3][u + 1].text = Format("%.2lf Hz", v.f);
                TableCell cell{std::isnan(v.dmax) ? std::string() : Format("%f ", v.dmax)};
                if (s.manualDmaxCheck != 1) {
                    cell.text += "---";
                    cell.colour = CellColour::NotJudged;
                } else if (ExceedsLimit(v.dmax, s.manualDmaxLimit)) {
                    cell.text += "超限";
                    cell.colour = CellColour::Failed;
                } else {
                    cell.text += "通过";
                    cell.colour = CellColour::Passed;
                }
                row[u + 1] = cell;
            }
            rows.push_back(std::move(row));
        }
        // Moves on for flags that gave no row too; otherwise a flag held for long would give a
        // second row after 5 frames.
        a = k;
    }
    return rows;
}

std::string DumpFinalTables(FlickerEvaluation& eval, const FrameList& frames)
{
    const FlickerSettings& s = eval.Settings();
    std::string out;
    // The manual mode has one list for all units, followed by a line per unit with its mean dmax;
    // the flicker mode below writes a whole table per unit.
    if (s.testMode != TEST_MODE_FLICKER) {
        for (const auto& row : ManualFinalList(frames, s))
            Append(out, row);
        for (int u = 0; u < kMaxUnits; ++u) {
            if (s.units[u] != 1)
                continue;
            const auto mean = eval.DmaxAverage(u);
            out += FormatInt("单元%d\t平均dmax\t", u + 1) +
                   (mean ? Format("%.6f", *mean) : std::string("---")) + "\t" +
                   UnitVerdictText(eval, u, eval.JudgeDmaxAverage(u)) + "\n";
        }
        return out;
    }
    for (int u = 0; u < kMaxUnits; ++u) {
        if (s.units[u] != 1)
            continue;
        out += FormatInt("单元%d\n", u + 1);
        for (const auto& row : GeneralTable(eval, frames, u, true))
            Append(out, row);
        out += Format("U(V):\t%.2f \n", eval.LastU(u));
        out += Format("Freq(Hz):\t%.2f \n", eval.LastF(u));
        out += std::string("结论\t") + UnitVerdictText(eval, u, eval.GetVerdict(u)) + "\n";
    }
    return out;
}

} // namespace glimmer33

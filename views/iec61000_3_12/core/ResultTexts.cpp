/*
 * Turns one unit's finished evaluation into display text and colours. ResultRows asks the
 * evaluation for limits, averages, maxima and check results and builds the cells through small
 * helpers; ResultsDump prints the text of those same cells, so table and dump agree. In the table
 * a missing Rsce or limit arrives as -1 and becomes dashes before formatting, while Number does
 * the same for NaN. No state is kept between calls.
 */
#include "views/iec61000_3_12/core/ResultTexts.h"

#include <cmath>
#include <cstdio>

namespace iec312 {

const std::array<const char*, kResultColumns> kResultCaptions = {
    "谐波次数",       "短路比平均值", "短路比最大值",   "短路比限值(最小)", "限值1[%]", "限值2[%]",
    "In/I1平均值[%]", "<限值1",       "In/I1最大值[%]", "<限值2",           "分析结果"};

std::string Number(const char* format, double value)
{
    if (std::isnan(value))
        return kNoValue;
    // snprintf cuts the text at 63 characters, so a huge value is shortened instead of overrunning
    // the buffer.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

namespace {

Cell Compare(int result)
{
    if (result == 1)
        return {"是", kGreen};
    if (result == 0)
        return {"否", kRed};
    return {kNoValue, kBlack};
}

// The tests go by precedence: a missing check hides the rest, then a maximum of 2 (not assessed)
// wins, and green needs both checks at 1. An average of 0 with a maximum of 1 is therefore red.
Cell Verdict(int average, int maximum)
{
    if (average == -1 || maximum == -1)
        return {kNoValue, kBlack};
    if (maximum == 2)
        return {"不可用", kBlue};
    if (average == 1 && maximum == 1)
        return {"是", kGreen};
    return {"否", kRed};
}

Cell RsceCell(bool has, double value)
{
    return {has && value != -1 ? Number("%.4lf", value) : kNoValue, kBlack};
}

// The marker -1 must be caught before NeededRsceText, which would print it as "≤33.00" because it
// is below 33.
Cell NeededRsceCell(bool has, double value)
{
    return {has && value != -1 ? NeededRsceText(value) : kNoValue, kBlack};
}

} // namespace

std::vector<std::array<Cell, kResultColumns>> ResultRows(const CHarmonicAnalysis& unit)
{
    std::vector<std::array<Cell, kResultColumns>> rows;
    const SummaryValues& s = unit.Summary();
    for (int index = 2; index <= kPwhdIndex; ++index) {
        std::array<Cell, kResultColumns> row;
        row[0].text = index == kThdIndex ? "THD" : index == kPwhdIndex ? "PWHD" : std::to_string(index);
        // Even orders get dashes in the Rsce columns, as their limit of 16 / n does not depend on
        // Rsce.
        const bool odd = index >= 3 && index <= 13 && index % 2 == 1;
        const bool has = odd || index == kThdIndex || index == kPwhdIndex;
        const double avgRsce = index == kThdIndex    ? s.rsceAvgThd
                               : index == kPwhdIndex ? s.rsceAvgPwhd
                                                     : unit.Order(index).rsceForAvg;
        const double maxRsce = index == kThdIndex    ? s.rsceMaxThd
                               : index == kPwhdIndex ? s.rsceMaxPwhd
                                                     : unit.Order(index).rsceForMax;
        row[1] = NeededRsceCell(has, avgRsce);
        row[2] = NeededRsceCell(has, maxRsce);
        // Follows the text of the cell before it: an order without a line in the table has -1
        // there, so this one shows dashes too.
        row[3] = RsceCell(row[2].text != kNoValue, unit.LimitRsce());
        const double limit = unit.GetLimit(index);
        row[4].text = limit == -1 ? kNoValue : Number("%.4lf", limit);
        // The maximum is allowed one and a half times limit 1: 24 % gives 36 %.
        row[5].text = limit == -1 ? kNoValue : Number("%.4lf", 1.5 * limit);
        row[6].text = Number("%.4lf", unit.AverageValue(index));
        row[7] = Compare(unit.CompareAverage(index));
        row[8].text = Number("%.4lf", unit.MaximumValue(index));
        row[9] = Compare(unit.CompareMaximum(index));
        row[10] = Verdict(unit.CheckAverage(index), unit.CheckMaximum(index));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string ResultsDump(const std::string& name, const Evaluators& evaluators, const std::vector<int>& units)
{
    std::string out = "dump " + name + "\n";
    for (int c = 0; c < kResultColumns; ++c)
        out += std::string(c ? "\t" : "") + kResultCaptions[c];
    out += "\n";
    // Stops at the shorter of the two lists, so surplus unit numbers print nothing.
    for (size_t k = 0; k < units.size() && k < evaluators.size(); ++k) {
        // The group row's other cells are empty, as a table dump shows them.
        out += "单元" + std::to_string(units[k]) + std::string(kResultColumns - 1, '\t') + "\n";
        for (const auto& row : ResultRows(evaluators[k])) {
            out += "  ";
            for (int c = 0; c < kResultColumns; ++c)
                out += (c ? "\t" : "") + row[c].text;
            out += "\n";
        }
    }
    out += "dump end\n";
    return out;
}

std::string NeededRsceText(double rsce)
{
    if (!std::isnan(rsce) && rsce < kRsceMin)
        return "≤33.00";
    return Number("%.4lf", rsce);
}

std::string MinRsceText(double rsceForLimits)
{
    // A value outside the range becomes the bound itself, which is why exact comparison works
    // below: 400 turns into 350, while 120.5 passes through and prints as "120.5000".
    const double r = ClampRsce(rsceForLimits);
    if (r == kRsceMax)
        return "≥350.00";
    if (r == kRsceMin)
        return "≤33.00";
    return Number("%.4lf", r);
}

std::string RatioClassText(double percent)
{
    if (std::isnan(percent))
        return kNoValue;
    // The class is chosen from the unrounded percent, so 4.99999 prints as "5.0000%(<5%)".
    return Number(percent < 5 ? "%.4f%%(<5%%)" : "%.4f%%(≥5%%)", percent);
}

} // namespace iec312

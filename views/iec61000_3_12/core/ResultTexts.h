#pragma once

// The texts the 3-12 views and the report show of an evaluation, without windows: the results table's
// cells and colours, the table as a text dump (what LiveViewDemo's --dump prints and the reference script
// prints apart from this code), and the report's formatted values. A value that is not a number is shown as
// "------", as everywhere in this view.

#include "views/iec61000_3_12/core/HarmonicAnalysis.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace iec312 {

inline constexpr const char* kNoValue = "------";
inline constexpr uint32_t kGreen = 0x00FF00, kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0x000000;

struct Cell {
    std::string text;
    uint32_t rgb = kBlack;
};

inline constexpr int kResultColumns = 11;
inline constexpr int kResultRows = 14; // limit indices 2..15
extern const std::array<const char*, kResultColumns> kResultCaptions;

// The 14 rows of one unit: limit indices 2..13, THD, PWHD.
std::vector<std::array<Cell, kResultColumns>> ResultRows(const CHarmonicAnalysis& unit);
// printf of one double; "------" when it is not a number.
std::string Number(const char* format, double value);
// "dump <name>", the captions, per recorded unit "单元<n>" and its rows indented by two blanks, then
// "dump end"; cells joined by tabs. units: the unit numbers (1-based) of the evaluators in order.
std::string ResultsDump(const std::string& name, const Evaluators& evaluators, const std::vector<int>& units);

// A needed Rsce (by a quantity's average or maximum, or the minimum required one) as the table and the
// report print it: "≤33.00" below 33, where the limit lines begin (the value is within its line at the
// smallest Rsce the lines know; a need below zero is a value under the line's value at zero), else
// "%.4lf"; "------" when it is not a number.
std::string NeededRsceText(double rsce);
// The report's "MinRsce": "≥350.00" at 350, "≤33.00" at 33, else "%.4lf" of the clamped value.
std::string MinRsceText(double rsceForLimits);
// The report's "I3Max", "I5", "I7": "%.4f%(<5%)" below 5, "%.4f%(≥5%)" otherwise.
std::string RatioClassText(double percent);

} // namespace iec312

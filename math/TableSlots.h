#pragma once

// Each source file of the library fills the slots it implements; GetInterface calls them all.
struct MathFunctionTable;

namespace math {

// The status results of the table's slots.
inline constexpr int kDone = 0;
inline constexpr int kBadArgument = 2; // nothing was written

void FillPackedNumberSlots(MathFunctionTable& table);  // 0..3
void FillFormulaSlots(MathFunctionTable& table);       // 4..54, 75..77
void FillFftSlots(MathFunctionTable& table);           // 55..65
void FillWindowSlots(MathFunctionTable& table);        // 66..70
void FillHarmonicTableSlots(MathFunctionTable& table); // 71..74, 78..84

} // namespace math

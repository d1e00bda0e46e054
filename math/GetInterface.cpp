/*
 * Hands the caller's table by reference to five fill functions, one per group of slots, then
 * returns 1.
 */
#include "math/MathFunctionTable.h"
#include "math/TableSlots.h"

// The library's one export (see MathGetInterfaceFunction).
extern "C" ORVIX_EXPORT int GetInterface(MathFunctionTable* table)
{
    math::FillPackedNumberSlots(*table);
    math::FillFormulaSlots(*table);
    math::FillFftSlots(*table);
    math::FillWindowSlots(*table);
    math::FillHarmonicTableSlots(*table);
    return 1;
}

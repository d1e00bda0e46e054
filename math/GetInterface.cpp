#include "math/MathFunctionTable.h"
#include "math/TableSlots.h"

// The library's one export (see MathGetInterfaceFunction).
extern "C" ORVIX_EXPORT int GetInterface(MathFunctionTable* table)
{
    Numbra::FillPackedNumberSlots(*table);
    Numbra::FillFormulaSlots(*table);
    Numbra::FillFftSlots(*table);
    Numbra::FillWindowSlots(*table);
    Numbra::FillHarmonicTableSlots(*table);
    return 1;
}

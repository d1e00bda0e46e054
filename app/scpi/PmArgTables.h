#pragma once

// Keyword tables of the power-meter commands and their look-ups. A value becomes its keyword for a set
// command; a reply keyword becomes its value by an equality that ignores case (the power meters answer
// with the whole keyword, never a short form). Plain constant data; every function is thread-safe.
//
// Results: 0 done, 1 not found (table, value or keyword); out values are left unchanged on 1.

#include "app/scpi/ScpiArgTables.h"

#include <cstdint>
#include <span>
#include <string>

namespace SCPI_COMM {

namespace pmtable {
enum : int32_t {
    Switch = 0,          // OFF, ON
    InputMode = 1,       // RMS, VMEAN, DC
    Wiring = 2,          // P1W2 .. I1O3
    Synchronize = 3,     // OFF, VOLTAGE, CURRENT
    AveragingType = 4,   // EXPonent, LINear
    Math = 5,            // CFU1 .. AVW4
    ScalingKind = 6,     // VT, CT, SFACtor
    ThdFormula = 7,      // FUNDAMENTAL, TOTal
    PllSource = 8,       // U1 .. I3
    Function = 10,       // measurement functions of the numeric items
    StoreFunction = 11,  // measurement functions of the storage items
    IntegrateMode = 12,  // NORMal, CONTinuous
    IntegrateState = 13, // ERRor, START, STOP, RESET, TIMeup
    LineFilter = 14,     // OFF, 500, 5000, 10000
};
} // namespace pmtable

// The power-meter tables (ids 0 to 8 and 10 to 14).
ORVIX_EXPORT std::span<const ScpiArgTable> PowerMeterArgTables();

ORVIX_EXPORT int PmEnumToText(int32_t id, int32_t value, std::string& keyword);
ORVIX_EXPORT int PmTextToEnum(const std::string& reply, int32_t id, int32_t& value);

} // namespace SCPI_COMM

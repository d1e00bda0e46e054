#pragma once

// The fixed texts of the cycle display: function names and units, the state's text and colour, the value
// format of the table, and the rows of the choice lists (items, columns, width, option names).

#include "compat/wintypes.h"

#include <cstdint>
#include <string>

// "Freq", "U", "I", "P", "Q", "S", "λ", "Speed", "Torque", "Pm"; empty for another code.
std::string FunctionName(std::int32_t function);
// "Hz", "V", "A", "W", "var", "VA", none, "rpm", "Nm", "W".
std::string FunctionUnit(std::int32_t function);

// "Reset", "Start", "Complete" or "Time Out" (any state with bit 8), followed by "&FreqLow" (bit 0x10) or
// else "&FreqUp" (0x20); a state matching none reads "Reset". The instrument's "&&" is its text drawer's
// escape of one "&", which is what shows.
std::string CycleStateText(std::int32_t state);
COLORREF CycleStateColour(std::int32_t state);

// A table value with three decimals: thousands with "k", millions with "M", beyond 10^9 "error".
std::string FormatCycleValue(double x);

struct ChoiceRow {
    int command;
    int items; // -1: two per element (the sources)
    int columns;
    int width;
    const char* const* names; // null: the source names
    bool lookedUp;
    int helpId;
};
// The row of a command, or null.
const ChoiceRow* FindChoiceRow(int command);

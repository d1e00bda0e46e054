#pragma once

// Argument tables of the data recorder's commands and their look-ups. A value becomes its row's text for a
// set command; a reply becomes the value of the first row whose text contains the reply, ignoring case.
// The containment rule is the recorder's own and is kept as it is, with what it implies: the reply "3"
// finds "0.3" (value 0) before "3", and "100000" finds "1000000" before itself. Plain constant data;
// every function is thread-safe.
//
// Results: 0 done, 1 not found (table, value or text); out values are left unchanged on 1.

#include "app/scpi/ScpiArgTables.h"

#include <cstdint>
#include <span>
#include <string>

namespace SCPI_COMM {

namespace mxrtable {
enum : int32_t {
    Switch = 0,        // channel on/off and channel save: "off", "on"
    SamplingRate = 1,  // "1000000", "500000", "200000", "100000" (samples per second)
    VoltageRange = 2,  // "0.3" .. "1000" (volts)
    TriggerType = 3,   // "0" .. "7"
    TriggerMode = 4,   // "0" .. "3"
    LineFilter = 5,    // "0", "100000", "10000", "1000"
    MeasureFilter = 6, // "0", "500000"
};
} // namespace mxrtable

// The seven recorder tables (ids 0 to 6).
ORVIX_EXPORT std::span<const ScpiArgTable> RecorderArgTables();

ORVIX_EXPORT int MxrEnumToText(int32_t id, int32_t value, std::string& text);
ORVIX_EXPORT int MxrTextToEnum(const std::string& reply, int32_t id, int32_t& value);

} // namespace SCPI_COMM

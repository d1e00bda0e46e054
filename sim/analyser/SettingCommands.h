#pragma once

#include "sim/CommandTable.h"

namespace sim::analyser {

// Registers the analyser's settings and the commands around them (input, filters, scaling, ranges,
// wiring, measure, motor, numeric items, status and system, integration, cycle by cycle, flicker, wave
// and FFT display, storage, IEC harmonic form) in the instrument's table. Each setting keeps one value
// per numeric suffix (suffix 0 is the form without a number), checks the argument as the instrument
// does (an argument it refuses leaves the value unchanged) and answers its query in the instrument's
// reply form. An "ALL" form sets every element 1 to `elements`.
void AddSettingCommands(CommandTable& table, int elements);

} // namespace sim::analyser

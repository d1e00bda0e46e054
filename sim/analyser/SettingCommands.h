#pragma once

#include "sim/CommandTable.h"

#include <functional>
#include <string>
#include <vector>

namespace sim::analyser {

// Registers the analyser's settings and the commands around them (input, filters, scaling, ranges,
// wiring, measure, motor, numeric items, status and system, integration, cycle by cycle, flicker, wave
// and FFT display, storage, IEC harmonic form) in the instrument's table. Each setting keeps one value
// per numeric suffix (suffix 0 is the form without a number), checks the argument as the instrument
// does (an argument it refuses leaves the value unchanged) and answers its query in the instrument's
// reply form. An "ALL" form sets every element 1 to `elements`. `changed` hears every value a set form
// stored, with the setting's pattern and suffixes, for the instrument parts that follow a setting.
using SettingObserver = std::function<void(const std::string& pattern, const std::vector<int>& suffixes,
                                           const std::string& value)>;
void AddSettingCommands(CommandTable& table, int elements, SettingObserver changed = {});

} // namespace sim::analyser

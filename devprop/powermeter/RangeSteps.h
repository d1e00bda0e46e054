#pragma once

// The power meters' range stepping over the window's range tables (largest range first, each entry in use
// or not), and the texts the ranges are sent and shown with.

#include "devprop/RangeMenus.h"

#include <optional>
#include <string>
#include <vector>

namespace devprop {

enum class RangeStep { Largest, Smallest, Up, Down };

// The position a step goes to from the present range, or nullopt when it goes nowhere (no entry in use for
// largest and smallest). A present range not in the table goes to position 0; up and down from a range of
// 0 (not yet known) act as largest and smallest.
std::optional<size_t> StepRange(const std::vector<RangeEntry>& table, double present, RangeStep step);

// What a voltage range is sent as: the whole volts, 8 for 7.5 V.
int VoltageRangeArgument(double volts);
// "7.5 " for 7.5 V, else the whole volts and a blank ("300 ").
std::string VoltageRangeText(double volts);
// The text of a current range (amperes) or, external, of a sensor range (volts): "500MA", "2.500000MA",
// "25A"; "500mV", "2.500000V".
std::string CurrentRangeArgument(double value, bool external);
// What "cdisplay" shows, and whether the milli prefix shows beside it: below 1 the thousandfold value
// ("400 ", "2.5 "), from 1 up the value ("25 ", "1.25 ", "2.5 ").
std::string CurrentRangeText(double value, bool* milli);

} // namespace devprop

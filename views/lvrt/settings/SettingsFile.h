#pragma once

// The ride-through settings file, Config/LVRT.ini of the data folder, section "Config": the one file every
// ride-through view and LvrtRun read. Values are text; the rated power is kept in kilowatts as typed
// ("RateP"), while the record holds watts on every path.

#include "views/kit/testview/TestRecords.h"

#include <string>

namespace lvrt {

// <data folder>/Config/LVRT.ini; the Config folder is created when missing.
std::string SettingsFilePath();
// <data folder>/app_data/LVRT/, the default cache folder.
std::string DefaultDataDirPath();

// The dip threshold of a file that has none. The threshold ("DropDownU") is a voltage between lines, as
// the evaluation measures the positive-sequence voltage it is compared with: 90 % of the rated phase
// voltage brought between lines, below which the supply is in a dip (342.95 V at 220 V), so that a dip to
// any residual the tests use is found whatever rated voltage it is played at.
double DefaultDropVoltage(double ratedPhaseVoltage);

// Reads the six keys into `settings` (the defaults 220, 35 kW, 10, DefaultDropVoltage of the rated voltage,
// 59 s and the default folder for missing keys); the record's rated power is in watts.
void LoadSettingsFile(TestSettings& settings, const std::string& path);
// Writes the six keys: the numbers with "%.5f" (the rated power in kilowatts), the duration with "%d".
bool SaveSettingsFile(const TestSettings& settings, const std::string& path);

} // namespace lvrt

#pragma once

// The ride-through settings file, Config/LVRT.ini of the data folder, section "Config": the one file every
// ride-through view and LvrtRun read. Values are text; the rated power is kept in kilowatts as typed
// ("RateP"), while the record holds watts on every path.

#include "views/lvrt/framework/TestRecords.h"

#include <string>

namespace lvrt {

// <data folder>/Config/LVRT.ini; the Config folder is created when missing.
std::string SettingsFilePath();
// <data folder>/app_data/LVRT/, the default cache folder.
std::string DefaultDataDirPath();

// Reads the six keys into `settings` (the defaults 220, 35 kW, 10, 44, 59 s and the default folder for
// missing keys); the record's rated power is in watts.
void LoadSettingsFile(TestSettings& settings, const std::string& path);
// Writes the six keys: the numbers with "%.5f" (the rated power in kilowatts), the duration with "%d".
bool SaveSettingsFile(const TestSettings& settings, const std::string& path);

} // namespace lvrt

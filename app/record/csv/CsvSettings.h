#pragma once

// The settings block of an instrument CSV header: each setting line is recorded in the setting tables of
// the header being read, and when the block is complete BuildCsvQwInfo makes the file's QwInfo from the
// opening device's record with the file's settings laid over it. The tables belong to one header parse, so
// a setting of one file never reaches the next.

#include "base/records/QwInfo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace record {

// A number with its unit word (500ms, 150V).
struct CsvQuantity {
    double value = 0;
    std::string unit;
};

struct CsvSettings {
    uint32_t elementCount = 0; // 0: not given
    uint32_t updateRate = 0;   // milliseconds
    uint8_t scalingOn = 0;
    uint8_t crestFactor = 0;
    uint8_t efficiencyCompensation = 0;
    std::array<uint8_t, 20> functionSwitches{};
    std::array<std::string, 20> functionUnits, functionExpressions;
    std::vector<float> voltageRanges, currentRanges;
    std::vector<uint8_t> wiring, voltageAutoRange, currentAutoRange, voltageModes, currentModes;
    std::vector<uint8_t> voltageLineFilters, currentLineFilters, voltageFreqFilters, currentFreqFilters;
    std::vector<uint8_t> wiringCompensation, syncSource;
    std::vector<double> extSensorRatios, vtRatios, ctRatios;
};

// "Update Rate", "Voltage Range", "Current Range"; other names are ignored.
ORVIX_EXPORT void ApplyCsvUnitSetting(CsvSettings& s, const std::vector<CsvQuantity>& values,
                                      std::string_view name);
// "Crest Factor", "Ext Sensor Ratio", "VT Ratio", "CT Ratio".
ORVIX_EXPORT void ApplyCsvNumberSetting(CsvSettings& s, const std::vector<double>& numbers,
                                        std::string_view name);
// "Scaling", "Efficiency Compensation", "Element", the word lists and the switch lists.
ORVIX_EXPORT void ApplyCsvTextSetting(CsvSettings& s, const std::vector<std::string>& words,
                                      std::string_view name);
// A function line: the switch part (F<n>,On|Off) and the rest of the line (,unit,expression).
ORVIX_EXPORT void ApplyCsvFunctionSwitch(CsvSettings& s, std::string_view rest, std::string_view function);

// Position of an update rate among the rates the instruments offer (12 for any other).
ORVIX_EXPORT uint32_t CsvUpdateRatePosition(uint32_t milliseconds);

// The file's record: the device's record for the tables' element count (the device's own count when the
// file gives none), every array the file sets taken from the tables, the rest from the device. nullopt
// without a device record or for a count the record cannot have.
ORVIX_EXPORT std::optional<QwInfo> BuildCsvQwInfo(CsvSettings& s, const QwInfo* device);

} // namespace record

#pragma once

// The main program's fixed vocabularies: the setting names and value words of the device-configuration
// section of the instruments' CSV record files, the model list of the new-device dialog, and the row,
// column and item names of the online measurement dialogs. One table for the whole process, in the base
// library because its readers lie on both sides of the shell: the CSV reader of the record library cannot
// reach the shell, the shell's dialogs reach the base library as everything does.
//
// Built once, by InitGlobalNameTables (the program's start-up calls it first; every reader goes through the
// same once-only initialisation, so no reader depends on the order of static initialisation); read-only
// afterwards, from any thread.
//
// Word lists that are searched end with an empty entry: a word's position is its code, and a word that is
// not in the list gets the position of the empty entry (the number of named entries).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Utility {

// Positions of the setting names in NameTables::csvSettingNames.
enum CsvSettingName : int {
    kCsvUpdateRate,
    kCsvScaling,
    kCsvCrestFactor,
    kCsvEfficiencyCompensation,
    kCsvElement,
    kCsvWiring,
    kCsvVoltageRange,
    kCsvVoltageAutoRange,
    kCsvVoltageMeasuringMode,
    kCsvCurrentRange,
    kCsvCurrentAutoRange,
    kCsvCurrentMeasuringMode,
    kCsvExtSensorRatio,
    kCsvULinerFilter,
    kCsvILinerFilter,
    kCsvUFrequencyFilter,
    kCsvIFrequencyFilter,
    kCsvVtRatio,
    kCsvCtRatio,
    kCsvSyncSource,
    kCsvWiringCompensation,
    kCsvSettingNameCount
};

struct NameTables {
    std::string deviceListFile; // below the program folder

    // Setting names of the device-configuration section of an instrument CSV file (8-bit, compared
    // exactly), in the order of CsvSettingName.
    std::vector<std::string> csvSettingNames;
    std::vector<std::string> voltageUnits;
    std::vector<std::string> currentUnits;
    std::vector<std::string> measuringModes;
    std::vector<std::string> wiringModes;
    std::vector<std::string> syncSources;

    // The models of the new-device dialog, by row.
    std::vector<std::pair<int, std::wstring>> models;

    // The online dialogs' vocabulary.
    std::vector<std::wstring> formulaOperands; // position = operand code
    std::vector<std::wstring> mainListHeader;
    std::vector<std::wstring> mainListRows;
    std::vector<std::wstring> mainListUnits;
    std::vector<std::wstring> efficiencyHeader;
    std::vector<std::wstring> motorHeader;
    std::vector<std::string> storedItemNames; // 8-bit in the ANSI code page (GBK)
};

ORVIX_EXPORT const NameTables& InitGlobalNameTables();
ORVIX_EXPORT const NameTables& GetNameTables();

// The code of word in a word list (see above).
ORVIX_EXPORT int WordCode(const std::vector<std::string>& list, std::string_view word);
// The factor of a unit of the voltage or current unit list: 0.001, 1 or 1000 by position; 1 for a unit
// that is not in the list.
ORVIX_EXPORT double UnitFactor(const std::vector<std::string>& units, std::string_view unit);
// The position of a CSV setting name, kCsvSettingNameCount for a name that is none of them.
ORVIX_EXPORT int CsvSettingCode(std::string_view name);
// A switch value of the CSV settings is on exactly when it is "On".
inline bool IsSwitchOn(std::string_view value)
{
    return value == "On";
}

} // namespace Utility

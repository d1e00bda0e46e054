#pragma once

#include "app/shell/services/ServicesExport.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

// The main program's fixed vocabularies. Built once, by InitGlobalNameTables (start-up calls it before
// anything else; every reader goes through the same once-only initialisation, so no reader depends on
// the order of static initialisation); read-only afterwards, from any thread.
//
// Word lists that are searched end with an empty entry: a word's position is its code, and a word that
// is not in the list gets the position of the empty entry.
struct NameTables {
    std::string deviceListFile; // below the program folder

    // Setting names of the device-configuration section of an instrument CSV file (8-bit, exact).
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

ORVIX_SERVICES_EXPORT const NameTables& InitGlobalNameTables();
ORVIX_SERVICES_EXPORT const NameTables& GetNameTables();

// The language file's path: "Language/QwLanguage_en.xml" until start-up completes it with the program
// folder (CompleteLanguageFilePath), or a caller sets another (tests).
ORVIX_SERVICES_EXPORT std::string LanguageFilePath();
ORVIX_SERVICES_EXPORT void CompleteLanguageFilePath(const std::string& programFolder);
ORVIX_SERVICES_EXPORT void SetLanguageFilePath(const std::string& path);

// The code of word in a word list (see above).
ORVIX_SERVICES_EXPORT int WordCode(const std::vector<std::string>& list, std::string_view word);
// The factor of a unit of the voltage or current unit list: 0.001, 1 or 1000 by position; 1 for a unit
// that is not in the list.
ORVIX_SERVICES_EXPORT double UnitFactor(const std::vector<std::string>& units, std::string_view unit);
// A switch value of the CSV settings is on exactly when it is "On".
inline bool IsSwitchOn(std::string_view value)
{
    return value == "On";
}

} // namespace shell

// The label prefix of a model's family: "QW" for QW720, QW730, QW760, QW770 and any model it does not
// know; "QWmini" for QW720mini and QW760mini; the model name itself for QW750, QW780, the power meters
// and the data recorder.
ORVIX_SERVICES_EXPORT std::wstring GetFamilyPrefix(const std::wstring& model);

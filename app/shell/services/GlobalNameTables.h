#pragma once

#include "app/shell/services/ServicesExport.h"
#include "base/NameTables.h"

#include <string>

namespace shell {

// The fixed vocabularies (CSV setting names and value words, the new-device models, the online dialogs'
// names) are one table of the base library, which the record library's CSV reader reads as well.
using Utility::GetNameTables;
using Utility::InitGlobalNameTables;
using Utility::IsSwitchOn;
using Utility::NameTables;
using Utility::UnitFactor;
using Utility::WordCode;

// The language file's path: "Language/QwLanguage_en.xml" until start-up completes it with the program
// folder (CompleteLanguageFilePath), or a caller sets another (tests).
ORVIX_SERVICES_EXPORT std::string LanguageFilePath();
ORVIX_SERVICES_EXPORT void CompleteLanguageFilePath(const std::string& programFolder);
ORVIX_SERVICES_EXPORT void SetLanguageFilePath(const std::string& path);

} // namespace shell

// The label prefix of a model's family: "QW" for QW720, QW730, QW760, QW770 and any model it does not
// know; "QWmini" for QW720mini and QW760mini; the model name itself for QW750, QW780, the power meters
// and the data recorder.
ORVIX_SERVICES_EXPORT std::wstring GetFamilyPrefix(const std::wstring& model);

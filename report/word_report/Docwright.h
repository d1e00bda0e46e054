#pragma once

// The exports of Docwright, the word-processor report library. The document engine stands in for the word
// processor, so TestInstallWord is always true and nothing outside the process is started.

#include "report/word_report/IReport.h"

#include <string>

#define DOCWRIGHT_EXPORT extern "C" __attribute__((visibility("default")))

// Whether report documents can be made (always: no outside program is needed).
DOCWRIGHT_EXPORT bool TestInstallWord();
// A report object over a new document made from the .dotx or .docx template; null when the template cannot
// be read (what failed is shown in a message box).
DOCWRIGHT_EXPORT report::IReport* CreateReportObj(std::wstring templatePath);
// A report object working on a copy of the given engine document (null when it cannot be copied); the
// document stays the caller's and is not changed.
DOCWRIGHT_EXPORT report::IReport* CreateReportDoc(const compat::office::WordDocument* document);
// Releases the object (unsaved changes are discarded). Null is ignored.
DOCWRIGHT_EXPORT void DestroyReportObj(report::IReport* report);

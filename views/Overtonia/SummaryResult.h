#pragma once

// A unit's summary document: the summary template filled with the cover information, the test settings,
// the unit's measured and evaluated values, the evaluation's notes and the verdict, saved twice (the copy
// is what the export opens as the unit document's template).

#include "report/cover_info/ReportCoverInfo.h"
#include "views/kit/harmonic/UnitDocument.h"
#include "views/kit/harmonic/core/HarmonicTestSettings.h"

#include <string>

namespace overtonia {

class CQueryLimits;

class CSummaryResult : public CUnitDocument {
public:
    // unit: the enabled-unit index 0..6; the document and its copy are folder/<stamp><unit>.docx and
    // folder/<stamp><unit>bak.docx.
    CSummaryResult(int unit, std::string folder, std::string stamp, std::string templatePath);

    // Writes both files anew; without template the unit is not ready and nothing is written. An
    // evaluation that is null writes the settings and the cover only.
    void Generate(const HarmonicTestSettings& settings, const ReportCoverInfo& cover,
                  const CQueryLimits* evaluation);
};

} // namespace overtonia

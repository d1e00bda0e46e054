#pragma once

// A recorded unit's report document: the 3-12 template filled with the cover information, the test
// settings, the unit's measured and evaluated values, its verdict messages and its result, saved twice (the
// copy is what the framework's export opens as the unit document's template).

#include "report/cover_info/ReportCoverInfo.h"
#include "views/iec61000_3_12/core/HarmonicAnalysis.h"
#include "views/kit/harmonic/UnitDocument.h"

#include <string>

namespace iec312 {

class CUnitReport : public overtonia::CUnitDocument {
public:
    // unit: the recorded-unit index 0..6; the document and its copy are folder/<stamp><unit>.docx and
    // folder/<stamp><unit>bak.docx.
    CUnitReport(int unit, std::string folder, std::string stamp, std::string templatePath);

    // Writes both files anew; without template the unit is not ready and nothing is written.
    void Generate(const TestSettings& settings, const ReportCoverInfo& cover, const CHarmonicAnalysis& unit);
};

// <program folder>/Config/IEC61000/IEC61000-3-12.dotx
std::string ReportTemplatePath();

} // namespace iec312

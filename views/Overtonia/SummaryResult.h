#pragma once

// A unit's summary document: the summary template filled with the cover information, the test settings,
// the unit's measured and evaluated values, the evaluation's notes and the verdict, saved twice (the copy
// is what the export opens as the unit document's template).

#include "report/cover_info/ReportCoverInfo.h"
#include "views/kit/harmonic/core/HarmonicTestSettings.h"

#include <string>

namespace overtonia {

class CQueryLimits;

class CSummaryResult {
public:
    // unit: the enabled-unit index 0..6; the document and its copy are folder/<stamp><unit>.docx and
    // folder/<stamp><unit>bak.docx.
    CSummaryResult(int unit, std::string folder, std::string stamp, std::string templatePath);
    ~CSummaryResult();
    CSummaryResult(const CSummaryResult&) = delete;
    CSummaryResult& operator=(const CSummaryResult&) = delete;

    // Writes both files anew; without template the unit is not ready and nothing is written. An
    // evaluation that is null writes the settings and the cover only.
    void Generate(const HarmonicTestSettings& settings, const ReportCoverInfo& cover,
                  const CQueryLimits* evaluation);

    bool Ready() const { return m_ready; }
    const std::string& DocumentPath() const { return m_document; }
    const std::string& CopyPath() const { return m_copy; }
    int Unit() const { return m_unit; }

private:
    void RemoveFiles() const;

    int m_unit;
    std::string m_document;
    std::string m_copy;
    std::string m_template;
    bool m_ready = true;
};

} // namespace overtonia

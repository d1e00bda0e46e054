#pragma once

// What a unit's report document is for every standard's report: the template filled anew on each
// generation and saved twice, as the document and as its copy (which the export opens as the unit
// document's template), both removed when the unit's document goes; and the cover bookmarks every
// standard's template holds.

#include "report/cover_info/ReportCoverInfo.h"

#include <cstdint>
#include <functional>
#include <string>

namespace report {
class IReport;
}

namespace overtonia {

class CUnitDocument {
public:
    // unit: the unit's index 0..6; folder ends with its '/'. The document and its copy are
    // folder<stamp><unit>.docx and folder<stamp><unit>bak.docx.
    CUnitDocument(int unit, const std::string& folder, const std::string& stamp, std::string templatePath);
    ~CUnitDocument();
    CUnitDocument(const CUnitDocument&) = delete;
    CUnitDocument& operator=(const CUnitDocument&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& DocumentPath() const { return m_document; }
    const std::string& CopyPath() const { return m_copy; }
    int Unit() const { return m_unit; }

protected:
    // The template opened for a new fill, both files removed before; null when it does not open. Without
    // the template the unit is not ready, and nothing is written.
    report::IReport* Open();
    // Saves the filled report as the document and as its copy, and lets it go.
    void Save(report::IReport* report) const;

private:
    void RemoveFiles() const;

    int m_unit;
    std::string m_document;
    std::string m_copy;
    std::string m_template;
    bool m_ready = true;
};

// The cover's bookmarks: the laboratory's logo and texts, the test's start (startTime, seconds since the
// epoch, in the local time as timeFormat writes it) and the measuring device; number writes the cover's
// numbers as the standard's report writes its values.
void FillCover(report::IReport& report, const ReportCoverInfo& cover, std::int64_t startTime,
               const char* timeFormat,
               const std::function<std::wstring(const char* format, double value)>& number);

} // namespace overtonia

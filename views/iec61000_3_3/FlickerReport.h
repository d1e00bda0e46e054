#pragma once

// The Word report of one unit of a flicker test: the template Summary_IEC61000_3_3.dotx filled with the
// cover information, the report's title lines, the settings and limits, the verdicts, the table of every
// observation period and the pictures of the chosen result views. Saved twice in the work folder
// app_data/IEC61000 of the data folder: the document the preview shows and its backup, which the export
// opens. A new generation writes under fresh names and replaces the previous pair only once both new files
// stand, so a failed generation leaves the previous document in the preview.

#include "report/cover_info/ReportCoverInfo.h"

#include <array>
#include <functional>
#include <string>

namespace glimmer33 {

class CResultViewManager;
class FlickerEvaluation;

// The view-export flags in the order of the report options: "报告视图", "DMAX", "DT", "DC", "CPF", "IFS".
using ViewFlags = std::array<int, 6>;

// What the report options hold for one unit, and the rest a generation needs besides the evaluation.
struct ReportTexts {
    std::wstring eutName;
    std::wstring reportName;
    std::wstring description;
    ReportCoverInfo cover;
    std::wstring deviceName; // the analyser's display name
};

class FlickerReport {
public:
    FlickerReport() = default;
    ~FlickerReport();
    FlickerReport(const FlickerReport&) = delete;
    FlickerReport& operator=(const FlickerReport&) = delete;

    // Builds the unit's two documents (unit 0..6). step is called after each of the eight steps of a
    // report. False when nothing new was written: the template is missing (said in a message box), no report
    // object could be made or a file was not written (Error() says which); the previous pair stays.
    bool Generate(const ReportTexts& texts, FlickerEvaluation& evaluation, int unit,
                  CResultViewManager* views, const ViewFlags& flags, const std::function<void()>& step = {});

    // The template the report is made from (FlickerTemplatePath() unless set).
    void SetTemplatePath(std::string path) { m_template = std::move(path); }

    const std::string& GetDocumentPath() const { return m_document; }
    const std::string& GetBackupPath() const { return m_backup; }
    // The last generation wrote both files.
    bool Done() const { return m_done; }
    const std::wstring& Error() const { return m_error; }
    int Unit() const { return m_unit; }

private:
    void RemoveFiles();

    std::string m_template;
    std::string m_document;
    std::string m_backup;
    std::wstring m_error;
    int m_unit = 0;
    bool m_done = false;
};

// <program folder>/Config/IEC61000/Summary_IEC61000_3_3.dotx
std::string FlickerTemplatePath();
// <data folder>/app_data/IEC61000, made when missing.
std::string FlickerWorkFolder();
// The analyser maker's name written before the device name ([Report] AnalyzerMaker of Config/App.ini).
std::wstring AnalyzerMaker();

} // namespace glimmer33

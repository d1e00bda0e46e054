#pragma once

// The document of the trend report: the template's cover with its thirteen bookmarks filled from the
// cover record, then a page per exported row (heading, the recording's time span, the table of maxima and
// minima with their frame times, the row's trend picture). Runs on the export worker; reports a step after
// the cover and after each row. No Qt.

#include "app/record/Frame.h"
#include "report/cover_info/ReportCoverInfo.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

class QwInfo;

namespace report {
class IReport;
struct ReportTable;
} // namespace report

namespace tabulon {

class ExportItemConfig;
struct ExportExtreme;

// Which table a row comes from: 0 normal item, 1 harmonic row, 2 IEC item, 3 IEC sub-group row.
enum ExportRowKind : int { kNormalItemRow = 0, kHarmonicRow = 1, kIecItemRow = 2, kSubGroupRow = 3 };
// The trend picture of each row that has one, by (row kind, row number).
using RowPictures = std::map<std::pair<int, int>, std::wstring>;

struct ExportTimeSpan {
    QwFrameTime first{};
    QwFrameTime last{};
    int frames = 0;
};

class WordReportTask {
public:
    // The template: <program folder>/Config/IEC61000/QW_offline_trend.dotx.
    WordReportTask();
    explicit WordReportTask(std::wstring templatePath) : templatePath(std::move(templatePath)) {}

    std::atomic<bool> cancel{false}; // set by the user-interface thread, read between rows
    std::wstring templatePath;
    std::function<void()> step;
};

// Writes and saves the document; true when it was saved. A missing template ("报表模板丢失！") or a
// report object that cannot be made ("导出报表功能异常！") is told in a box and gives false with nothing
// written; a cancel during the cover saves nothing, one during the pages saves the pages written.
bool ExportWordReport(const ExportItemConfig& items, const ReportCoverInfo& cover, WordReportTask& task,
                      const std::wstring& outputPath, int kind, const ExportTimeSpan& span,
                      const QwInfo* info, const RowPictures& pictures, std::function<void()> step);

// The pieces every trend report's document is made of, for the reports that choose their pages from
// tables of their own.
struct ReportDeleter {
    void operator()(report::IReport* r) const;
};
using TrendReportPtr = std::unique_ptr<report::IReport, ReportDeleter>;
// The report object on the template; null after the box of a missing template ("报表模板丢失！") or of an
// object that cannot be made ("导出报表功能异常！").
TrendReportPtr OpenTrendReport(const std::wstring& templatePath);
// The cover's thirteen bookmarks: the title, the logo when it names a file, the cover's texts and values
// and the time of writing.
void WriteTrendReportCover(report::IReport& r, const std::wstring& title, const ReportCoverInfo& cover);
// A new page: the bold centred heading, the time span, a table of rows x 5 with its header row (first cell
// symbol, then 最大值, 最大值时间, 最小值, 最小值时间); null when the table cannot be made.
report::ReportTable* BeginTrendReportPage(report::IReport& r, const std::wstring& heading,
                                          const ExportTimeSpan& span, int rows, const std::wstring& symbol);
// Cells 2 to 5 of a table row: maximum, its time, minimum, its time.
void WriteTrendExtremeCells(report::IReport& r, report::ReportTable* table, int row, const ExportExtreme& x);

std::wstring GetReportKindTitle(int kind);
// "%u-%u-%u %.2u:%.2u:%.2u:%.3u" of the time when the value is a valid extreme (IsValidExtreme of the
// waveform display), else "------".
std::wstring FormatExtremeTime(const QwFrameTime& time, double value);

// Whether slot s of an item row counts for the recording: an element the recording holds, or (normal
// items only) a Σ group it has.
bool ExportSlotCounts(const QwInfo* info, int slot, bool iec);

} // namespace tabulon

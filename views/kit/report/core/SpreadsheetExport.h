#pragma once

// The frame table as a workbook: the template Config/template.xlsx filled through the spreadsheet library
// (Sheetwright's .xlsx writer) with three sheets, each a caption row and then the rows of one filter mode:
// sheet 0 every frame (its abnormal frames' number cells and failing cells in the template's style 1),
// sheet 1 the abnormal frames, sheet 2 the normal frames, every cell the text the table shows. A sheet
// without rows holds only a tab in A1.
//
// Runs on a worker thread of its own (the library object is per thread); it only reads the content,
// which nobody changes meanwhile. A cancel stops before the next cell and skips the sheets not yet begun;
// what was written is still saved under the target.

#include "views/kit/report/core/FrameTableData.h"

#include <atomic>
#include <memory>
#include <string>

namespace report {
class IIO;
}

namespace tabulon {

// Told of every step (one per 50 cells of a row, at least one per row), on the export's thread.
class ExportSteps {
public:
    virtual void Step() = 0;

protected:
    ~ExportSteps() = default;
};

enum class ExportStatus {
    Written,            // all three sheets
    Cancelled,          // what was written before the cancel, saved
    Abandoned,          // cancelled, and nothing saved: the caller asked for the whole workbook or none
    NoTable,            // nothing to export; no file written
    NoLibrary,          // the spreadsheet library gave no writer
    TemplateUnreadable, // the template is missing or cannot be read; no file written
    SheetMissing,       // the template lacks one of the three sheets; no file written
    SaveFailed,         // the workbook could not be written under the target
    FolderMissing,      // the target's folder does not exist (it is not made); no file written
};

struct ExportResult {
    ExportStatus status = ExportStatus::NoTable;
    int sheet = -1; // the missing sheet
    // Whether the target now holds the export (written or cancelled and saved).
    bool FileWritten() const { return status == ExportStatus::Written || status == ExportStatus::Cancelled; }
};

// The number of steps an export of the content reports when all three sheets complete.
ORVIX_EXPORT int ExportStepCount(const FrameTableContent& content);

// Writes the workbook. templatePath and target are UTF-8 paths. Without saveCancelled a cancelled export
// writes nothing under the target (Abandoned).
ORVIX_EXPORT ExportResult ExportFrameTable(const std::shared_ptr<const FrameTableContent>& content,
                                           const std::string& templatePath, const std::string& target,
                                           const std::atomic<bool>& cancel, ExportSteps* steps,
                                           bool saveCancelled = true);

// Writes one sheet (already selected) in filter mode `mode`: count rows, abnormal cells styled when mark is
// set. False when the cancel stopped it.
ORVIX_EXPORT bool WriteExcelSheet(const std::shared_ptr<const FrameTableContent>& content, int mode,
                                  report::IIO& io, int count, bool mark, const std::atomic<bool>& cancel,
                                  ExportSteps* steps);

// What the progress dialog says about a result that wrote no file (empty for one that did).
ORVIX_EXPORT std::string ExportFailureText(const ExportResult& result, const std::string& templatePath,
                                           const std::string& target);

} // namespace tabulon

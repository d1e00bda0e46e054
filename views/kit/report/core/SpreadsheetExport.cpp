/*
 * Writes a frame table into a copy of a spreadsheet template, one sheet each for all rows, the
 * abnormal rows and the normal rows. ExportFrameTable checks the target folder, opens the template
 * through the library, fills the sheets in turn and saves under the target name. WriteExcelSheet
 * does the filling, reporting progress in the steps that ExportStepCount predicts and watching the
 * cancel flag. The outcome comes back as a status, which ExportFailureText turns into a message.
 */
#include "views/kit/report/core/SpreadsheetExport.h"

#include "base/TextConvert.h"
#include "report/spreadsheet/Sheetwright.h"

#include <algorithm>
#include <filesystem>

namespace tabulon {

namespace {

constexpr int kCellsPerStep = 50;
constexpr int kAbnormalStyle = 1;

// The calling thread's library object, destroyed on this thread whatever the way out.
class Library {
public:
    // Either call may fail and leave m_io null, which the caller has to test. The pointer is for
    // use only while this object lives, since the destructor deletes the library object.
    Library()
    {
        void* manage = nullptr;
        if (Create_Object(1, &manage) && manage) {
            void* io = nullptr;
            if (static_cast<report::IManage*>(manage)->QueryInterface(5, &io))
                m_io = static_cast<report::IIO*>(io);
        }
    }
    ~Library() { Delete_Object(); }
    // A copy would run Delete_Object a second time.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    report::IIO* io() const { return m_io; }

private:
    report::IIO* m_io = nullptr;
};

std::wstring Wide(const std::string& utf8)
{
    return UTF8ToUnicode(utf8.c_str());
}

} // namespace

int ExportStepCount(const FrameTableContent& content)
{
    const int columns = static_cast<int>(content.columns.size());
    const int rows = static_cast<int>(content.normal.size() + content.abnormal.size() + content.rows.size());
    // Has to match the steps WriteExcelSheet takes. With 120 columns each row steps after columns
    // 50 and 100, and 120 / 50 gives 2; with 30 the division gives 0, raised to 1 for the single
    // step at the end of the row.
    return rows * std::max(columns / kCellsPerStep, 1);
}

// Returns false only when cancelled, leaving the sheet partly filled. count is the caller's and
// has to be the number of rows the table shows in this mode. With no rows the sheet counts as
// done, and not even the captions are written.
bool WriteExcelSheet(const std::shared_ptr<const FrameTableContent>& content, int mode, report::IIO& io,
                     int count, bool mark, const std::atomic<bool>& cancel, ExportSteps* steps)
{
    if (count <= 0 || !content || content->rows.empty())
        return true;
    // A table of its own in the sheet's mode: the one on the screen keeps its filter.
    FrameTableData table;
    table.SetContent(content);
    table.SetFilterMode(mode);
    const int columns = table.ColumnCount();
    for (int j = 0; j < columns; ++j)
        io.SetCellText(0, j, Wide(content->columns[static_cast<size_t>(j)].caption));
    for (int i = 0; i < count; ++i) {
        if (mark)
            if (const AbnormalFrame* abnormal = content->FindAbnormal(table.FrameOfRow(i))) {
                // Sheet row 0 holds the captions, so table row i goes to row i + 1. Column 0 is
                // styled along with the abnormal columns, which marks the row at its start.
                io.SetCellStyle(i + 1, 0, kAbnormalStyle);
                for (const int c : abnormal->columns)
                    io.SetCellStyle(i + 1, c, kAbnormalStyle);
            }
        for (int j = 0; j < columns; ++j) {
            // Relaxed order is enough because the flag guards no other data; seeing it late costs
            // only a few more cells.
            if (cancel.load(std::memory_order_relaxed))
                return false;
            io.SetCellText(i + 1, j, Wide(table.CellText(j, i)));
            if ((j + 1) % kCellsPerStep == 0 && steps)
                steps->Step();
        }
        if (columns < kCellsPerStep && steps)
            steps->Step();
    }
    return true;
}

namespace {

// The folder a target is saved in ("." for a bare file name).
std::string TargetFolder(const std::string& target)
{
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

bool TargetFolderExists(const std::string& target)
{
    std::error_code error;
    return std::filesystem::is_directory(TargetFolder(target), error);
}

} // namespace

ExportResult ExportFrameTable(const std::shared_ptr<const FrameTableContent>& content,
                              const std::string& templatePath, const std::string& target,
                              const std::atomic<bool>& cancel, ExportSteps* steps, bool saveCancelled)
{
    if (!content)
        return {ExportStatus::NoTable};
    // As a save dialog would, a target in a folder that does not exist is refused before any work.
    if (!TargetFolderExists(target))
        return {ExportStatus::FolderMissing};
    Library library;
    report::IIO* io = library.io();
    if (!io || !io->SelectWriter(1))
        return {ExportStatus::NoLibrary};
    if (!io->Open(Wide(templatePath)))
        return {ExportStatus::TemplateUnreadable};
    // The order is that of the sheets, and the sheet index also serves as the filter mode: 0 all
    // rows, 1 abnormal, 2 normal.
    const int counts[3] = {static_cast<int>(content->rows.size()), static_cast<int>(content->abnormal.size()),
                           static_cast<int>(content->normal.size())};
    bool completed = true;
    for (int sheet = 0; sheet < 3 && completed; ++sheet) {
        // A template without the sheet would leave the rows in whichever sheet was current.
        if (!io->SelectSheet(sheet))
            return {ExportStatus::SheetMissing, sheet};
        io->ClearCellStyle(0, 0);
        // The first caption replaces this tab when the sheet has rows; on a sheet without rows it
        // stays.
        io->SetCellText(0, 0, L"\t");
        completed = WriteExcelSheet(content, sheet, *io, counts[sheet], sheet == 0, cancel, steps);
    }
    // A cancelled run ends here with nothing saved unless saveCancelled is set. In that case the
    // sheets filled so far are saved, and the status is Cancelled instead of Written.
    if (!completed && !saveCancelled)
        return {ExportStatus::Abandoned};
    if (!io->SaveAs(Wide(target)))
        return {ExportStatus::SaveFailed};
    return {completed ? ExportStatus::Written : ExportStatus::Cancelled};
}

std::string ExportFailureText(const ExportResult& result, const std::string& templatePath,
                              const std::string& target)
{
    switch (result.status) {
    case ExportStatus::NoTable:
        return "没有可导出的数据表";
    case ExportStatus::NoLibrary:
        return "表格库无法创建写入器";
    case ExportStatus::TemplateUnreadable:
        return "报表模板无法读取: " + templatePath;
    case ExportStatus::SheetMissing:
        // The sheet index counts from 0 and the message from 1, so index 1 is named as sheet 2.
        return "报表模板缺少第" + std::to_string(result.sheet + 1) + "个工作表: " + templatePath;
    case ExportStatus::SaveFailed:
        return "报表无法保存: " + target;
    case ExportStatus::FolderMissing:
        return "报表无法保存, 文件夹不存在: " + TargetFolder(target);
    // Written, Cancelled and Abandoned are not failures and give an empty text.
    default:
        return {};
    }
}

} // namespace tabulon

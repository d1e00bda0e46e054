/*
 * Writes a trend export as a Word document: it opens a template, fills the cover's bookmarks and
 * adds a page for each exported row, with a table of extremes and the row's picture if it has one.
 * ExportWordReport drives the run and PageWriter builds the pages on helpers that are also open to
 * other callers. Pages are appended at the document's end, so the order of calls is the order of
 * pages. The task carries a cancel flag, looked at between pages, and a step callback that runs
 * after the cover and after each page.
 */
#include "views/kit/report/TrendReportWriter.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"
#include "report/word_report/Docwright.h"
#include "views/kit/report/ExportItemConfig.h"
#include "views/kit/report/ReportWaveform.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace tabulon {

namespace winmsg = compat::winmsg;

namespace {

std::wstring W(const char* text)
{
    return Utility::stringToWstring(text, Utility::lenientConversion);
}

std::wstring Fixed2(double value)
{
    // The largest double has 309 digits before the point, so 512 bytes hold any value with its
    // sign and two decimals.
    char text[512];
    std::snprintf(text, sizeof text, "%.2lf", value);
    return W(text);
}

std::wstring NowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {};
    char text[129];
    // strftime returns 0 when the text does not fit, and the time is then left empty.
    return std::strftime(text, sizeof text, "%Y-%m-%d %X", &local) ? W(text) : std::wstring();
}

bool IsFile(const std::wstring& path)
{
    // With an error_code the file test answers false on failure instead of throwing, so a path
    // that cannot be looked up counts as no file.
    std::error_code ec;
    const std::filesystem::path p(Utility::wstringToString(path, Utility::lenientConversion));
    return std::filesystem::is_regular_file(p, ec);
}

void WriteReportHeader(report::IReport& r, const std::wstring& heading, const ExportTimeSpan& span)
{
    r.SetFontBold(true);
    r.WriteParagraph(heading, 1);
    r.SetFontBold(false);
    // A span's ends have no extreme value of their own, so 0 fills the argument by which
    // FormatExtremeTime decides between a time and dashes.
    r.WriteParagraph(L"开始时间：" + FormatExtremeTime(span.first, 0), 0);
    r.WriteParagraph(L"结束时间：" + FormatExtremeTime(span.last, 0), 0);
    char frames[32];
    std::snprintf(frames, sizeof frames, "%d", span.frames);
    r.WriteParagraph(L"采样数据量：" + W(frames) + L"帧", 0);
}

void WriteTableHeader(report::IReport& r, report::ReportTable* table, const std::wstring& first)
{
    // Table rows and columns count from 1: row 1 holds the headers and column 1 the row names, so
    // data starts at row 2, column 2.
    r.SetTableRowColor(table, 1, 0xBFBFBF);
    r.SetTableColumnColor(table, 1, 0xBFBFBF);
    r.SetCellText(table, 1, 1, first, false, true);
    r.SetCellText(table, 1, 2, L"最大值", false, true);
    r.SetCellText(table, 1, 3, L"最大值时间", false, true);
    r.SetCellText(table, 1, 4, L"最小值", false, true);
    r.SetCellText(table, 1, 5, L"最小值时间", false, true);
}

// Slots below kExportElements are elements counted from 1 in print; the later ones are Σ groups
// lettered from A, so slot kExportElements + 1 gives ΣB.
std::wstring SlotCaption(int slot)
{
    if (slot < kExportElements)
        return L"单元" + std::to_wstring(slot + 1);
    return std::wstring(L"Σ") + static_cast<wchar_t>(L'A' + slot - kExportElements);
}

// Keeps references to the report, task, span and pictures, so these must outlive it.
class PageWriter {
public:
    PageWriter(report::IReport& r, WordReportTask& task, const ExportTimeSpan& span, const QwInfo* info,
               const RowPictures& pictures)
        : m_r(r), m_task(task), m_span(span), m_info(info), m_pictures(pictures)
    {
    }

    // A page of an item row: a table row per slot the recording holds (one row for a single-valued item).
    void ItemPage(const ItemCfgRow& row, int rowKind, int number, const std::wstring& heading,
                  const std::wstring& symbol, bool single)
    {
        // The slots are gathered first because the table needs its row count when it is added.
        // Three counted slots make 4 rows: the header, and data in rows 2 to 4.
        std::vector<int> counted;
        for (int s = 0; s < kExportSlots; ++s)
            if (row.elements[static_cast<size_t>(s)] && ExportSlotCounts(m_info, s, rowKind == kIecItemRow))
                counted.push_back(s);
        report::ReportTable* table =
            Begin(heading, single ? 2 : static_cast<int>(counted.size()) + 1, symbol);
        // A single-valued item keeps its extremes in slot 0 whatever elements are chosen, and its
        // name cell in row 2 gets no text.
        if (table && single) {
            WriteTrendExtremeCells(m_r, table, 2, row.extremes[0]);
        } else if (table) {
            int line = 2;
            for (const int s : counted) {
                m_r.SetCellText(table, line, 1, SlotCaption(s), false, true);
                WriteTrendExtremeCells(m_r, table, line, row.extremes[static_cast<size_t>(s)]);
                ++line;
            }
        }
        // Runs even when no table could be added, so the picture and the progress step do not
        // depend on it.
        End(rowKind, number);
    }

    void HarmonicPage(const HarmCfgRow& row, int rowKind, int number, const std::wstring& heading,
                      const std::wstring& symbol)
    {
        // The row count must be the header plus kExportOrders, since the loop fills rows 2 to
        // kExportOrders + 1.
        report::ReportTable* table = Begin(heading, 7, symbol);
        for (int k = 0; table && k < kExportOrders; ++k) {
            m_r.SetCellText(table, k + 2, 1, std::to_wstring(row.orders[static_cast<size_t>(k)]) + L"次",
                            false, true);
            WriteTrendExtremeCells(m_r, table, k + 2, row.extremes[static_cast<size_t>(k)]);
        }
        End(rowKind, number);
    }

private:
    report::ReportTable* Begin(const std::wstring& heading, int rows, const std::wstring& symbol)
    {
        return BeginTrendReportPage(m_r, heading, m_span, rows, symbol);
    }

    // The row's own picture; a row without one leaves the pictures of the others where they belong.
    void End(int rowKind, int number)
    {
        // The row kind is part of the key because the row numbers of each kind start again at 0.
        const auto found = m_pictures.find({rowKind, number});
        if (found != m_pictures.end()) {
            m_r.MoveToEnd();
            m_r.InsertPicture(found->second);
        }
        if (m_task.step)
            m_task.step();
    }

    report::IReport& m_r;
    WordReportTask& m_task;
    const ExportTimeSpan& m_span;
    const QwInfo* m_info;
    const RowPictures& m_pictures;
};

} // namespace

// Pairs with CreateReportObj in OpenTrendReport, so a TrendReportPtr gives the report back on
// every way out of its owner.
void ReportDeleter::operator()(report::IReport* r) const
{
    DestroyReportObj(r);
}

// Shows the user a message itself for either failure, so a caller that gets null only has to stop.
TrendReportPtr OpenTrendReport(const std::wstring& templatePath)
{
    if (!IsFile(templatePath)) {
        winmsg::MessageBox(nullptr, L"报表模板丢失！", L"提示", winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return nullptr;
    }
    TrendReportPtr r(CreateReportObj(templatePath));
    if (!r)
        winmsg::MessageBox(nullptr, L"导出报表功能异常！", L"提示",
                           winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
    return r;
}

void WriteTrendReportCover(report::IReport& r, const std::wstring& title, const ReportCoverInfo& cover)
{
    r.SetBookmarkText(L"reportTitle", title, 0);
    const std::wstring now = NowText();
    // A logo path that names no file leaves the LogPic bookmark as the template has it.
    if (IsFile(cover.logoPath))
        r.InsertPictureAtBookmark(L"LogPic", cover.logoPath);
    r.SetBookmarkText(L"labName", cover.labName, 0);
    r.SetBookmarkText(L"labPosition", cover.labPosition, 0);
    r.SetBookmarkText(L"person", cover.person, 0);
    r.SetBookmarkText(L"devName", cover.devName, 0);
    r.SetBookmarkText(L"lightSensor", Fixed2(cover.lightSensor), 0);
    r.SetBookmarkText(L"temperature", Fixed2(cover.temperature), 0);
    r.SetBookmarkText(L"airSpeed", Fixed2(cover.airSpeed), 0);
    r.SetBookmarkText(L"time", now, 0);
    r.SetBookmarkText(L"mdevName", cover.mdevName, 0);
    r.SetBookmarkText(L"mdevSerialNumber", cover.mdevSerialNumber, 0);
    r.SetBookmarkText(L"mdevManufacturer", cover.mdevManufacturer, 0);
}

// rows counts the header row too. Null means the table could not be added; the page break and
// heading are in the document by then.
report::ReportTable* BeginTrendReportPage(report::IReport& r, const std::wstring& heading,
                                          const ExportTimeSpan& span, int rows, const std::wstring& symbol)
{
    r.MoveToEnd();
    r.InsertPageBreak();
    WriteReportHeader(r, heading, span);
    report::ReportTable* table = r.AddTable(rows, 5, 1);
    if (!table)
        return nullptr;
    r.SetTableAlignment(table, 1);
    // Leaves the table and opens a paragraph after it, so that later content such as the picture
    // goes below. The header cells can still be written afterwards, as they are reached through
    // the table pointer.
    r.MoveToEnd();
    r.NewParagraphs(1);
    WriteTableHeader(r, table, symbol);
    return table;
}

// Fills columns 2 to 5 and leaves column 1, the row's name, to the caller. Each time is passed
// with its own extreme, so a maximum and a minimum are judged valid separately.
void WriteTrendExtremeCells(report::IReport& r, report::ReportTable* table, int row, const ExportExtreme& x)
{
    r.SetCellText(table, row, 2, x.maxText, false, false);
    r.SetCellText(table, row, 3, FormatExtremeTime(x.maxTime, x.max), false, false);
    r.SetCellText(table, row, 4, x.minText, false, false);
    r.SetCellText(table, row, 5, FormatExtremeTime(x.minTime, x.min), false, false);
}

WordReportTask::WordReportTask()
    : templatePath(Utility::stringToWstring(
          Utility::JoinPath(Utility::GetProgramFolder(), "Config/IEC61000/QW_offline_trend.dotx"),
          Utility::lenientConversion))
{
}

std::wstring FormatExtremeTime(const QwFrameTime& t, double value)
{
    if (!IsValidExtreme(value))
        return L"------";
    char text[96];
    // The date is printed without padding and the time with it: month 3 and day 5 give 3-5, while
    // 8:07:09 and 45 ms give 08:07:09:045.
    std::snprintf(text, sizeof text, "%u-%u-%u %.2u:%.2u:%.2u:%.3u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.milliseconds);
    return W(text);
}

// A kind other than 1 or 2 gets the general title, and ExportWordReport writes no row pages for
// it.
std::wstring GetReportKindTitle(int kind)
{
    return kind == 1 ? L"常规数据分析报告" : kind == 2 ? L"IEC谐波分析报告" : L"趋势图报告";
}

// Decides which slots get a table row. With 2 groups in the recording, slots kExportElements and
// kExportElements + 1 count and the next does not; for IEC rows no group counts, and a negative
// slot never does.
bool ExportSlotCounts(const QwInfo* info, int slot, bool iec)
{
    if (slot >= 0 && slot < kExportElements)
        return ExportElementPresent(info, slot);
    // A Σ group the recording lacks has no values (the worker reads only its groups): no table row.
    return !iec && slot >= kExportElements && slot - kExportElements < ExportGroupCount(info);
}

bool ExportWordReport(const ExportItemConfig& items, const ReportCoverInfo& cover, WordReportTask& task,
                      const std::wstring& outputPath, int kind, const ExportTimeSpan& span,
                      const QwInfo* info, const RowPictures& pictures, std::function<void()> step)
{
    // Lets a task be used again: a cancel left from an earlier export would end this one right
    // after the cover.
    task.cancel = false;
    TrendReportPtr r = OpenTrendReport(task.templatePath);
    if (!r)
        return false;
    // Stored in the task because PageWriter calls it from there at the end of each page. It may be
    // empty, so each call tests it first.
    task.step = std::move(step);
    WriteTrendReportCover(*r, GetReportKindTitle(kind), cover);
    if (task.step)
        task.step();
    // Returns before SaveAsDocument, so a cancel seen here leaves outputPath unwritten.
    if (task.cancel)
        return false;
    PageWriter pages(*r, task, span, info, pictures);
    if (kind == 1) {
        for (int n = 0; n < kNormalExportRows && !task.cancel; ++n) {
            const ItemCfgRow& row = items.normalRows[static_cast<size_t>(n)];
            if (!row.exported)
                continue;
            const ReportItemEntry& entry = ReportItemTable()[static_cast<size_t>(row.item)];
            // n is the row's place in its own list, with unexported rows counted, because the
            // pictures are looked up by it. An elementKind of 0 asks for the one-row table.
            pages.ItemPage(row, kNormalItemRow, n, entry.caption, entry.name, entry.elementKind == 0);
        }
        for (int n = 0; n < kHarmonicExportRows && !task.cancel; ++n) {
            const HarmCfgRow& row = items.harmonicRows[static_cast<size_t>(n)];
            if (!row.exported || row.item < 0 || row.item >= kHarmonicItems)
                continue;
            // The item indexes this table, which is why a row with an item out of range was passed
            // over above like one not exported.
            const HarmonicFunction& f = HarmonicFunctionTable()[static_cast<size_t>(row.item)];
            // The element is stored from 0 and printed from 1, so element 0 gives the symbol
            // followed by 1().
            pages.HarmonicPage(row, kHarmonicRow, n, f.caption,
                               f.symbol + std::to_wstring(row.element + 1) + L"()");
        }
    } else if (kind == 2) {
        for (int n = 0; n < kIecExportRows && !task.cancel; ++n) {
            const ItemCfgRow& row = items.iecRows[static_cast<size_t>(n)];
            if (!row.exported)
                continue;
            const NamedEntry& entry = IecIndexTable()[static_cast<size_t>(row.item)];
            // The table has a row per counted slot, and kIecItemRow makes ItemPage leave out the Σ
            // groups.
            pages.ItemPage(row, kIecItemRow, n, entry.caption, entry.name, false);
        }
        for (int n = 0; n < kHarmonicExportRows && !task.cancel; ++n) {
            const HarmCfgRow& row = items.subGroupRows[static_cast<size_t>(n)];
            if (!row.exported || row.item < 0 || row.item >= kSubGroupItems)
                continue;
            const NamedEntry& entry = SubGroupItemTable()[static_cast<size_t>(row.item)];
            pages.HarmonicPage(row, kSubGroupRow, n, entry.caption,
                               entry.name + std::to_wstring(row.element + 1));
        }
    }
    r->SaveAsDocument(outputPath);
    // Success is judged by the report's error text after the save, so it has to be read while r
    // still holds the report.
    return r->ErrorText().empty();
}

} // namespace tabulon

// The workbook automation of the library object: IDocument, ILayout and IPutData over the in-memory
// workbook.
#include "report/spreadsheet/CSheetwright.h"

#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"
#include "report/spreadsheet/file/TextForm.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace report {

namespace {

using book::CellRange;
using book::Look;

// A selection larger than this (the whole sheet after MergeTitleCells) is not written cell by cell.
constexpr long long kMaxWrittenCells = 1 << 20;

std::string Utf8(const std::wstring& text)
{
    return ToUtf8(text);
}

// Text as the spreadsheet program reads typed input: a plain decimal number becomes a number.
bool AsNumber(const std::string& text, double& value)
{
    // The character filter rejects forms that strtod itself would accept, such as leading blanks,
    // "0x10", "inf" and "nan", so these stay text. An empty string is text as well.
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // All three tests are needed. "1-2" passes the filter, but strtod stops after the 1, so the
    // end test makes it text; "1e999" overflows and sets errno, which is why errno is cleared
    // first. "007" passes them all and becomes the number 7, losing its zeros.
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// Several gallery numbers fold into one kind, the 3-D forms into their flat ones. For an unlisted
// number kind is left untouched and the result is false, which makes AddChart refuse the chart.
bool ChartKindOf(int gallery, book::ChartKind& kind)
{
    using book::ChartKind;
    switch (gallery) {
    case 1:     // area
    case -4098: // 3-D area
        kind = ChartKind::Area;
        return true;
    case 2:     // bar
    case 57:    // clustered bars
    case -4099: // 3-D bar
        kind = ChartKind::Bar;
        return true;
    case 3:     // column
    case 51:    // clustered columns
    case -4100: // 3-D column
    case -4103: // 3-D surface, drawn as columns
        kind = ChartKind::Column;
        return true;
    case 4:     // line
    case 65:    // lines with markers
    case -4101: // 3-D line
        kind = ChartKind::Line;
        return true;
    case 5:     // pie
    case -4102: // 3-D pie
        kind = ChartKind::Pie;
        return true;
    case -4120:
        kind = ChartKind::Doughnut;
        return true;
    case -4151: // radar
    case 81:    // radar with markers
        kind = ChartKind::Radar;
        return true;
    case -4169: // XY scatter
    case 72:
        kind = ChartKind::Scatter;
        return true;
    default:
        return false;
    }
}

} // namespace

// Returns null when there is no workbook or m_sheet is past its end. The layout and data methods
// rely on this one test instead of checking m_book themselves, so it has to come before any use of
// the selection.
book::Sheet* CSheetwright::CurrentSheet()
{
    if (!m_book || m_sheet >= m_book->Sheets().size())
        return nullptr;
    return &m_book->Sheets()[m_sheet];
}

void CSheetwright::Start()
{
    m_started = true;
    // The count starts at 1 because the first sheet is already current; the first NextSheet raises
    // it to 2 and selects the second sheet.
    m_sheetCounter = 1;
    m_columnCounter = 0;
    m_rowCounter = 0;
}

// Takes ownership of the workbook and destroys the one held before. Sheet and selection are reset
// with it because both describe a position in the old workbook.
void CSheetwright::Attach(std::unique_ptr<book::Workbook> workbook)
{
    m_book = std::move(workbook);
    m_sheet = 0;
    m_selection = {};
}

// ---- IDocument ----

int CSheetwright::Save()
{
    // New clears m_path, so a new workbook cannot be saved here until DocumentSaveAs has succeeded
    // once and given it a path.
    if (!m_book || m_path.empty())
        return 0;
    return m_book->Save(m_path, nullptr) ? 1 : 0;
}

int CSheetwright::DocumentSaveAs(std::wstring path)
{
    if (!m_book)
        return 0;
    std::string target = PathFromWide(path);
    if (!m_book->Save(target, nullptr))
        return 0;
    // The path is remembered only after a successful write, so a failed attempt leaves Save
    // writing to the earlier file.
    m_path = target;
    return 1;
}

int CSheetwright::DocumentOpen(std::wstring path)
{
    Start();
    std::string source = PathFromWide(path);
    // The file is read into a separate workbook, so a failed read leaves the current workbook and
    // m_path as they were. Start has already run by then, so the counters are reset even on
    // failure.
    auto workbook = std::make_unique<book::Workbook>();
    if (!book::ReadXlsx(source, *workbook, nullptr))
        return 0;
    Attach(std::move(workbook));
    m_path = source;
    return 1;
}

int CSheetwright::New(std::wstring)
{
    if (!m_started)
        Start();
    Attach(std::make_unique<book::Workbook>());
    m_path.clear();
    // Pictures go to the first sheet from here on, whichever sheet is current when AddPicture is
    // called.
    m_shapeSheet = 0;
    return 1;
}

int CSheetwright::IsAvailable(std::wstring)
{
    return 1;
}

// Leaves m_sheet and m_selection as they are: without a workbook CurrentSheet returns null, and
// Attach resets both for the next one.
void CSheetwright::ReleaseAll()
{
    m_book.reset();
    m_started = false;
    m_shapeSheet = -1;
    m_path.clear();
}

void CSheetwright::CloseAndQuit()
{
    if (m_book && m_visible) {
        // The user keeps the workbook: a copy in a fresh folder, opened by the desktop's program.
        char folder[] = "/tmp/sheetwright-XXXXXX";
        // mkdtemp replaces the X characters in the array itself, so folder must be writable and
        // holds the real name afterwards. If no folder can be made, the copy is skipped and the
        // workbook is still released below.
        if (mkdtemp(folder)) {
            // Keeps the part after the last slash: "/data/out/May.xlsx" gives "May.xlsx". For a
            // path without a slash, find_last_of returns npos, and npos + 1 wraps to 0, which
            // keeps the whole name.
            std::string name = m_path.empty() ? "Book1.xlsx" : m_path.substr(m_path.find_last_of('/') + 1);
            std::string copy = std::string(folder) + "/" + name;
            // Saving the copy writes the workbook as it is in memory, including changes not yet
            // saved to m_path, and leaves the file at m_path alone. It must happen before
            // ReleaseAll destroys the workbook.
            if (m_book->Save(copy, nullptr))
                compat::winmsg::OpenDocument(UTF8ToUnicode(copy.c_str()));
        }
    }
    m_visible = false;
    ReleaseAll();
}

std::wstring CSheetwright::GetVersion()
{
    return m_started ? UTF8ToUnicode(ORVIX_VERSION) : std::wstring();
}

// ---- ILayout ----

int CSheetwright::SetVisible(bool visible)
{
    if (!m_started)
        return 0;
    m_visible = visible;
    return 1;
}

int CSheetwright::LayoutSelectSheet(int sheet)
{
    if (!m_book || sheet < 1)
        return 0;
    // A number past the end adds a single sheet and selects that one, whatever the number was:
    // with three sheets, asking for 7 selects the new sheet 4.
    if (static_cast<std::size_t>(sheet) > m_book->Sheets().size()) {
        m_book->AddSheet();
        m_sheet = m_book->Sheets().size() - 1;
    } else {
        m_sheet = static_cast<std::size_t>(sheet - 1);
    }
    // The counters measure the distance moved on one sheet, so they go back to zero together with
    // the selection, which returns to the first cell.
    m_columnCounter = 0;
    m_rowCounter = 0;
    return SelectCell(1, 1);
}

int CSheetwright::NextSheet()
{
    if (!m_book)
        return 0;
    // The counter is separate from m_sheet, and LayoutSelectSheet does not change it. After
    // selecting sheet 5 directly with the counter still at 1, NextSheet goes to sheet 2.
    ++m_sheetCounter;
    return LayoutSelectSheet(m_sheetCounter);
}

// Rows and columns count from 1. A position off the sheet is refused and the old selection stays.
// The move counters are not touched, so a later ReturnToStartColumn still goes back by the
// distance moved before.
int CSheetwright::SelectCell(int row, int column)
{
    if (!CurrentSheet() || row < 1 || row > book::kMaxRows || column < 1 || column > book::kMaxColumns)
        return 0;
    m_selection = {row, column, row, column};
    return 1;
}

int CSheetwright::SelectRange(std::wstring first, std::wstring last)
{
    CellRange a, b;
    if (!CurrentSheet() || !book::ParseRange(Utf8(first), a) || !book::ParseRange(Utf8(last), b))
        return 0;
    // Takes the smallest range that holds both arguments, so their order does not matter: "D5"
    // with "B2" gives rows 2 to 5 and columns 2 to 4, the same as "B2" with "D5".
    m_selection = {std::min(a.row1, b.row1), std::min(a.column1, b.column1), std::max(a.row2, b.row2),
                   std::max(a.column2, b.column2)};
    return 1;
}

int CSheetwright::SelectRangeText(std::wstring first, std::wstring last)
{
    return SelectRange(std::move(first), std::move(last));
}

// Uses the current sheet without a null test, so callers must have checked CurrentSheet first. The
// cost grows with the number of cells in the range, since each one is visited and made if missing.
template <typename Change> void CSheetwright::ChangeLooks(const CellRange& range, Change change)
{
    book::Sheet* sheet = CurrentSheet();
    for (int r = range.row1; r <= range.row2; ++r)
        for (int c = range.column1; c <= range.column2; ++c)
            change(sheet->At(r, c).look);
}

// Works on the used part of the sheet and ignores the selection. A sheet with nothing used counts
// as success, with nothing changed.
int CSheetwright::ChangeUsedRange(void (*change)(Look&))
{
    book::Sheet* sheet = CurrentSheet();
    if (!sheet)
        return 0;
    CellRange used;
    if (sheet->UsedRange(used))
        ChangeLooks(used, change);
    return 1;
}

int CSheetwright::SetWrapText()
{
    return ChangeUsedRange([](Look& l) { l.wrap = true; });
}

int CSheetwright::CenterHorizontally()
{
    return ChangeUsedRange([](Look& l) { l.centreHorizontally = true; });
}

int CSheetwright::CenterVertically()
{
    return ChangeUsedRange([](Look& l) { l.centreVertically = true; });
}

int CSheetwright::MergeSelection()
{
    book::Sheet* sheet = CurrentSheet();
    if (!sheet)
        return 0;
    sheet->Merge(m_selection);
    return 1;
}

int CSheetwright::MergeAcross(int columns, int)
{
    if (!CurrentSheet() || columns < 1 || m_selection.column1 + columns - 1 > book::kMaxColumns)
        return 0;
    // The merge starts from the top left cell of the selection, whatever its size. MergeSelection
    // reads m_selection, so it is widened for the call and then set to that first cell, where the
    // next PutValue will write. From column 3 with columns = 3, the merge covers columns 3 to 5.
    CellRange first{m_selection.row1, m_selection.column1, m_selection.row1, m_selection.column1};
    m_selection = {first.row1, first.column1, first.row1, first.column1 + columns - 1};
    MergeSelection();
    m_selection = first;
    return 1;
}

int CSheetwright::MergeDown(int rows)
{
    if (!CurrentSheet() || rows < 1 || m_selection.row1 + rows - 1 > book::kMaxRows)
        return 0;
    // Same steps as MergeAcross but downwards: from row 4 with rows = 3, rows 4 to 6 are merged
    // and the selection ends on row 4.
    CellRange first{m_selection.row1, m_selection.column1, m_selection.row1, m_selection.column1};
    m_selection = {first.row1, first.column1, first.row1 + rows - 1, first.column1};
    MergeSelection();
    m_selection = first;
    return 1;
}

int CSheetwright::Move(int rows, int columns)
{
    // The offsets travel as 16-bit numbers; a move off the sheet is refused and changes nothing.
    if (!CurrentSheet() || rows < -32768 || rows > 32767 || columns < -32768 || columns > 32767)
        return 0;
    CellRange moved{m_selection.row1 + rows, m_selection.column1 + columns, m_selection.row2 + rows,
                    m_selection.column2 + columns};
    if (moved.row1 < 1 || moved.column1 < 1 || moved.row2 > book::kMaxRows ||
        moved.column2 > book::kMaxColumns)
        return 0;
    m_selection = moved;
    // The counters add up accepted moves only, so they hold the net distance. Right 3 and left 1
    // leave m_columnCounter at 2; ReturnToStartColumn then moves left by 2, which brings it back
    // to 0.
    m_rowCounter += rows;
    m_columnCounter += columns;
    return 1;
}

int CSheetwright::MoveLeft(int n)
{
    // The limits are not symmetric: MoveLeft(32768) passes Move's test as -32768, while
    // MoveRight(32768) is refused. A negative n moves the other way.
    return Move(0, -n);
}

int CSheetwright::MoveRight(int n)
{
    return Move(0, n);
}

int CSheetwright::MoveDown(int n)
{
    return Move(n, 0);
}

int CSheetwright::MoveUp(int n)
{
    return Move(-n, 0);
}

int CSheetwright::ReturnToStartColumn()
{
    if (!CurrentSheet())
        return 0;
    // This is a relative move, not a jump to a stored column. With a counter of 5 and the
    // selection since put on column 2, the target would be column -3, so Move refuses it and the
    // counter stays at 5.
    return m_columnCounter == 0 ? 1 : MoveLeft(m_columnCounter);
}

int CSheetwright::ReturnToStartRow()
{
    if (!CurrentSheet())
        return 0;
    return m_rowCounter == 0 ? 1 : MoveUp(m_rowCounter);
}

// Colour 0, size 0, an empty name and bold = false each mean "leave as it is", so this call can
// set bold but not remove it. All arguments are checked before the first cell changes.
int CSheetwright::SetFont(int colourIndex, int size, std::wstring name, bool bold)
{
    if (!CurrentSheet() || (colourIndex != 0 && book::PaletteColour(colourIndex) < 0) || size < 0 ||
        size > 409)
        return 0;
    std::string fontName = Utf8(name);
    ChangeLooks(m_selection, [&](Look& l) {
        if (colourIndex != 0)
            l.fontColour = colourIndex;
        if (size != 0)
            l.fontSize = size;
        if (!fontName.empty())
            l.fontName = fontName;
        if (bold)
            l.bold = true;
    });
    return 1;
}

int CSheetwright::SetColumnWidth(int width)
{
    book::Sheet* sheet = CurrentSheet();
    if (!sheet || width < 0 || width > 255)
        return 0;
    // Width belongs to whole columns, so the selected rows play no part and the loop is short even
    // for a whole-sheet selection.
    for (int c = m_selection.column1; c <= m_selection.column2; ++c)
        sheet->SetColumnWidth(c, width);
    return 1;
}

int CSheetwright::Outline(const CellRange& range)
{
    // The empty change still has an effect: ChangeLooks visits each cell through At, so the inner
    // cells of the frame exist afterwards, not just its edges.
    ChangeLooks(range, [&](Look&) {});
    book::Sheet* sheet = CurrentSheet();
    for (int c = range.column1; c <= range.column2; ++c) {
        sheet->At(range.row1, c).look.borderTop = true;
        sheet->At(range.row2, c).look.borderBottom = true;
    }
    for (int r = range.row1; r <= range.row2; ++r) {
        sheet->At(r, range.column1).look.borderLeft = true;
        sheet->At(r, range.column2).look.borderRight = true;
    }
    return 1;
}

int CSheetwright::DrawBorder(int)
{
    if (!CurrentSheet() ||
        static_cast<long long>(m_selection.Rows()) * m_selection.Columns() > kMaxWrittenCells)
        return 0;
    return Outline(m_selection);
}

int CSheetwright::DrawRangeBorder(std::wstring address)
{
    book::Sheet* sheet = CurrentSheet();
    CellRange relative;
    if (!sheet || !book::ParseRange(Utf8(address), relative))
        return 0;
    CellRange used;
    if (!sheet->UsedRange(used))
        used = {};
    // The address is relative to the top left used cell, where "A1" means that cell itself. If the
    // used range starts at row 3, column 2, then "B2" becomes row 2 + 3 - 1 = 4 and column 2 + 2 -
    // 1 = 3. The selection is neither used nor changed.
    CellRange range{relative.row1 + used.row1 - 1, relative.column1 + used.column1 - 1,
                    relative.row2 + used.row1 - 1, relative.column2 + used.column1 - 1};
    if (range.row2 > book::kMaxRows || range.column2 > book::kMaxColumns)
        return 0;
    return Outline(range);
}

int CSheetwright::SetBackgroundColor(int colourIndex)
{
    // Unlike in SetFont, 0 has no special meaning here and must pass the palette test like other
    // indexes.
    if (!CurrentSheet() || book::PaletteColour(colourIndex) < 0 ||
        static_cast<long long>(m_selection.Rows()) * m_selection.Columns() > kMaxWrittenCells)
        return 0;
    ChangeLooks(m_selection, [&](Look& l) { l.fill = colourIndex; });
    return 1;
}

int CSheetwright::LayoutRenameSheet(std::wstring name)
{
    book::Sheet* sheet = CurrentSheet();
    std::string text = Utf8(name);
    if (!sheet || !m_book->IsValidSheetName(text, sheet))
        return 0;
    sheet->SetName(text);
    return 1;
}

// ---- IPutData ----

int CSheetwright::PutValue(std::wstring text)
{
    book::Sheet* sheet = CurrentSheet();
    if (!sheet || static_cast<long long>(m_selection.Rows()) * m_selection.Columns() > kMaxWrittenCells)
        return 0;
    std::string value = Utf8(text);
    double number = 0;
    // The kind is decided once and the same value goes into each selected cell. For a number the
    // typed text is dropped, so "12.50" is stored as 12.5 with empty text. The look of the cell is
    // kept.
    bool isNumber = AsNumber(value, number);
    for (int r = m_selection.row1; r <= m_selection.row2; ++r) {
        for (int c = m_selection.column1; c <= m_selection.column2; ++c) {
            book::Cell& cell = sheet->At(r, c);
            cell.kind = isNumber ? book::Cell::Kind::Number : book::Cell::Kind::Text;
            cell.number = number;
            cell.text = isNumber ? std::string() : value;
        }
    }
    return 1;
}

int CSheetwright::PutCellText(std::wstring text, int row, int column)
{
    // SelectCell serves as the range check and aims PutValue at one cell. The caller's selection
    // is put back whether or not the write succeeds.
    CellRange kept = m_selection;
    if (SelectCell(row, column) == 0)
        return 0;
    int done = PutValue(std::move(text));
    m_selection = kept;
    return done;
}

int CSheetwright::PutFormula(std::wstring formula, std::wstring numberFormat)
{
    book::Sheet* sheet = CurrentSheet();
    if (!sheet || static_cast<long long>(m_selection.Rows()) * m_selection.Columns() > kMaxWrittenCells)
        return 0;
    std::string text = Utf8(formula);
    std::string format = Utf8(numberFormat);
    for (int r = m_selection.row1; r <= m_selection.row2; ++r) {
        for (int c = m_selection.column1; c <= m_selection.column2; ++c) {
            book::Cell& cell = sheet->At(r, c);
            // Text without a leading '=' is stored as text even if it is a number: "42" is text
            // here, while PutValue would make it a number. The '=' stays in the stored formula.
            cell.kind = text.empty() || text[0] != '=' ? book::Cell::Kind::Text : book::Cell::Kind::Formula;
            cell.text = text;
            cell.look.numberFormat = format;
        }
    }
    return 1;
}

int CSheetwright::AddChart(int type, std::wstring first, std::wstring last, int left, int top, int width,
                           int height, std::wstring title)
{
    book::Sheet* sheet = CurrentSheet();
    book::Chart chart;
    int r1, c1, r2, c2;
    // The tests run left to right and stop at the first failure, so r1, c1, r2 and c2 are read
    // only after both addresses have been parsed.
    if (!sheet || !ChartKindOf(type, chart.kind) || !book::ParseCell(Utf8(first), r1, c1) ||
        !book::ParseCell(Utf8(last), r2, c2) || left < 0 || top < 0 || width <= 0 || height <= 0)
        return 0;
    chart.source = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    chart.left = left;
    chart.top = top;
    chart.width = width;
    chart.height = height;
    chart.title = Utf8(title);
    sheet->Charts().push_back(std::move(chart));
    return 1;
}

int CSheetwright::AddPicture(std::wstring path, int, int, int, int)
{
    book::Sheet* sheet = CurrentSheet();
    // m_shapeSheet is -1 until New has run and again after ReleaseAll, and pictures are refused
    // while it is.
    if (!sheet || m_shapeSheet < 0 || static_cast<std::size_t>(m_shapeSheet) >= m_book->Sheets().size())
        return 0;
    std::string file = PathFromWide(path);
    if (access(file.c_str(), R_OK) != 0)
        return 0;
    // Stretched over the selection as the current sheet lays it out.
    book::Picture picture;
    picture.path = file;
    picture.left = sheet->ColumnLeft(m_selection.column1);
    picture.top = sheet->RowTop(m_selection.row1);
    // The width is the distance from the left edge of the first selected column to the left edge
    // of the column after the last. For columns 2 to 3 that is ColumnLeft(4) - ColumnLeft(2). The
    // height is found the same way from rows.
    picture.width = sheet->ColumnLeft(m_selection.column2 + 1) - picture.left;
    picture.height = sheet->RowTop(m_selection.row2 + 1) - picture.top;
    m_book->Sheets()[static_cast<std::size_t>(m_shapeSheet)].Pictures().push_back(std::move(picture));
    return 1;
}

int CSheetwright::MergeTitleCells()
{
    book::Sheet* sheet = CurrentSheet();
    if (!sheet)
        return 0;
    // Merges rows 2 to 3 of columns 2 to 4. The whole sheet is then selected, so PutValue,
    // PutFormula, DrawBorder and SetBackgroundColor return 0 until a smaller range is selected.
    sheet->Merge({2, 2, 3, 4});
    m_selection = {1, 1, book::kMaxRows, book::kMaxColumns};
    return 1;
}

int CSheetwright::PutValueAtMarker(std::wstring, std::wstring)
{
    // The marker table is never filled: no marker is found and nothing is written.
    return CurrentSheet() ? 1 : 0;
}

int CSheetwright::PutValueAtCell(std::wstring text, int sheet, int row, int column)
{
    // Unlike PutCellText, this leaves the sheet and cell selected. If the cell is off the sheet,
    // the sheet has already been switched, or added, and its first cell stays selected.
    if (LayoutSelectSheet(sheet) == 0 || SelectCell(row, column) == 0)
        return 0;
    return PutValue(std::move(text));
}

int CSheetwright::FormatInt(int number)
{
    m_queryValue = std::to_wstring(number);
    return 1;
}

} // namespace report

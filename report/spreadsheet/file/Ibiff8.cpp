/*
 * Turns the writer interface's calls into changes to an in-memory workbook, and touches the disk
 * only in SaveAs. Open must come first, as the other editing calls return 0 until then. Cell calls
 * work on the current sheet, which Open, AddSheet, DeleteSheet and SelectSheet keep within range.
 * The font and format members serve as a template that SetCellStyle alters and looks up in the
 * book.
 */
#include "report/spreadsheet/file/Ibiff8.h"

#include "report/spreadsheet/Sheetwright.h"
#include "report/spreadsheet/file/CompoundFile.h"
#include "report/spreadsheet/file/TextForm.h"

#include <cmath>

namespace report {

Ibiff8::Ibiff8() = default;

int Ibiff8::Open(std::wstring /*path*/)
{
    // No template: the path is not read.
    m_book.Reset();
    m_current = 0;
    m_opened = true;
    m_font.weight = 700;
    m_format = biff8::XfDesc{};
    m_format.font = m_book.FontIndex(m_font);
    return 1;
}

int Ibiff8::AddSheet(std::wstring name)
{
    if (!m_opened)
        return 0;
    int index = m_book.AppendSheet(ToUtf16(name));
    if (index < 0)
        return 0;
    m_current = index;
    return 1;
}

int Ibiff8::RenameSheet(std::wstring name)
{
    return Ready() && m_book.RenameSheet(m_current, ToUtf16(name)) ? 1 : 0;
}

int Ibiff8::DeleteSheet(std::wstring name)
{
    if (!m_opened)
        return 0;
    int index = m_book.FindSheet(ToUtf16(name));
    // A workbook keeps at least one sheet, and a current sheet.
    if (index < 0 || m_book.SheetCount() == 1)
        return 0;
    m_book.RemoveSheet(index);
    // The current index moves down when an earlier sheet goes or when the current one was last.
    // With three sheets and sheet 2 current, deleting 0 or 2 leaves 1; with sheet 1 current,
    // deleting 1 keeps the index, which now means the following sheet.
    if (index < m_current || m_current >= m_book.SheetCount())
        --m_current;
    return 1;
}

int Ibiff8::SetCellText(int row, int column, std::wstring text)
{
    if (!Ready())
        return 0;
    biff8::Cell* cell = m_book.SheetAt(m_current).At(row, column);
    if (!cell)
        return 0;
    std::u16string units = ToUtf16(text);
    // Cut before the text enters the string table, without splitting a surrogate pair.
    units.resize(Utf16CutPoint(units, biff8::kMaxTextUnits));
    if (units.empty()) {
        // An empty text clears the content but leaves the cell's XF alone.
        cell->kind = biff8::CellKind::Blank;
    } else {
        cell->kind = biff8::CellKind::Text;
        cell->text = m_book.AddString(units);
    }
    return 1;
}

int Ibiff8::SetCellNumber(int row, int column, double value)
{
    // Excel has no cell value for an infinite or undefined number.
    if (!Ready() || !std::isfinite(value))
        return 0;
    biff8::Cell* cell = m_book.SheetAt(m_current).At(row, column);
    if (!cell)
        return 0;
    cell->kind = biff8::CellKind::Number;
    cell->number = value;
    return 1;
}

int Ibiff8::SetCellStyle(int row, int column, int style)
{
    if (!Ready())
        return 0;
    biff8::Cell* cell = m_book.SheetAt(m_current).At(row, column);
    if (!cell)
        return 0;
    // Just the low 16 bits of the style are used. The font is looked up before the XF because the
    // XF refers to it by index; a repeated style finds the records already there.
    m_font.colour = static_cast<std::uint16_t>(style & 0xFFFF);
    m_format.font = m_book.FontIndex(m_font);
    int xf = m_book.XfIndex(m_format);
    cell->xf = static_cast<std::uint16_t>(xf);
    return xf;
}

int Ibiff8::ClearCellStyle(int /*row*/, int /*column*/)
{
    return 0;
}

int Ibiff8::SaveAs(std::wstring path)
{
    std::string target = PathFromWide(path);
    if (!m_opened || target.empty())
        return 0;
    std::vector<std::uint8_t> stream;
    // The stream is complete before the target is touched, so a cancelled build writes no file.
    // The observer's Finish is called only once the file is in place.
    if (m_book.BuildStream(stream, m_observer) != biff8::Book::SaveResult::Done)
        return 0;
    if (!WriteCompoundFile(target, u"Workbook", stream))
        return 0;
    if (m_observer)
        m_observer->Finish();
    return 1;
}

int Ibiff8::SetSaveObserver(SaveObserver* observer)
{
    if (!observer)
        return 0;
    // The pointer is kept without ownership and used by later saves, so the observer must outlive
    // them.
    m_observer = observer;
    return 1;
}

int Ibiff8::SelectSheet(int index)
{
    if (!m_opened || index < 0 || index >= m_book.SheetCount())
        return 0;
    m_current = index;
    return 1;
}

} // namespace report

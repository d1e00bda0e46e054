/*
 * Passes each call on to one CXlsxReporter and returns its 1 or 0. The only state kept here is
 * m_sheet, the 0-based sheet that cell, style and sheet calls act on. Open sets it to 0 whether or
 * not the template opens; AddSheet and SelectSheet move it.
 */
#include "report/spreadsheet/file/_office7x.h"

#include "report/spreadsheet/file/XlsxReporter.h"

namespace report {

_office7x::_office7x() : m_editor(std::make_shared<CXlsxReporter>()) {}

_office7x::~_office7x() = default;

int _office7x::Open(std::wstring path)
{
    m_sheet = 0;
    return m_editor->Open(path);
}

int _office7x::AddSheet(std::wstring name)
{
    // The template holds the sheets: adding one moves on to the next and names it.
    ++m_sheet;
    return m_editor->RenameSheet(m_sheet, name);
}

int _office7x::RenameSheet(std::wstring name)
{
    return m_editor->RenameSheet(m_sheet, name);
}

int _office7x::DeleteSheet(std::wstring /*name*/)
{
    return m_editor->RemoveSheet(m_sheet);
}

int _office7x::SetCellText(int row, int column, std::wstring text)
{
    return m_editor->SetText(m_sheet, row, column, text);
}

int _office7x::SetCellNumber(int row, int column, double value)
{
    return m_editor->SetNumber(m_sheet, row, column, value);
}

int _office7x::SetCellStyle(int row, int column, int style)
{
    // The editor takes an unsigned short, so numbers outside 0 to 65535 are refused before the
    // cast can wrap them: 65537 would become format 1.
    if (style < 0 || style > 0xFFFF)
        return 0;
    return m_editor->SetStyle(m_sheet, row, column, static_cast<unsigned short>(style));
}

int _office7x::ClearCellStyle(int row, int column)
{
    return m_editor->ClearStyle(m_sheet, row, column);
}

int _office7x::SaveAs(std::wstring path)
{
    return m_editor->SaveAs(path);
}

int _office7x::SetSaveObserver(SaveObserver* /*observer*/)
{
    return 0;
}

int _office7x::SelectSheet(int index)
{
    if (index < 0 || index > kHighestSheet)
        return 0;
    m_sheet = index;
    return 1;
}

} // namespace report

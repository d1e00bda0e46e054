/*
 * Builds a pane row cell by cell: each Add method creates a cell, hands it to the record through
 * AddItem and returns the pointer for further setup. The order of the calls gives the order of the
 * columns.
 */
#include "compat/ui/COneRow.h"

namespace compat::ui {

COneRow::COneRow(int row) : m_row(row) {}

CRecordItemCheck* COneRow::AddCheck(int kind, ICheckChangedNotify* notify, bool checked,
                                    CRecordItemCheck* parent)
{
    // A non-null parent also gains this cell as a child, so a click on one can change the other.
    return AddItem(std::make_unique<CRecordItemCheck>(kind, m_row, notify, checked, parent));
}

ReportRecordItem* COneRow::AddText(const QString& caption)
{
    auto* item = AddItem(std::make_unique<ReportRecordItem>(caption));
    item->SetEditable(false);
    return item;
}

CPropertyItemCombo* COneRow::AddCombo(int kind, IComboChangedNotify* notify)
{
    return AddItem(std::make_unique<CPropertyItemCombo>(kind, m_row, notify));
}

CRecordColorItem* COneRow::AddColor(int kind, IColorChangedNotify* notify, COLORREF colour)
{
    return AddItem(std::make_unique<CRecordColorItem>(kind, m_row, notify, colour));
}

CRecordItemEdit* COneRow::AddEdit(int kind, ITextChangedNotify* notify, const QString& text)
{
    return AddItem(std::make_unique<CRecordItemEdit>(kind, m_row, notify, text));
}

} // namespace compat::ui

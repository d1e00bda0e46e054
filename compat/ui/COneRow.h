#pragma once

// One row of a control pane, built cell by cell in column order. Every cell it adds carries the row's index
// and the type code and pane it is given; the pane keeps the pointers it needs (the row owns the cells).
//     auto* row = group->AddChildRecord(std::make_unique<COneRow>(3));
//     row->AddCheck(0, this, true, group->GetCheck());
//     row->AddText(QStringLiteral("趋势4"));
//     auto* item = row->AddCombo(3, this);

#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/CRecordColorItem.h"
#include "compat/ui/CRecordItemCheck.h"
#include "compat/ui/CRecordItemEdit.h"
#include "compat/ui/ReportControl.h"

namespace compat::ui {

class COMPAT_UI_EXPORT COneRow : public ReportRecord {
public:
    explicit COneRow(int row);

    int GetRow() const { return m_row; }

    CRecordItemCheck* AddCheck(int kind, ICheckChangedNotify* notify, bool checked,
                               CRecordItemCheck* parent = nullptr);
    // A plain text cell; not editable.
    ReportRecordItem* AddText(const QString& caption);
    CPropertyItemCombo* AddCombo(int kind, IComboChangedNotify* notify);
    CRecordColorItem* AddColor(int kind, IColorChangedNotify* notify, COLORREF colour);
    CRecordItemEdit* AddEdit(int kind, ITextChangedNotify* notify, const QString& text);

private:
    int m_row;
};

} // namespace compat::ui

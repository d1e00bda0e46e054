/*
 * Fills column 0 in both cases, with the check or with an empty cell, because items are appended
 * from left to right and GetGroupCaption reads the caption from index 1.
 */
#include "compat/ui/CRecordPropertyGroup.h"

namespace compat::ui {

CRecordPropertyGroup::CRecordPropertyGroup(const QString& caption, bool withCheck, bool checked,
                                           ICheckChangedNotify* notify, int kind)
{
    if (withCheck)
        m_check = AddItem(std::make_unique<CRecordItemCheck>(kind, 0, notify, checked));
    else
        AddItem(std::make_unique<ReportRecordItem>())->SetEditable(false);
    AddItem(std::make_unique<ReportRecordItem>(caption))->SetEditable(false);
}

QString CRecordPropertyGroup::GetGroupCaption() const
{
    return GetItem(1)->GetCaption();
}

} // namespace compat::ui

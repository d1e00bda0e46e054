#pragma once

// The group row of a control pane: column 0 holds the group's check box (or stays empty), column 1 the
// caption. The rows of the group are added below it as its children, and their check cells are built with
// the group's check as their parent, so that ticking the group ticks them and the group shows whether any of
// them is ticked. The group's check reports {state, type code, row 0}; the type code is -999 unless the pane
// tells groups apart by their own codes.

#include "compat/ui/CRecordItemCheck.h"
#include "compat/ui/ReportControl.h"

namespace compat::ui {

class COMPAT_UI_EXPORT CRecordPropertyGroup : public ReportRecord {
public:
    CRecordPropertyGroup(const QString& caption, bool withCheck, bool checked = false,
                         ICheckChangedNotify* notify = nullptr, int kind = kGroupCheckKind);

    // The group's check, or null for a group without one.
    CRecordItemCheck* GetCheck() const { return m_check; }
    QString GetGroupCaption() const;

private:
    CRecordItemCheck* m_check = nullptr;
};

} // namespace compat::ui

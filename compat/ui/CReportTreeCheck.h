#pragma once

// The checks of a report list's two-level check tree (the trend list: a group row whose check stands for
// all rows under it). Unlike the control panes' CRecordItemCheck, these are drawn by the list's paint
// manager and leave the rows to the list:
// - a click counts inside the 12 x 12 glyph: in column 0 from the indent (20 pixels further right for a
//   row below the top level, where the tree-mode paint manager draws it), in any other column from the
//   cell's left edge; from 3 pixels below the cell's top down to its bottom. One pixel beside it does
//   nothing.
// - the click toggles the check and reports {state, kind, row} to its listener; then the check's own
//   parent (only that one) is ticked exactly when one of its children is, without being told. A group's
//   check changes none of its children: the list that hears of it does.
// CReportPropertyGroup is the group row of such a list: its check (kind -999) in column 0, or an empty
// cell, then six empty cells; no cell opens an editor.
//
// User-interface thread only.

#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/ReportNotify.h"

#include <vector>

namespace compat::ui {

class COMPAT_UI_EXPORT CReportTreeCheck : public CCheckItemBase {
public:
    // Left-placed glyphs of rows below the top level lie this much further right.
    static constexpr int kTreeStep = 20;

    // parent: the group's check this one belongs to, or null; the check registers with it.
    CReportTreeCheck(CReportTreeCheck* parent, int indent, bool checked);
    ~CReportTreeCheck() override;

    void SetTarget(int kind, int row, ICheckChangedNotify* notify);
    const ItemChangeInfo& GetInfo() const { return m_info; }
    CReportTreeCheck* GetParent() const { return m_parent; }
    const std::vector<CReportTreeCheck*>& GetChildren() const { return m_children; }

    // The glyph's rectangle in a cell of this item's column (the control's scroll already applied to the
    // cell), as the click test takes it.
    QRect HitRect(const QRect& cell) const;
    void OnClick(const ReportClickArgs& click) override;

private:
    CReportTreeCheck* m_parent;
    std::vector<CReportTreeCheck*> m_children; // not owned: every check belongs to its record
    ICheckChangedNotify* m_notify = nullptr;
    ItemChangeInfo m_info;
};

class COMPAT_UI_EXPORT CReportPropertyGroup : public ReportRecord {
public:
    CReportPropertyGroup(CReportTreeCheck* parent, int indent, bool withCheck, ICheckChangedNotify* notify);

    // The group's check, or null for a group without one.
    CReportTreeCheck* GetCheck() const { return m_check; }

private:
    CReportTreeCheck* m_check = nullptr;
};

} // namespace compat::ui

#pragma once

// The cells of the strategies' check lists, on the report control's own cells: a check cell that may have a
// parent and children and keeps them consistent, and the drop-down cell with the two functions that map
// between an entry's position and its value.
//
// A check cell's rules: a click that changes it reports the cell first; then every ancestor, from the parent
// up, becomes checked when the cell was checked, or, when it was unchecked, takes the common state of its
// children once they all agree (the walk stops at the first ancestor whose children differ); then every
// descendant, depth first, takes the cell's state. Each relative so set is reported to the listener.

#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/CRecordItemCheck.h"

#include <list>

namespace CtrlControl {

using NotifyRecord = compat::ui::ItemChangeInfo; // {value, column (the cell's type code), row}
using ICheckChangedNotify = compat::ui::ICheckChangedNotify;
using IComboChangedNotify = compat::ui::IComboChangedNotify;
using IColorChangedNotify = compat::ui::IColorChangedNotify;

class CRecordItemCheck final : public compat::ui::CRecordItemCheck {
public:
    // Checked at first; registers with parent when one is given.
    CRecordItemCheck(CRecordItemCheck* parent, ICheckChangedNotify* listener, int column, int row);
    ~CRecordItemCheck() override;

    void OnClick(const compat::ui::ReportClickArgs& click) override;
    // Reports state for this cell to its listener.
    void NotifyCheck(int state);

    CRecordItemCheck* Parent() const { return m_parent; }
    const std::list<CRecordItemCheck*>& Children() const { return m_children; }

private:
    void UpdateAncestors();
    void UpdateDescendants(bool state);

    CRecordItemCheck* m_parent;
    std::list<CRecordItemCheck*> m_children; // not owned: each cell belongs to its record
    ICheckChangedNotify* m_listener;
};

using CPropertyItemCombo = compat::ui::CPropertyItemCombo;

// The value of entry index of the item's list; -1 for a negative index or one beyond the list.
int GetConstraintData(int index, const CPropertyItemCombo& item);
// The position of the first entry carrying value; false when the list has none.
bool FindConstraintIndex(const CPropertyItemCombo& item, int value, int* index);

} // namespace CtrlControl

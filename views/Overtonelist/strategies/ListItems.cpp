/*
 * Check cells form a tree through raw pointers, and one click spreads through it upwards and then
 * downwards. Construction and destruction keep both directions of the links in step, so a walk
 * meets only live cells. The two free functions at the end translate between list position and
 * value for drop-down cells.
 */
#include "views/Overtonelist/strategies/ListItems.h"

#include <algorithm>

namespace CtrlControl {

CRecordItemCheck::CRecordItemCheck(CRecordItemCheck* parent, ICheckChangedNotify* listener, int column,
                                   int row)
    : compat::ui::CRecordItemCheck(column, row, listener, true, nullptr), m_parent(parent),
      m_listener(listener)
{
    if (m_parent)
        m_parent->m_children.push_back(this);
}

// Unlinks in both directions, so parent and children may be destroyed in either order; orphaned
// children become roots.
CRecordItemCheck::~CRecordItemCheck()
{
    if (m_parent)
        m_parent->m_children.remove(this);
    for (CRecordItemCheck* child : m_children)
        child->m_parent = nullptr;
}

void CRecordItemCheck::OnClick(const compat::ui::ReportClickArgs& click)
{
    // A click that misses the glyph leaves the state unchanged, and then no relative may be
    // touched.
    const bool before = IsChecked();
    // The cell's own handling toggles it when the click hits its glyph and reports it.
    compat::ui::CRecordItemCheck::OnClick(click);
    if (IsChecked() == before)
        return;
    UpdateAncestors();
    UpdateDescendants(IsChecked());
}

void CRecordItemCheck::NotifyCheck(int state)
{
    if (!m_listener)
        return;
    // The cell's own info supplies row and column; only the value is replaced by the given state.
    NotifyRecord record = GetInfo();
    record.value = state;
    m_listener->OnCheckChanged(record);
}

void CRecordItemCheck::UpdateAncestors()
{
    const bool checked = IsChecked();
    for (CRecordItemCheck* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent) {
        if (checked) {
            ancestor->SetChecked(true);
            ancestor->NotifyCheck(1);
            continue;
        }
        // The list cannot be empty, since the cell the walk came from is in it. That cell is
        // unchecked, so agreement means all are unchecked. With two checked children, unchecking
        // one leaves the parent checked; unchecking the second clears it.
        const auto& children = ancestor->m_children;
        const bool first = children.front()->IsChecked();
        if (std::any_of(children.begin(), children.end(),
                        [first](const CRecordItemCheck* c) { return c->IsChecked() != first; }))
            return;
        ancestor->SetChecked(first);
        ancestor->NotifyCheck(first ? 1 : 0);
    }
}

void CRecordItemCheck::UpdateDescendants(bool state)
{
    // A child is reported even if it already had this state.
    for (CRecordItemCheck* child : m_children) {
        child->SetChecked(state);
        child->NotifyCheck(state ? 1 : 0);
        child->UpdateDescendants(state);
    }
}

int GetConstraintData(int index, const CPropertyItemCombo& item)
{
    const auto& entries = item.GetEntries();
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return -1;
    return entries[static_cast<std::size_t>(index)].value;
}

bool FindConstraintIndex(const CPropertyItemCombo& item, int value, int* index)
{
    const auto& entries = item.GetEntries();
    const auto it =
        std::find_if(entries.begin(), entries.end(), [value](const auto& e) { return e.value == value; });
    if (it == entries.end())
        return false;
    // Callers may pass null to test only for presence; without a match the target is left
    // untouched.
    if (index)
        *index = static_cast<int>(it - entries.begin());
    return true;
}

} // namespace CtrlControl

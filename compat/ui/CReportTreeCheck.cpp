/*
 * Links each check to its group's check in both directions; the constructor registers the link and
 * the destructor cuts it on both sides. A click is tested against the glyph, toggles the check and
 * is reported, and only then is the parent worked out, so ticks that the listener changed among
 * the siblings are counted.
 */
#include "compat/ui/CReportTreeCheck.h"

#include "compat/ui/CReportPaintManager.h"

#include <algorithm>

namespace compat::ui {

CReportTreeCheck::CReportTreeCheck(CReportTreeCheck* parent, int indent, bool checked)
    : CCheckItemBase(indent), m_parent(parent), m_info{checked ? 1 : 0, 0, 0}
{
    SetChecked(checked);
    // The check opens no editor; its clicks are its own.
    SetEditable(false);
    if (m_parent)
        m_parent->m_children.push_back(this);
}

CReportTreeCheck::~CReportTreeCheck()
{
    // The rows of a tree may go in any order: nobody keeps a pointer to a check that is gone.
    if (m_parent)
        std::erase(m_parent->m_children, this);
    for (CReportTreeCheck* child : m_children)
        child->m_parent = nullptr;
}

void CReportTreeCheck::SetTarget(int kind, int row, ICheckChangedNotify* notify)
{
    m_info.kind = kind;
    m_info.row = row;
    m_notify = notify;
}

QRect CReportTreeCheck::HitRect(const QRect& cell) const
{
    int left = cell.left();
    if (GetIndex() == 0) {
        left += GetIndent();
        if (GetRecord() && GetRecord()->GetParentRecord())
            left += kTreeStep;
    }
    // A QRect made from two corners includes both, hence the - 1. With the cell at 0, indent 4 and
    // a child row, column 0 takes x from 24 to 35.
    return QRect(QPoint(left, cell.top() + CReportPaintManager::kTopMargin),
                 QPoint(left + CReportPaintManager::kGlyphSize - 1, cell.bottom()));
}

void CReportTreeCheck::OnClick(const ReportClickArgs& click)
{
    // The control is asked directly because the constructor made this item not editable, so
    // CanEdit would turn down the click.
    const ReportControl* control = GetControl();
    if ((control && !control->IsAllowEdit()) || !HitRect(click.cell).contains(click.point))
        return;
    SetChecked(!IsChecked());
    m_info.value = IsChecked() ? 1 : 0;
    if (m_notify) {
        const auto life = Life();
        const ItemChangeInfo info = m_info; // the listener may rebuild the rows
        m_notify->OnCheckChanged(info);
        if (life.expired())
            return;
    }
    // This only sets the parent's state: its listener is not called and its own parent is not
    // updated. Unticking the last ticked child clears it.
    if (m_parent)
        m_parent->SetChecked(std::any_of(m_parent->m_children.begin(), m_parent->m_children.end(),
                                         [](const CReportTreeCheck* child) { return child->IsChecked(); }));
}

CReportPropertyGroup::CReportPropertyGroup(CReportTreeCheck* parent, int indent, bool withCheck,
                                           ICheckChangedNotify* notify)
{
    if (withCheck) {
        m_check = AddItem(std::make_unique<CReportTreeCheck>(parent, indent, false));
        m_check->SetTarget(kGroupCheckKind, 0, notify);
    } else {
        AddItem(std::make_unique<ReportRecordItem>())->SetEditable(false);
    }
    for (int column = 1; column <= 6; ++column)
        AddItem(std::make_unique<ReportRecordItem>())->SetEditable(false);
}

} // namespace compat::ui

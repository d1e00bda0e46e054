#include "compat/ui/CRecordItemCheck.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace compat::ui {

CRecordItemCheck::CRecordItemCheck(int kind, int row, ICheckChangedNotify* notify, bool checked,
                                   CRecordItemCheck* parent)
    : m_checked(checked), m_parent(parent), m_notify(notify), m_info{checked ? 1 : 0, kind, row}
{
    if (m_parent)
        m_parent->m_children.push_back(this);
}

CRecordItemCheck::~CRecordItemCheck()
{
    // The rows of a tree may go in any order: nobody keeps a pointer to a cell that is gone.
    if (m_parent)
        std::erase(m_parent->m_children, this);
    for (CRecordItemCheck* child : m_children)
        child->m_parent = nullptr;
}

void CRecordItemCheck::SetChecked(bool checked)
{
    if (m_checked == checked)
        return;
    m_checked = checked;
    m_info.value = checked ? 1 : 0;
    Redraw();
}

void CRecordItemCheck::UpdateFromChildren()
{
    if (!m_children.empty())
        SetChecked(std::any_of(m_children.begin(), m_children.end(),
                               [](const CRecordItemCheck* child) { return child->m_checked; }));
}

void CRecordItemCheck::SetTarget(int kind, int row, ICheckChangedNotify* notify)
{
    m_info.kind = kind;
    m_info.row = row;
    m_notify = notify;
}

void CRecordItemCheck::SetGlyphAlignment(GlyphAlignment alignment, int indent)
{
    m_alignment = alignment;
    m_indent = indent;
    Redraw();
}

QRect CRecordItemCheck::GlyphRect(const QRect& cell) const
{
    int left = cell.left() + m_indent;
    if (m_alignment == GlyphAlignment::Centre)
        left = cell.left() + (cell.width() - kGlyphSize) / 2;
    else if (m_alignment == GlyphAlignment::Right)
        left = cell.left() + cell.width() - kGlyphSize;
    return QRect(left, cell.top() + (cell.height() - kGlyphSize) / 2, kGlyphSize, kGlyphSize);
}

void CRecordItemCheck::Draw(ReportDrawArgs& args) const
{
    DrawBackground(args);
    QStyleOptionViewItem glyph(args.option);
    glyph.rect = GlyphRect(args.option.rect);
    glyph.features |= QStyleOptionViewItem::HasCheckIndicator;
    glyph.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    glyph.state |= m_checked ? QStyle::State_On : QStyle::State_Off;
    // A cell the user may not change shows so; a pane that is read-only for a while does not grey all.
    if (!IsEditable()) {
        glyph.state &= ~QStyle::State_Enabled;
        glyph.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    QStyle* style = args.option.widget ? args.option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &glyph, args.painter, args.option.widget);
    QRect text = args.option.rect;
    text.setLeft(glyph.rect.right() + 2);
    DrawText(args, text, GetCaption());
}

void CRecordItemCheck::OnClick(const ReportClickArgs& click)
{
    QRect glyph = GlyphRect(click.cell);
    if (!CanEdit() || click.point.x() < glyph.left() || click.point.x() > glyph.right())
        return;
    SetChecked(!m_checked);
    std::vector<CRecordItemCheck*> changed;
    SetDescendants(m_checked, changed);
    UpdateAncestors(changed);

    // The whole tree has its new state before anybody hears of it: the clicked cell first, then the
    // relatives that want to be told, depth first below and upwards above. The reports are copies, so a
    // pane that rebuilds its rows while it is told leaves nothing dangling here.
    std::vector<std::pair<ICheckChangedNotify*, ItemChangeInfo>> reports;
    if (m_notify)
        reports.emplace_back(m_notify, m_info);
    for (const CRecordItemCheck* relative : changed)
        if (relative->m_notify && relative->m_relativesReported)
            reports.emplace_back(relative->m_notify, relative->m_info);
    for (const auto& [notify, info] : reports)
        notify->OnCheckChanged(info);
}

void CRecordItemCheck::SetDescendants(bool checked, std::vector<CRecordItemCheck*>& changed)
{
    for (CRecordItemCheck* child : m_children) {
        if (child->m_checked != checked) {
            child->SetChecked(checked);
            changed.push_back(child);
        }
        child->SetDescendants(checked, changed);
    }
}

void CRecordItemCheck::UpdateAncestors(std::vector<CRecordItemCheck*>& changed)
{
    for (CRecordItemCheck* above = m_parent; above; above = above->m_parent) {
        bool any = std::any_of(above->m_children.begin(), above->m_children.end(),
                               [](const CRecordItemCheck* child) { return child->m_checked; });
        // An ancestor that keeps its state leaves the ones above it as they are too.
        if (any == above->m_checked)
            break;
        above->SetChecked(any);
        changed.push_back(above);
    }
}

} // namespace compat::ui

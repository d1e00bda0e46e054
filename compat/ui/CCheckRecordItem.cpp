/*
 * Holds the checked state of a report list's check cells, paints it, and turns clicks into
 * changes. The three click handlers run in the same order: the control, if there is one, must
 * allow editing, the point must lie in the cell's HitRect, then SetChecked flips the state and
 * asks for a repaint, and the callback or listener is told last. Code that calls SetChecked
 * directly takes only that one step. Drawing and hit testing compute the glyph's place separately,
 * so a change to one must be matched in the other.
 */
#include "compat/ui/CCheckRecordItem.h"

#include "compat/ui/CReportPaintManager.h"

#include <QApplication>
#include <QPainter>

namespace compat::ui {

void CCheckItemBase::SetChecked(bool checked)
{
    // Setting the state the cell already has asks for no repaint, so an owner can reapply its
    // rules to many rows cheaply.
    if (m_checked == checked)
        return;
    m_checked = checked;
    Redraw();
}

void CCheckItemBase::DisableCheck()
{
    m_enabled = false;
    Redraw();
}

void CCheckItemBase::Draw(ReportDrawArgs& args) const
{
    DrawBackground(args);
    const CReportPaintManager* paint = args.control ? args.control->GetPaintManager() : nullptr;
    // Without a control, without a paint manager, or in a column the manager does not treat as a
    // check column, drawing falls through to the style's glyph below.
    if (paint && paint->IsCheckColumn(GetIndex())) {
        paint->DrawCheckGlyph(args, *this);
        DrawText(args, paint->CaptionRect(args.option.rect), GetCaption());
        return;
    }
    QStyleOptionViewItem glyph(args.option);
    glyph.rect =
        QRect(args.option.rect.left() + m_indent, args.option.rect.top() + CReportPaintManager::kTopMargin,
              CReportPaintManager::kGlyphSize, CReportPaintManager::kGlyphSize);
    glyph.features |= QStyleOptionViewItem::HasCheckIndicator;
    // The copied option may already carry a check state, so all three flags are cleared before
    // exactly one is set.
    glyph.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    glyph.state |= m_checked ? QStyle::State_On : QStyle::State_Off;
    if (!m_enabled)
        glyph.state &= ~QStyle::State_Enabled;
    QStyle* style = args.option.widget ? args.option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &glyph, args.painter, args.option.widget);
    // The caption starts 2 pixels past the glyph: with an indent of 4 and a 12-pixel glyph, 18
    // pixels from the cell's left edge.
    DrawText(args, args.option.rect.adjusted(m_indent + CReportPaintManager::kGlyphSize + 2, 0, 0, 0),
             GetCaption());
}

CCheckRecordItem::CCheckRecordItem(int tag, int indent) : CCheckItemBase(indent), m_tag(tag)
{
    // The check opens no editor; its clicks are its own.
    SetEditable(false);
}

QRect CCheckRecordItem::HitRect(const QRect& cell) const
{
    constexpr int size = CReportPaintManager::kGlyphSize;
    // In a cell of column 1 that starts at 100 and is 40 wide, the glyph starts at 100 + (40 - 12)
    // / 2 = 114.
    const int left = GetIndex() == 0 ? cell.left() + GetIndent() : cell.left() + (cell.width() - size) / 2;
    const int top = cell.top() + CReportPaintManager::kTopMargin;
    // A QRect built from two points includes both corners, hence the - 1: a left of 114 covers
    // columns 114 to 125.
    return QRect(QPoint(left, top), QPoint(left + size - 1, cell.bottom()));
}

void CCheckRecordItem::OnClick(const ReportClickArgs& click)
{
    const ReportControl* control = GetControl();
    if ((control && !control->IsAllowEdit()) || !HitRect(click.cell).contains(click.point))
        return;
    SetChecked(!IsChecked());
    // The callback may rebuild the rows: this item is not touched after it.
    if (m_callback)
        m_callback(*this, m_tag);
}

namespace {

// The glyph's columns from left, from 3 pixels below the cell's top to its bottom.
QRect GlyphColumns(const QRect& cell, int left)
{
    return QRect(QPoint(left, cell.top() + CReportPaintManager::kTopMargin),
                 QPoint(left + CReportPaintManager::kGlyphSize - 1, cell.bottom()));
}

} // namespace

void CReportItemCheck::SetTarget(int kind, int row, ICheckChangedNotify* notify)
{
    m_info.kind = kind;
    m_info.row = row;
    m_notify = notify;
}

QRect CReportItemCheck::HitRect(const QRect& cell) const
{
    return GlyphColumns(cell, cell.left() + (cell.width() - CReportPaintManager::kGlyphSize) / 2);
}

void CReportItemCheck::OnClick(const ReportClickArgs& click)
{
    const ReportControl* control = GetControl();
    if (!IsCheckEnabled() || (control && !control->IsAllowEdit()) ||
        !HitRect(click.cell).contains(click.point))
        return;
    SetChecked(!IsChecked());
    // The value is refreshed before the copy below is taken, so the listener receives the new
    // state.
    m_info.value = IsChecked() ? 1 : 0;
    if (m_notify) {
        const ItemChangeInfo info = m_info; // the listener may rebuild the rows
        m_notify->OnCheckChanged(info);
    }
}

CWaveCheckRecordItem::CWaveCheckRecordItem(const QString& caption, int indent, bool checked)
    : CCheckItemBase(indent)
{
    SetCaption(caption);
    SetChecked(checked);
    SetEditable(false);
}

QRect CWaveCheckRecordItem::HitRect(const QRect& cell) const
{
    return GlyphColumns(cell, cell.left() + GetIndent());
}

void CWaveCheckRecordItem::OnClick(const ReportClickArgs& click)
{
    const ReportControl* control = GetControl();
    if ((control && !control->IsAllowEdit()) || !HitRect(click.cell).contains(click.point))
        return;
    SetChecked(!IsChecked());
    if (m_callback)
        m_callback(*this);
}

} // namespace compat::ui

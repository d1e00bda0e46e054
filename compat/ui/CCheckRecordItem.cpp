#include "compat/ui/CCheckRecordItem.h"

#include "compat/ui/CReportPaintManager.h"

#include <QApplication>
#include <QPainter>

namespace compat::ui {

void CCheckItemBase::SetChecked(bool checked)
{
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
    glyph.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    glyph.state |= m_checked ? QStyle::State_On : QStyle::State_Off;
    if (!m_enabled)
        glyph.state &= ~QStyle::State_Enabled;
    QStyle* style = args.option.widget ? args.option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &glyph, args.painter, args.option.widget);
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
    const int left = GetIndex() == 0 ? cell.left() + GetIndent() : cell.left() + (cell.width() - size) / 2;
    const int top = cell.top() + CReportPaintManager::kTopMargin;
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

} // namespace compat::ui

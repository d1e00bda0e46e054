/*
 * Shows a colour that is stored only as the value of the cell's change info, so painting and
 * reporting read the same number. A click asks the control for a colour, stores a confirmed one
 * and then tells the pane with a copy.
 */
#include "compat/ui/CRecordColorItem.h"

#include <QPainter>

namespace compat::ui {

CRecordColorItem::CRecordColorItem(int kind, int row, IColorChangedNotify* notify, COLORREF colour)
    : m_notify(notify), m_info{static_cast<int>(colour & 0xFFFFFF), kind, row}
{
}

void CRecordColorItem::SetColor(COLORREF colour)
{
    // The mask keeps the low 24 bits: 0x02FF8000 is stored as 0xFF8000.
    m_info.value = static_cast<int>(colour & 0xFFFFFF);
    Redraw();
}

void CRecordColorItem::SetTarget(int kind, int row, IColorChangedNotify* notify)
{
    m_info.kind = kind;
    m_info.row = row;
    m_notify = notify;
}

void CRecordColorItem::Draw(ReportDrawArgs& args) const
{
    DrawBackground(args);
    const QRect& cell = args.option.rect;
    // A cell of 50 x 20 gives insets of 10 and 4, leaving a patch of 30 x 12.
    int dx = cell.width() / 5;
    int dy = cell.height() / 5;
    args.painter->fillRect(
        QRect(cell.left() + dx, cell.top() + dy, cell.width() - 2 * dx, cell.height() - 2 * dy),
        ToQColor(GetColor()));
}

void CRecordColorItem::OnClick(const ReportClickArgs&)
{
    ReportControl* control = GetControl();
    if (!control || !CanEdit())
        return;
    std::weak_ptr<const int> life = Life();
    std::optional<COLORREF> chosen = control->ChooseColor(GetColor());
    // The choice may be modal: the row may have gone while it was open.
    if (life.expired() || !chosen || !m_notify)
        return;
    SetColor(*chosen);
    ItemChangeInfo info = m_info;
    m_notify->OnColorChanged(info);
}

} // namespace compat::ui

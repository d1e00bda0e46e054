/*
 * Implements a drop-down cell that remembers its selection by value and looks the entry up again
 * to paint it or to preselect it in the editor. A click starts editing only once ShowComboButton
 * has run; CreateEditor lists the entries in their stored order, so the chosen index leads
 * OnConstraintChanged straight back to the entry. Fill the cell in order: entries first, then
 * ShowComboButton, which overwrites the selection, then SetSelectedValue if another value is
 * wanted.
 */
#include "compat/ui/CPropertyItemCombo.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace compat::ui {

namespace {

// Width of the drop-down button at the right of the cell.
constexpr int kButtonWidth = 16;

} // namespace

CPropertyItemCombo::CPropertyItemCombo(int kind, int row, IComboChangedNotify* notify)
    : m_notify(notify), m_info{-1, kind, row}
{
}

void CPropertyItemCombo::AddComboItem(const QString& text, int value)
{
    m_entries.push_back({text, value});
    Redraw();
}

void CPropertyItemCombo::ShowComboButton()
{
    // The smallest value wins, not the first entry: values 5, 2, 9 select 2. Without entries the
    // selection stays as it was.
    if (!m_entries.empty())
        m_selected = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
                         return a.value < b.value;
                     })->value;
    m_button = true;
    Redraw();
}

void CPropertyItemCombo::ClearComboItems()
{
    m_entries.clear();
    m_selected = -1;
    Redraw();
}

void CPropertyItemCombo::SetSelectedValue(int value)
{
    m_selected = value;
    Redraw();
}

void CPropertyItemCombo::SetTarget(int kind, int row, IComboChangedNotify* notify)
{
    m_info.kind = kind;
    m_info.row = row;
    m_notify = notify;
}

QString CPropertyItemCombo::GetCaption() const
{
    // A negative selection shows an empty caption without any search of the entries.
    if (m_selected < 0)
        return {};
    auto entry = std::find_if(m_entries.begin(), m_entries.end(),
                              [this](const Entry& e) { return e.value == m_selected; });
    return entry == m_entries.end() ? QString() : entry->text;
}

void CPropertyItemCombo::Draw(ReportDrawArgs& args) const
{
    DrawBackground(args);
    QRect text = args.option.rect;
    if (m_button) {
        QRect cell = args.option.rect;
        QStyleOption button;
        button.initFrom(args.option.widget);
        // QRect's right() is the last column inside the cell, hence the + 1. In a cell covering
        // columns 0 to 99 the button covers 84 to 97, and the text below ends at 83.
        button.rect =
            QRect(cell.right() + 1 - kButtonWidth, cell.top() + 2, kButtonWidth - 2, cell.height() - 4);
        button.state = QStyle::State_Raised;
        if (IsEditable())
            button.state |= QStyle::State_Enabled;
        else
            button.palette.setCurrentColorGroup(QPalette::Disabled);
        QStyle* style = args.option.widget ? args.option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelButtonTool, &button, args.painter, args.option.widget);
        button.rect.adjust(3, 3, -3, -3);
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &button, args.painter, args.option.widget);
        text.setRight(cell.right() - kButtonWidth);
    }
    DrawText(args, text, GetCaption());
}

void CPropertyItemCombo::OnClick(const ReportClickArgs&)
{
    if (CanEdit() && m_button)
        BeginEdit();
}

QWidget* CPropertyItemCombo::CreateEditor(QWidget* parent)
{
    if (!m_button)
        return nullptr;
    auto* combo = new QComboBox(parent);
    for (const Entry& entry : m_entries)
        combo->addItem(entry.text);
    auto current = std::find_if(m_entries.begin(), m_entries.end(),
                                [this](const Entry& e) { return e.value == m_selected; });
    // An index of -1 leaves the combo box with no current item when no entry carries the selected
    // value.
    combo->setCurrentIndex(current == m_entries.end() ? -1 : static_cast<int>(current - m_entries.begin()));
    // The handler below captures a raw this, so it also carries two guards: the QPointer becomes
    // null when the control is destroyed, and the weak pointer is tested for expiry before the
    // cell is used.
    QPointer<ReportControl> control = GetControl();
    std::weak_ptr<const int> life = Life();
    QObject::connect(combo, &QComboBox::activated, combo, [this, combo, control, life](int index) {
        // A choice counts only from the editor of a cell that is still there.
        if (!control || !control->IsOpenEditor(combo) || life.expired())
            return;
        // The edit is finished before the choice is reported, because the pane may rebuild its
        // rows during the report.
        control->FinishEdit(combo, false);
        OnConstraintChanged(index);
    });
    // The list drops down at once, as a click on the toolkit's drop-down button does.
    QTimer::singleShot(0, combo, [combo] {
        // This runs from the event loop, after CreateEditor has returned; a box that is not
        // visible by then opens no list. With combo as the timer's context, the call is dropped if
        // the box is deleted first.
        if (combo->isVisible())
            combo->showPopup();
    });
    return combo;
}

void CPropertyItemCombo::OnConstraintChanged(int index)
{
    // Rejects -1 and any position past the end, so the element access below stays in range even if
    // the entries have changed since the list was filled.
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    m_selected = m_entries[static_cast<std::size_t>(index)].value;
    m_info.value = m_selected;
    Redraw();
    if (m_notify) {
        // A copy: the pane may rebuild its rows while it is told.
        ItemChangeInfo info = m_info;
        m_notify->OnComboChanged(info);
    }
}

} // namespace compat::ui

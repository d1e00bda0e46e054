/*
 * Shared helpers for the export panes' report lists: they set a list up, fit its columns to the
 * window, fill its combos and keep its check boxes in step. Column 0 holds the row's own check and
 * slot s sits in column 2 + s. CheckAt is the common way to a box and gives null where there is
 * none, which the bulk helpers skip. Changes reach the caller's data through the set callbacks,
 * called once for each box written.
 */
#include "views/kit/report/ExportPaneParts.h"

#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CReportPaintManager.h"
#include "compat/ui/CReportRows.h"

#include <QHeaderView>
#include <QLabel>

namespace tabulon::exportpane {

namespace ui = compat::ui;

namespace {

constexpr COLORREF kShade = RGB(227, 239, 255);
constexpr COLORREF kGrid = RGB(162, 193, 233);

} // namespace

void Prepare(ui::ReportControl& control, std::unique_ptr<ui::CReportPaintManager> paint)
{
    // The checks and combos take clicks only in a control that allows editing.
    control.SetAllowEdit(true);
    control.setSelectionMode(QAbstractItemView::NoSelection);
    control.header()->setSectionsMovable(false);
    // Records are found by row index throughout, and sorting would shift those indexes.
    control.setSortingEnabled(false);
    control.setRootIsDecorated(false);
    control.SetPaintManager(std::move(paint));
    control.SetGridColor(kGrid);
}

// Colours only the records already there, so it has to run after the list is filled.
void ShadeEvenRows(ui::ReportControl& control)
{
    for (int r = 0; r < control.GetRecordCount(); r += 2)
        control.GetRecord(r)->SetBackgroundColor(kShade);
}

// Decides what a click on a column header does: none ticked ticks all, all ticked clears all. A
// mixed column follows toggle, which flips on each click; with disabled boxes that never change, a
// column can stay mixed, and the flip still lets clicks alternate.
bool HeaderValue(int checked, int rows, bool& toggle)
{
    bool value = toggle;
    if (checked == 0)
        value = true;
    else if (checked == rows)
        value = false;
    toggle = !value;
    return value;
}

std::vector<int> ColumnWidths(const ui::ReportControl& control)
{
    std::vector<int> widths;
    for (int c = 0; c < control.columnCount(); ++c)
        widths.push_back(control.header()->sectionSize(c));
    return widths;
}

// Widths are the wanted proportions, and nothing happens if their number no longer matches the
// columns. The fitting flag stops re-entry, since resizing sections can trigger another resize
// event.
void FitColumns(ui::ReportControl& control, const std::vector<int>& widths, bool& fitting)
{
    int total = 0;
    for (const int w : widths)
        total += w;
    if (fitting || total <= 0 || static_cast<int>(widths.size()) != control.columnCount())
        return;
    fitting = true;
    // New widths can show or hide a scroll bar and so change the room; three passes bound the
    // attempts if it keeps changing.
    for (int pass = 0; pass < 3; ++pass) {
        const int room = control.viewport()->width();
        if (room <= 0)
            break;
        // Each column ends where its share of the running total ends, so rounding spreads evenly.
        int before = 0, edge = 0;
        for (size_t c = 0; c < widths.size(); ++c) {
            before += widths[c];
            // Example: three widths of 100 in a room of 200 end at 67, 133 and 200, giving 67, 66
            // and 67. The last edge always equals the room.
            const int next = (before * room + total / 2) / total;
            control.header()->resizeSection(static_cast<int>(c), next - edge);
            edge = next;
        }
        if (control.viewport()->width() == room)
            break;
    }
    fitting = false;
}

// Returns the first present element, counted from 0, or -1 if there is none. Labels count from 1:
// element 2 shows as 单元3. Orders run up to and including lastOrder.
int FillHarmonicCombos(ui::CHarmCfgRecord& record, int row, ui::IComboChangedNotify* notify, int elements,
                       const std::function<bool(int)>& present, int lastOrder)
{
    ui::CReportItemCombox* element = record.GetUnitCombo();
    element->SetTarget(2, row, notify);
    int first = -1;
    for (int e = 0; e < elements; ++e) {
        if (!present(e))
            continue;
        element->AddComboItem(QStringLiteral("单元%1").arg(e + 1), e);
        if (first < 0)
            first = e;
    }
    element->ShowComboButton();
    ui::ItemChangeInfo start{0, 3, row};
    record.BindOrderCombos(start, notify);
    for (ui::CReportItemCombox* order : record.GetOrderCombos()) {
        for (int o = 0; o <= lastOrder; ++o)
            order->AddComboItem(QString::number(o), o);
        order->ShowComboButton();
    }
    return first;
}

// The dynamic cast also gives null for a cell that holds something other than a check.
ui::CReportItemCheck* CheckAt(const ui::ReportControl& control, int r, int column)
{
    ui::ReportRecord* record = r >= 0 && r < control.GetRecordCount() ? control.GetRecord(r) : nullptr;
    return record ? dynamic_cast<ui::CReportItemCheck*>(record->GetItem(column)) : nullptr;
}

// The row's own box is set even when disabled; takeDisabled governs only the slots.
void CheckWholeRow(const ui::ReportControl& control, int r, int slotCount, bool value, bool takeDisabled,
                   const std::function<void(int slot)>& set)
{
    if (ui::CReportItemCheck* check = CheckAt(control, r, 0))
        check->SetChecked(value);
    for (int s = 0; s < slotCount; ++s) {
        ui::CReportItemCheck* check = CheckAt(control, r, 2 + s);
        if (!check || (!takeDisabled && !check->IsCheckEnabled()))
            continue;
        check->SetChecked(value);
        set(s);
    }
}

// The reverse of CheckWholeRow: one ticked slot, even a disabled one, ticks the row's box, and
// none clears it.
bool FollowSlots(const ui::ReportControl& control, int r, int slotCount)
{
    bool any = false;
    for (int s = 0; s < slotCount; ++s)
        if (ui::CReportItemCheck* check = CheckAt(control, r, 2 + s))
            any = any || check->IsChecked();
    if (ui::CReportItemCheck* check = CheckAt(control, r, 0))
        check->SetChecked(any);
    return any;
}

int TickedInColumn(const ui::ReportControl& control, int column, int rows)
{
    int checked = 0;
    for (int r = 0; r < rows; ++r)
        if (ui::CReportItemCheck* check = CheckAt(control, r, column))
            checked += check->IsChecked() ? 1 : 0;
    return checked;
}

// Skipped rows get no callback, so their data keeps its value.
void TickColumn(const ui::ReportControl& control, int column, int rows, bool value, bool takeDisabled,
                const std::function<void(int r)>& set)
{
    for (int r = 0; r < rows; ++r) {
        ui::CReportItemCheck* check = CheckAt(control, r, column);
        if (!check || (!takeDisabled && !check->IsCheckEnabled()))
            continue;
        check->SetChecked(value);
        set(r);
    }
}

// The cast is unchecked, so the list may hold only harmonic records.
ui::CHarmCfgRecord* HarmonicRecord(const ui::ReportControl& control, int r)
{
    return r >= 0 && r < control.GetRecordCount() ? static_cast<ui::CHarmCfgRecord*>(control.GetRecord(r))
                                                  : nullptr;
}

void FittedList::resizeEvent(QResizeEvent* event)
{
    // The base class goes first so that the viewport has its new width when the columns are
    // fitted.
    ui::ReportControl::resizeEvent(event);
    FitColumns(*this, m_widths, m_fitting);
}

QLabel* MakeCaption(QWidget* pane, const char* id, const char* text)
{
    auto* caption = new QLabel(QString::fromUtf8(text), pane);
    caption->setObjectName(QString::fromLatin1(id));
    caption->setAlignment(Qt::AlignCenter);
    // Takes the pane's width at this moment; a later resize does not move the caption.
    caption->setGeometry(0, 10, pane->width(), 15);
    return caption;
}

} // namespace tabulon::exportpane

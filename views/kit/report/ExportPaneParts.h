#pragma once

// What the selection panes of the trend export dialogs share: the lists' look (shaded even rows, the grid
// colour, a list that takes clicks on its checks and combos but selects nothing), the three-way rule of a
// check column's header, the columns sized to the list's width in proportion to their own widths, and the
// pane's centred caption. User-interface thread only.

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QWidget;

namespace compat::ui {
class CHarmCfgRecord;
class CReportItemCheck;
class CReportPaintManager;
class IComboChangedNotify;
} // namespace compat::ui

namespace tabulon::exportpane {

// Makes the list one whose checks and combos take clicks, that selects, sorts and moves nothing, painted
// by paint with the panes' grid colour.
void Prepare(compat::ui::ReportControl& control, std::unique_ptr<compat::ui::CReportPaintManager> paint);
// Every other row from the first shaded.
void ShadeEvenRows(compat::ui::ReportControl& control);
// A check column's header click: check all when none is checked, clear all when all are, otherwise
// alternate beginning with the toggle's state (which it advances).
bool HeaderValue(int checked, int rows, bool& toggle);
// The columns' own widths, as they were added.
std::vector<int> ColumnWidths(const compat::ui::ReportControl& control);
// Automatic column sizing: the columns share the visible width in proportion to their own widths, so that
// every column shows without a horizontal scroll bar. Sizing the columns can show or hide a scroll bar and
// so change the width again (the resize comes back in here, held off by fitting): the columns are sized
// until the width they were sized for is the one there is.
void FitColumns(compat::ui::ReportControl& control, const std::vector<int>& widths, bool& fitting);
// A harmonic row's element combo (target 2) offers the elements below elements that are present
// ("单元1" ..), its order combos (targets from 3) the orders 0 to lastOrder, all telling notify; the first
// element offered, -1 without one.
int FillHarmonicCombos(compat::ui::CHarmCfgRecord& record, int row, compat::ui::IComboChangedNotify* notify,
                       int elements, const std::function<bool(int)>& present, int lastOrder);
// The item lists' checks: column 0 a row's export check, columns 2 to 1 + slotCount its slot checks.
// The check of row r in column c (null where the row has none).
compat::ui::CReportItemCheck* CheckAt(const compat::ui::ReportControl& control, int r, int column);
// A click on row r's export check: it and the row's slot checks take value, a disabled slot check only
// with takeDisabled; set is told the index (from 0) of each slot that took it.
void CheckWholeRow(const compat::ui::ReportControl& control, int r, int slotCount, bool value,
                   bool takeDisabled, const std::function<void(int slot)>& set);
// Whether a slot check of row r is ticked; the row's export check shows it.
bool FollowSlots(const compat::ui::ReportControl& control, int r, int slotCount);
// How many of the first rows have a ticked check in column c.
int TickedInColumn(const compat::ui::ReportControl& control, int column, int rows);
// A click on a slot column's header: the check of each of the first rows takes value, a disabled one only
// with takeDisabled; set is told each row whose check took it.
void TickColumn(const compat::ui::ReportControl& control, int column, int rows, bool value, bool takeDisabled,
                const std::function<void(int r)>& set);
// The harmonic lists' rows: row r of the list, null outside it.
compat::ui::CHarmCfgRecord* HarmonicRecord(const compat::ui::ReportControl& control, int r);
// A harmonic row's combo change into its choices: kind 1 the item, 2 the element, 3 on the orders.
template <size_t N>
void TakeHarmonicCombo(const compat::ui::ItemChangeInfo& info, int& item, int& element,
                       std::array<int, N>& orders)
{
    if (info.kind == 1)
        item = info.value;
    else if (info.kind == 2)
        element = info.value;
    else if (info.kind >= 3 && info.kind < 3 + static_cast<int>(N))
        orders[static_cast<size_t>(info.kind - 3)] = info.value;
}
// A selection list whose columns share its width in proportion to the widths they were added with
// (KeepColumnWidths, once they all are).
class FittedList : public compat::ui::ReportControl {
public:
    explicit FittedList(QWidget* parent) : compat::ui::ReportControl(parent) {}

protected:
    void KeepColumnWidths() { m_widths = ColumnWidths(*this); }
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<int> m_widths;
    bool m_fitting = false;
};

// The pane's caption, centred along its top.
QLabel* MakeCaption(QWidget* pane, const char* id, const char* text);

} // namespace tabulon::exportpane

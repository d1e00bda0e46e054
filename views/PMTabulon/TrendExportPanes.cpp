/*
 * Shows the export choices as two check lists that edit one shared TrendReportData in place. Each
 * constructor fills its rows from the table and gives the cells a kind and a row, which come back
 * in the change notifications and select the field to write. Header clicks change a whole column
 * and bring the cells and the table into step. In the item list an edit of a slot derives the
 * export tick from the row's slots, while a harmonic entry's tick stands alone. The lists hold the
 * table by plain pointer, so it must outlive them.
 */
#include "views/PMTabulon/TrendExportPanes.h"

#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CReportPaintManager.h"
#include "compat/ui/CReportRows.h"
#include "views/PMTabulon/TrendReport.h"
#include "views/kit/report/ExportPaneParts.h"

#include <QHeaderView>

namespace pmtabulon {

namespace ui = compat::ui;

using tabulon::exportpane::HeaderValue;
using tabulon::exportpane::MakeCaption;
using tabulon::exportpane::ShadeEvenRows;

namespace {

// The export check and the item name come first: column 2 is slot 0 and column 5 is slot 3, the ΣA
// check.
constexpr int kFirstSlotColumn = 2;

} // namespace

CItemCfgReport::CItemCfgReport(QWidget* parent, TrendReportData* table, int groupCount, int elementCount)
    : tabulon::exportpane::FittedList(parent), m_table(table), m_groups(groupCount), m_elements(elementCount)
{
    setObjectName(QStringLiteral("4041"));
    tabulon::exportpane::Prepare(
        *this, std::make_unique<ui::CReportPaintManager>(std::vector<int>{0, 2, 3, 4, 5}, 0, false, true));
    AddColumn(QStringLiteral("导出"), 60, Qt::AlignHCenter);
    AddColumn(QStringLiteral("趋势项"), 60, Qt::AlignHCenter);
    for (int k = 1; k <= 3; ++k)
        AddColumn(QStringLiteral("单元%1").arg(k), 60, Qt::AlignHCenter);
    AddColumn(QStringLiteral("ΣA"), 60, Qt::AlignHCenter);
    for (int r = 0; r < kReportItems; ++r) {
        TrendReportItem& item = m_table->normal[static_cast<size_t>(r)];
        auto* record = AddRecord(std::make_unique<ui::ReportRecord>());
        auto* chosen = record->AddItem(std::make_unique<ui::CReportItemCheck>());
        // Kind 0 is the export check; the slot checks below take kind s + 1, so OnCheckChanged has
        // to subtract 1 to get the slot back.
        chosen->SetTarget(0, r, this);
        chosen->SetChecked(item.chosen);
        record->AddItem(std::make_unique<ui::ReportRecordItem>(QString::fromStdWString(PmReportItemKey(r))))
            ->SetEditable(false);
        for (int s = 0; s < kReportSlots; ++s) {
            auto* check = record->AddItem(std::make_unique<ui::CReportItemCheck>());
            check->SetTarget(s + 1, r, this);
            // With two elements, slots 0 and 1 are present and slot 2 is not, as 3 <= 2 fails.
            // Slot 3 depends on the group count alone.
            const bool present = s < 3 ? s + 1 <= m_elements : m_groups > 0;
            // A reference into the table, so clearing it below also removes a choice kept from a
            // recording whose model had the slot.
            bool& flag = item.elementChosen[static_cast<size_t>(s)];
            if (present) {
                check->SetChecked(flag);
            } else {
                // A slot the model lacks is never chosen.
                flag = false;
                check->DisableCheck();
            }
        }
    }
    ShadeEvenRows(*this);
    KeepColumnWidths();
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
}

ui::CReportItemCheck* CItemCfgReport::CheckAt(int r, int column) const
{
    return tabulon::exportpane::CheckAt(*this, r, column);
}

// The export tick is derived here: a row is exported while at least one slot is chosen, so
// unticking its last slot also takes the row out of the export.
void CItemCfgReport::UpdateChosen(int r)
{
    TrendReportItem& item = m_table->normal[static_cast<size_t>(r)];
    bool any = false;
    for (const bool flag : item.elementChosen)
        any = any || flag;
    item.chosen = any;
    if (ui::CReportItemCheck* check = CheckAt(r, 0))
        check->SetChecked(any);
}

// The two kinds of edit run in opposite directions: the export check passes its value on to the
// row's slots, while a slot check changes its own flag and then has the export check worked out
// again.
void CItemCfgReport::OnCheckChanged(const ui::ItemChangeInfo& info)
{
    const int r = info.row;
    if (r < 0 || r >= kReportItems)
        return;
    TrendReportItem& item = m_table->normal[static_cast<size_t>(r)];
    const bool value = info.value == 1;
    if (info.kind == 0) {
        item.chosen = value;
        tabulon::exportpane::CheckWholeRow(*this, r, kReportSlots, value, false, [&](int s) {
            item.elementChosen[static_cast<size_t>(s)] = value;
        });
    } else if (info.kind >= 1 && info.kind <= kReportSlots) {
        // Kind 4 writes index 3, the ΣA flag.
        item.elementChosen[static_cast<size_t>(info.kind - 1)] = value;
        UpdateChosen(r);
    }
    viewport()->update();
}

void CItemCfgReport::HeaderClicked(int column)
{
    if (column == 0) {
        int checked = 0;
        for (const TrendReportItem& item : m_table->normal)
            checked += item.chosen ? 1 : 0;
        // The new value is worked out from the number of ticked rows and a toggle; the export
        // column and each slot column have their own.
        const bool value = HeaderValue(checked, kReportItems, m_exportToggle);
        // Goes through the handler as a click on each row's export check would, so that the slots
        // follow. The fields are value, kind and row: {1, 0, 5} ticks row 5.
        for (int r = 0; r < kReportItems; ++r)
            OnCheckChanged({value ? 1 : 0, 0, r});
        return;
    }
    // The name column gives -1 here and is ignored.
    const int slot = column - kFirstSlotColumn;
    if (slot < 0 || slot >= kReportSlots)
        return;
    const bool value = HeaderValue(tabulon::exportpane::TickedInColumn(*this, column, kReportItems),
                                   kReportItems, m_columnToggles[static_cast<size_t>(slot)]);
    tabulon::exportpane::TickColumn(*this, column, kReportItems, value, false, [&](int r) {
        m_table->normal[static_cast<size_t>(r)].elementChosen[static_cast<size_t>(slot)] = value;
    });
    // Runs after the whole column is written, because the export tick depends on the other slots
    // too: clearing one column leaves a row exported if another of its slots is still chosen.
    for (int r = 0; r < kReportItems; ++r)
        UpdateChosen(r);
    viewport()->update();
}

// Builds one row per harmonic entry, filling the combos' choices first and setting the selections
// from the table last. The element count serves only to fill the combos and is not kept.
CHarmCfgReport::CHarmCfgReport(QWidget* parent, TrendReportData* table, int elementCount)
    : tabulon::exportpane::FittedList(parent), m_table(table)
{
    setObjectName(QStringLiteral("5006"));
    auto paint = std::make_unique<ui::CReportPaintManager>(std::vector<int>{0}, 0, false, true);
    paint->SetFixedRowHeight();
    tabulon::exportpane::Prepare(*this, std::move(paint));
    header()->setFixedHeight(22);
    AddColumn(QStringLiteral("导出"), 50, Qt::AlignHCenter);
    AddColumn(QStringLiteral("趋势项"), 70, Qt::AlignHCenter);
    AddColumn(QStringLiteral("单元"), 70, Qt::AlignHCenter);
    for (int k = 1; k <= kReportOrders; ++k)
        AddColumn(QStringLiteral("次数%1").arg(k), 60, Qt::AlignHCenter);
    for (int r = 0; r < kReportHarmonics; ++r) {
        TrendReportHarmonic& entry = m_table->harmonic[static_cast<size_t>(r)];
        auto* record = AddRecord(std::make_unique<ui::CHarmCfgRecord>(0));
        record->GetCheck()->SetTarget(0, r, this);
        ui::CReportItemCombox* item = record->GetItemCombo();
        item->SetTarget(1, r, this);
        // The choice value is the offset within the harmonic names, not the full key number, so
        // itemIndex runs from 0 and kReportItems is added again wherever the name is looked up.
        for (int h = 0; h < kReportHarmonics; ++h)
            item->AddComboItem(QString::fromStdWString(PmReportItemKey(kReportItems + h)), h);
        tabulon::exportpane::FillHarmonicCombos(
            *record, r, this, elementCount, [](int) { return true; }, 50);
        ui::CReportItemCombox* element = record->GetUnitCombo();
        // Each opening starts every entry on the first element.
        entry.element = 0;
        record->GetCheck()->SetChecked(entry.chosen);
        item->SetCurSel(entry.itemIndex);
        element->SetCurSel(entry.element);
        for (int k = 0; k < kReportOrders; ++k)
            record->GetOrderCombos()[static_cast<size_t>(k)]->SetCurSel(entry.orders[static_cast<size_t>(k)]);
    }
    ShadeEvenRows(*this);
    KeepColumnWidths();
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
}

ui::CHarmCfgRecord* CHarmCfgReport::Row(int r) const
{
    return tabulon::exportpane::HarmonicRecord(*this, r);
}

// Writes only the table, not the cell; code that changes the tick itself has to set the check as
// well.
void CHarmCfgReport::OnCheckChanged(const ui::ItemChangeInfo& info)
{
    if (info.row >= 0 && info.row < kReportHarmonics && info.kind == 0)
        m_table->harmonic[static_cast<size_t>(info.row)].chosen = info.value == 1;
}

void CHarmCfgReport::OnComboChanged(const ui::ItemChangeInfo& info)
{
    if (info.row < 0 || info.row >= kReportHarmonics)
        return;
    TrendReportHarmonic& entry = m_table->harmonic[static_cast<size_t>(info.row)];
    // The entry's fields are handed over for the change to be written into them. The chosen flag
    // is not among them, so picking an item, element or order does not tick the entry for export.
    tabulon::exportpane::TakeHarmonicCombo(info, entry.itemIndex, entry.element, entry.orders);
}

void CHarmCfgReport::HeaderClicked(int column)
{
    if (column != 0)
        return;
    int checked = 0;
    for (const TrendReportHarmonic& entry : m_table->harmonic)
        checked += entry.chosen ? 1 : 0;
    const bool value = HeaderValue(checked, kReportHarmonics, m_exportToggle);
    for (int r = 0; r < kReportHarmonics; ++r) {
        // Both calls are needed: the first changes the visible check, the second the table. Row(r)
        // exists for each r because the constructor adds kReportHarmonics records.
        Row(r)->GetCheck()->SetChecked(value);
        OnCheckChanged({value ? 1 : 0, 0, r});
    }
    viewport()->update();
}

// The report is made as a child of the pane, so deleting the pane deletes the report too, while
// the table stays with the caller. Each call makes a new report, so a pane is opened once.
bool CNoOrderCfgDlg::Open(TrendReportData* table, const QRect& rect, int elementCount, int groupCount)
{
    if (!parentWidget() || !table)
        return false;
    setObjectName(QStringLiteral("5006"));
    setGeometry(rect);
    MakeCaption(this, "4050", "综合");
    // The constructor takes the group count before the element count, the reverse of Open; both
    // are int, so the compiler would not notice a swap.
    m_report = new CItemCfgReport(this, table, groupCount, elementCount);
    // The caption takes the top 30 pixels: a pane 261 high leaves 231 for the list.
    m_report->setGeometry(0, 30, rect.width(), rect.height() - 30);
    show();
    return true;
}

bool CHarmCfgDlg::Open(TrendReportData* table, const QRect& rect, int elementCount)
{
    if (!parentWidget() || !table)
        return false;
    setObjectName(QStringLiteral("5007"));
    setGeometry(rect);
    MakeCaption(this, "4051", "谐波配置");
    m_report = new CHarmCfgReport(this, table, elementCount);
    // The list is capped at 224 pixels: a pane 271 high has 241 below the caption, so 17 stay
    // empty at the bottom. A lower pane shrinks the list instead.
    m_report->setGeometry(0, 30, rect.width(), std::min(224, rect.height() - 30));
    show();
    return true;
}

} // namespace pmtabulon

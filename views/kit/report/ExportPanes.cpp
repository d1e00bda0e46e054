/*
 * Fills two lists of checks and combos from an export configuration and writes changes back into
 * it at once, with no separate apply step. Each control carries a target number and a row, and a
 * change comes back through OnCheckChanged or OnComboChanged with the same pair, which picks the
 * model field to write. The kind (1 or 2) selects which model rows are used; another kind has
 * none. In the item list a row's export flag and slot flags are kept in step in both directions,
 * for header clicks as well.
 */
#include "views/kit/report/ExportPanes.h"

#include "base/records/QwInfo.h"
#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CReportPaintManager.h"
#include "compat/ui/CReportRows.h"
#include "views/kit/report/ExportItemConfig.h"
#include "views/kit/report/ExportPaneParts.h"

#include <QHeaderView>

namespace tabulon {

namespace ui = compat::ui;

using exportpane::HeaderValue;
using exportpane::MakeCaption;
using exportpane::ShadeEvenRows;

// The model is kept as a plain pointer that later clicks write through, so it has to outlive the
// list.
CItemCfgReport::CItemCfgReport(QWidget* parent, ExportItemConfig* model, const QwInfo* info, int kind)
    : exportpane::FittedList(parent), m_model(model), m_info(info), m_kind(kind)
{
    setObjectName(QStringLiteral("4049"));
    Build();
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
}

// The number of rows with model data, which can be smaller than the number listed. For another
// kind it is 0, so OnCheckChanged returns before touching a flag and the header loops do nothing.
int CItemCfgReport::RowLimit() const
{
    return m_kind == 1 ? kNormalExportRows : m_kind == 2 ? kIecExportRows : 0;
}

// Positions count the elements from 0 and then the groups from kExportElements, whether or not
// they have a column. The result is null outside that range or without a model row.
bool* CItemCfgReport::ElementFlag(int r, int position)
{
    ItemCfgRow* row = m_kind == 1 ? m_model->NormalRow(r) : m_kind == 2 ? m_model->IecRow(r) : nullptr;
    return row && position >= 0 && position < kExportSlots ? &row->elements[static_cast<size_t>(position)]
                                                           : nullptr;
}

bool* CItemCfgReport::ExportFlag(int r)
{
    ItemCfgRow* row = m_kind == 1 ? m_model->NormalRow(r) : m_kind == 2 ? m_model->IecRow(r) : nullptr;
    return row ? &row->exported : nullptr;
}

ui::CReportItemCheck* CItemCfgReport::CheckAt(int r, int column) const
{
    return exportpane::CheckAt(*this, r, column);
}

void CItemCfgReport::Build()
{
    // Nothing here opens an editor.
    std::vector<int> checks{0};
    for (int c = 2; c <= 11; ++c)
        checks.push_back(c);
    exportpane::Prepare(*this, std::make_unique<ui::CReportPaintManager>(checks, 0, false, true));
    AddColumn(QStringLiteral("导出"), 60);
    AddColumn(QStringLiteral("趋势项"), 60, Qt::AlignHCenter);
    const int elements = ExportElementCount(m_info);
    for (int e = 0; e < elements; ++e) {
        if (!ExportElementPresent(m_info, e))
            continue;
        AddColumn(QStringLiteral("单元%1").arg(e + 1), 60, Qt::AlignHCenter);
        // Absent elements get no column, so a column number does not give the position directly.
        // With elements 0 and 2 present the list is {0, 2}: column 3 is position 2, captioned 单元3.
        m_columnPositions.push_back(e);
    }
    const int groups = m_kind == 1 ? ExportGroupCount(m_info) : 0;
    for (int g = 0; g < groups; ++g) {
        AddColumn(QStringLiteral("Σ%1").arg(QChar('A' + g)), 60, Qt::AlignHCenter);
        m_columnPositions.push_back(kExportElements + g);
    }

    const int rows = m_kind == 1 ? kReportItemCount : m_kind == 2 ? kIecExportRows : 0;
    for (int r = 0; r < rows; ++r) {
        auto* record = AddRecord(std::make_unique<ui::ReportRecord>());
        const bool modelled = r < RowLimit();
        const QString name =
            QString::fromWCharArray(m_kind == 1 ? ReportItemTable()[static_cast<size_t>(r)].name
                                                : IecIndexTable()[static_cast<size_t>(r)].name);
        if (!modelled) {
            // No model row: the item is listed without checks.
            record->AddItem(std::make_unique<ui::ReportRecordItem>());
            record->AddItem(std::make_unique<ui::ReportRecordItem>(name));
            for (size_t c = 0; c < m_columnPositions.size(); ++c)
                record->AddItem(std::make_unique<ui::ReportRecordItem>());
            continue;
        }
        auto* exportCheck = record->AddItem(std::make_unique<ui::CReportItemCheck>());
        exportCheck->SetTarget(0, r, this);
        exportCheck->SetChecked(*ExportFlag(r));
        record->AddItem(std::make_unique<ui::ReportRecordItem>(name))->SetEditable(false);
        const int elementKind = m_kind == 1 ? ReportItemTable()[static_cast<size_t>(r)].elementKind : 1;
        for (const int position : m_columnPositions) {
            auto* check = record->AddItem(std::make_unique<ui::CReportItemCheck>());
            // OnCheckChanged turns a target back into a position by subtracting 1. Groups start at
            // 8, which fits that only while kExportElements is 7: the second group, position 8,
            // gets target 9 and comes back as 8.
            check->SetTarget(position < kExportElements ? position + 1 : 8 + (position - kExportElements), r,
                             this);
            bool* flag = ElementFlag(r, position);
            // An elementKind of 1 allows elements and groups, 2 only elements, 3 only groups; any
            // other value disables every slot.
            const bool allowed = position < kExportElements ? (elementKind == 1 || elementKind == 2)
                                                            : (elementKind == 1 || elementKind == 3);
            if (allowed) {
                check->SetChecked(*flag);
            } else {
                *flag = false;
                // The flag is cleared as well, since a choice left in the model could not be
                // undone through a disabled check.
                check->DisableCheck();
            }
        }
        // Absent elements are never chosen.
        for (int e = 0; e < kExportElements; ++e)
            if (!ExportElementPresent(m_info, e))
                *ElementFlag(r, e) = false;
    }
    ShadeEvenRows(*this);
    KeepColumnWidths();
}

// Makes the export flag follow the slots: unticking the last ticked slot clears it, ticking one
// sets it. FollowSlots updates the check on screen, and its result goes to the model.
void CItemCfgReport::UpdateExport(int r)
{
    const bool any = exportpane::FollowSlots(*this, r, static_cast<int>(m_columnPositions.size()));
    if (bool* flag = ExportFlag(r))
        *flag = any;
}

void CItemCfgReport::OnCheckChanged(const ui::ItemChangeInfo& info)
{
    const int r = info.row;
    if (r < 0 || r >= RowLimit())
        return;
    const bool value = info.value == 1;
    if (info.kind == 0) {
        *ExportFlag(r) = value;
        // The IEC list's checks are all enabled; the normal list leaves its disabled ones alone.
        exportpane::CheckWholeRow(
            *this, r, static_cast<int>(m_columnPositions.size()), value, m_kind != 1,
            [&](int c) { *ElementFlag(r, m_columnPositions[static_cast<size_t>(c)]) = value; });
    } else if (info.kind >= 1 && info.kind <= kExportSlots) {
        *ElementFlag(r, info.kind - 1) = value;
        UpdateExport(r);
    }
    viewport()->update();
}

void CItemCfgReport::HeaderClicked(int column)
{
    const int rows = RowLimit();
    if (column == 0) {
        int checked = 0;
        for (int r = 0; r < rows; ++r)
            checked += *ExportFlag(r) ? 1 : 0;
        const bool value = HeaderValue(checked, rows, m_exportToggle);
        // Going through OnCheckChanged, as a click on each row's check would, makes the slot
        // checks and their flags follow.
        for (int r = 0; r < rows; ++r)
            OnCheckChanged({value ? 1 : 0, 0, r});
    } else if (column >= 2 && static_cast<size_t>(column - 2) < m_columnPositions.size()) {
        const int position = m_columnPositions[static_cast<size_t>(column - 2)];
        // Disabled checks are passed over in the normal list, so a column that has some stays
        // short of a full count. With 8 of 10 rows ticked and 2 disabled, the column counts as
        // mixed and the toggle decides.
        const bool value = HeaderValue(exportpane::TickedInColumn(*this, column, rows), rows,
                                       m_columnToggles[static_cast<size_t>(column - 2)]);
        exportpane::TickColumn(*this, column, rows, value, m_kind != 1,
                               [&](int r) { *ElementFlag(r, position) = value; });
        // TickColumn deals with this column alone, so the export state of each row it could have
        // changed is worked out again.
        for (int r = 0; r < rows; ++r)
            if (ui::CReportItemCheck* check = CheckAt(r, column); check && check->IsCheckEnabled())
                UpdateExport(r);
    }
    viewport()->update();
}

// Here info is used only while the rows are built, but the model is written on later clicks and
// has to outlive the list.
CHarmCfgReport::CHarmCfgReport(QWidget* parent, ExportItemConfig* model, const QwInfo* info, int kind)
    : exportpane::FittedList(parent), m_model(model), m_kind(kind)
{
    setObjectName(QStringLiteral("4048"));
    auto paint = std::make_unique<ui::CReportPaintManager>(std::vector<int>{0}, 0, false, true);
    paint->SetFixedRowHeight();
    exportpane::Prepare(*this, std::move(paint));
    header()->setFixedHeight(22);
    AddColumn(QStringLiteral("导出"), 50, Qt::AlignHCenter);
    AddColumn(QStringLiteral("趋势项"), 70, Qt::AlignHCenter);
    AddColumn(QStringLiteral("单元"), 70, Qt::AlignHCenter);
    for (int k = 1; k <= kExportOrders; ++k)
        AddColumn(QStringLiteral("次数%1").arg(k), 60, Qt::AlignHCenter);

    const int lastOrder = kind == 1 ? 128 : kind == 2 ? 256 : 0;
    for (int r = 0; r < kHarmonicExportRows; ++r) {
        auto* record = AddRecord(std::make_unique<ui::CHarmCfgRecord>(kind));
        HarmCfgRow* row = kind == 1 ? m_model->HarmonicRow(r) : kind == 2 ? m_model->SubGroupRow(r) : nullptr;
        record->GetCheck()->SetTarget(0, r, this);
        record->GetItemCombo()->SetTarget(1, r, this);
        const int first = exportpane::FillHarmonicCombos(
            *record, r, this, ExportElementCount(info),
            [info](int e) { return ExportElementPresent(info, e); }, lastOrder);
        ui::CReportItemCombox* element = record->GetUnitCombo();
        if (!row)
            continue;
        // The stored element is replaced, so one that is absent from this recording is not carried
        // over. If element 0 is absent and 1 is present, the row starts at 1; with none present it
        // gets 0.
        row->element = first < 0 ? 0 : first;
        record->GetCheck()->SetChecked(row->exported);
        record->GetItemCombo()->SetCurSel(row->item);
        // The element combo leaves out absent elements, so its entry is picked by value. The
        // orders run from 0 without gaps, so there the position in the list equals the order.
        element->SetSelectedValue(row->element);
        for (int k = 0; k < kExportOrders; ++k)
            record->GetOrderCombos()[static_cast<size_t>(k)]->SetCurSel(row->orders[static_cast<size_t>(k)]);
    }
    ShadeEvenRows(*this);
    KeepColumnWidths();
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
}

ui::CHarmCfgRecord* CHarmCfgReport::Row(int r) const
{
    return exportpane::HarmonicRecord(*this, r);
}

void CHarmCfgReport::OnCheckChanged(const ui::ItemChangeInfo& info)
{
    HarmCfgRow* row = m_kind == 1   ? m_model->HarmonicRow(info.row)
                      : m_kind == 2 ? m_model->SubGroupRow(info.row)
                                    : nullptr;
    if (row && info.kind == 0)
        row->exported = info.value == 1;
}

// The row's fields are passed by reference, so the change lands in the model directly. Target 5,
// for example, sets orders[2].
void CHarmCfgReport::OnComboChanged(const ui::ItemChangeInfo& info)
{
    HarmCfgRow* row = m_kind == 1   ? m_model->HarmonicRow(info.row)
                      : m_kind == 2 ? m_model->SubGroupRow(info.row)
                                    : nullptr;
    if (row)
        exportpane::TakeHarmonicCombo(info, row->item, row->element, row->orders);
}

void CHarmCfgReport::HeaderClicked(int column)
{
    if (column != 0 || (m_kind != 1 && m_kind != 2))
        return;
    int checked = 0;
    for (int r = 0; r < kHarmonicExportRows; ++r)
        checked += Row(r)->GetCheck()->IsChecked() ? 1 : 0;
    const bool value = HeaderValue(checked, kHarmonicExportRows, m_exportToggle);
    for (int r = 0; r < kHarmonicExportRows; ++r) {
        // The check and the model are set separately; the call with kind 0 stores the value as a
        // click on the check would.
        Row(r)->GetCheck()->SetChecked(value);
        OnCheckChanged({value ? 1 : 0, 0, r});
    }
    viewport()->update();
}

// The rect is in the parent's coordinates, hence the need for a parent. When the result is false
// no list has been created.
bool CNoOrderCfgDlg::CreatePane(const QRect& rect, ExportItemConfig* model, const QwInfo* info, int kind)
{
    if (!parentWidget() || !model || !info)
        return false;
    setObjectName(QStringLiteral("4025"));
    setGeometry(rect);
    MakeCaption(this, "4050", "综合");
    m_report = new CItemCfgReport(this, model, info, kind);
    m_report->setGeometry(0, 30, rect.width(), rect.height() - 30);
    show();
    return true;
}

bool CHarmCfgDlg::CreatePane(const QRect& rect, ExportItemConfig* model, const QwInfo* info, int kind)
{
    if (!parentWidget() || !model || !info)
        return false;
    setObjectName(QStringLiteral("4024"));
    setGeometry(rect);
    MakeCaption(this, "4051", "谐波配置");
    m_report = new CHarmCfgReport(this, model, info, kind);
    // The height is capped: a rect 200 high gives a list of 170, one 300 high gives 224 and leaves
    // the rest empty.
    m_report->setGeometry(0, 30, rect.width(), std::min(224, rect.height() - 30));
    show();
    return true;
}

} // namespace tabulon

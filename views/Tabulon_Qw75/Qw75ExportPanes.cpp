/*
 * Builds the panes in which the user chooses what a trend report exports, and writes each choice
 * straight into the shared Qw75ExportItemConfig. Qw75PanesOfKind says which panes a report kind
 * has and where they sit, and CreatePane fills one with a caption and either an item list or a
 * harmonic list. Each list builds its records from the model, and check and combo changes come
 * back through OnCheckChanged and OnComboChanged with the kind and row given to SetTarget. The
 * lists keep a plain pointer to the model, which must outlive them.
 */
#include "views/Tabulon_Qw75/Qw75ExportPanes.h"

#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CReportPaintManager.h"
#include "compat/ui/CReportRows.h"
#include "views/kit/report/ExportPaneParts.h"

#include <QHeaderView>
#include <QLabel>

namespace tabulon75 {

namespace ui = compat::ui;

using tabulon::exportpane::HeaderValue;
using tabulon::exportpane::ShadeEvenRows;

namespace {

// The paint manager's fixed row height.
constexpr int kRowHeight = 20;
constexpr int kHeaderHeight = 20;

void Prepare(ui::ReportControl& control, const std::vector<int>& checkColumns)
{
    auto paint = std::make_unique<ui::CReportPaintManager>(checkColumns, 0, false, true);
    // Has to be set before the move below, after which this pointer no longer owns the paint
    // manager.
    paint->SetFixedRowHeight();
    tabulon::exportpane::Prepare(control, std::move(paint));
    control.header()->setFixedHeight(kHeaderHeight);
}

// Automatic column sizing: the columns share the list's width.
void StretchColumns(ui::ReportControl& control)
{
    control.header()->setSectionResizeMode(QHeaderView::Stretch);
}

// The -1 for other kinds is what CreatePane tests to refuse a pane.
int GeneralSection(int kind)
{
    switch (kind) {
    case 1:
        return kSectionNormal;
    case 2:
        return kSectionIec;
    case 3:
        return kSectionCycle;
    case 5:
        return kSectionFlicker;
    default:
        return -1;
    }
}

int MotorSection(int kind)
{
    // Only kinds 1 and 3 have motor rows.
    return kind == 1 ? kSectionMotor : kind == 3 ? kSectionCycleMotor : -1;
}

// Whether slot s of row r of the section may be chosen.
bool SlotAllowed(int section, int r, int slot, const Qw75ExportLayout& layout)
{
    const Qw75ItemEntry* entry = Qw75ExportEntry(section, r);
    if (!entry)
        return false;
    // Motor rows ignore the entry's element kind; the recording's motor count alone decides.
    if (section == kSectionMotor || section == kSectionCycleMotor)
        return slot < layout.motors;
    const bool group = slot >= tabulon::kExportElements;
    // P, kind 1, may be chosen for elements and Σ groups, Urf, kind 2, for elements only, and ΔU1,
    // kind 3, for Σ groups only. Time, kind 0, has no slot to choose, so just its export box stays
    // usable.
    if (section == kSectionNormal)
        return group ? (entry->elementKind == 1 || entry->elementKind == 3)
                     : (entry->elementKind == 1 || entry->elementKind == 2);
    // Elements are open to every cycle item, Σ groups only to kind 1: Urms has them, UPp does not.
    if (section == kSectionCycle)
        return !group || entry->elementKind == 1;
    return !group;
}

} // namespace

// Building the list also changes the model: choices this recording cannot offer are cleared on the
// way, so the model ends up matching the boxes shown.
CItemCfgReport::CItemCfgReport(QWidget* parent, Qw75ExportItemConfig* model, const Qw75ExportLayout& layout,
                               int kind, bool motor)
    : ui::ReportControl(parent), m_model(model), m_section(motor ? MotorSection(kind) : GeneralSection(kind))
{
    setObjectName(QStringLiteral("4038"));
    // Column 1 holds the item's name and is left out. Columns 2 to 11 cover all ten slots, even
    // when fewer columns are added below.
    std::vector<int> checks{0};
    for (int c = 2; c <= 11; ++c)
        checks.push_back(c);
    Prepare(*this, checks);
    AddColumn(QStringLiteral("导出"), 60, Qt::AlignHCenter);
    AddColumn(QStringLiteral("趋势项"), 60, Qt::AlignHCenter);
    if (motor) {
        // Always seven motor columns, whatever the recording has.
        for (int m = 0; m < kQw75Motors; ++m) {
            AddColumn(QStringLiteral("电机%1").arg(m + 1), 60, Qt::AlignHCenter);
            m_slots.push_back(m);
        }
    } else {
        // m_slots records the slot behind each column from column 2 on. The two drift apart once
        // an element is absent: with elements 1 and 3 present, columns 2 and 3 stand for slots 0
        // and 2.
        for (int e = 0; e < layout.channels; ++e) {
            if (!layout.present[static_cast<size_t>(e)])
                continue;
            AddColumn(QStringLiteral("单元%1").arg(e + 1), 60, Qt::AlignHCenter);
            m_slots.push_back(e);
        }
        // Σ columns follow the elements and are lettered from A, so group 0 is ΣA in slot
        // kExportElements. IEC and flicker lists have none.
        if (kind == 1 || kind == 3)
            for (int g = 0; g < layout.groups; ++g) {
                AddColumn(QStringLiteral("Σ%1").arg(QChar('A' + g)), 60, Qt::AlignHCenter);
                m_slots.push_back(tabulon::kExportElements + g);
            }
    }
    const int rows = Qw75ExportItemConfig::RowCount(m_section);
    for (int r = 0; r < rows; ++r) {
        tabulon::ItemCfgRow* row = m_model->ItemRow(m_section, r);
        auto* record = AddRecord(std::make_unique<ui::ReportRecord>());
        auto* exportCheck = record->AddItem(std::make_unique<ui::CReportItemCheck>());
        // Target kind 0 marks the export box; OnCheckChanged tells it from the slot boxes by this
        // number.
        exportCheck->SetTarget(0, r, this);
        exportCheck->SetChecked(row->exported);
        record
            ->AddItem(std::make_unique<ui::ReportRecordItem>(
                QString::fromWCharArray(Qw75ExportEntry(m_section, r)->name)))
            ->SetEditable(false);
        for (const int slot : m_slots) {
            auto* check = record->AddItem(std::make_unique<ui::CReportItemCheck>());
            // The target kind is the slot plus one, for Σ slots too: slot 0 gives 1 and slot 8
            // gives 9. OnCheckChanged takes the one off again, so the two must agree.
            check->SetTarget(
                slot < tabulon::kExportElements ? slot + 1 : 8 + (slot - tabulon::kExportElements), r, this);
            bool& flag = row->elements[static_cast<size_t>(slot)];
            if (SlotAllowed(m_section, r, slot, layout)) {
                check->SetChecked(flag);
            } else {
                // The flag is a reference into the model, so an earlier choice is dropped there
                // too and SelectedColumns no longer counts it.
                flag = false;
                check->DisableCheck();
            }
        }
        // Slots without a column (absent elements, groups or motors the recording lacks) are never chosen.
        for (int s = 0; s < tabulon::kExportSlots; ++s)
            if (std::find(m_slots.begin(), m_slots.end(), s) == m_slots.end())
                row->elements[static_cast<size_t>(s)] = false;
    }
    ShadeEvenRows(*this);
    StretchColumns(*this);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
}

ui::CReportItemCheck* CItemCfgReport::CheckAt(int r, int column) const
{
    return tabulon::exportpane::CheckAt(*this, r, column);
}

// Gives -1 for the export and name columns and for columns past the last slot. With m_slots
// holding 0, 2 and 7, column 3 gives slot 2 and column 5 gives -1.
int CItemCfgReport::SlotOfColumn(int column) const
{
    return column >= 2 && static_cast<size_t>(column - 2) < m_slots.size()
               ? m_slots[static_cast<size_t>(column - 2)]
               : -1;
}

// Works from the row's slot boxes, so it must run after those have changed.
void CItemCfgReport::UpdateExport(int r)
{
    tabulon::ItemCfgRow* row = m_model->ItemRow(m_section, r);
    if (!row)
        return;
    row->exported = tabulon::exportpane::FollowSlots(*this, r, static_cast<int>(m_slots.size()));
}

void CItemCfgReport::OnCheckChanged(const ui::ItemChangeInfo& info)
{
    tabulon::ItemCfgRow* row = m_model->ItemRow(m_section, info.row);
    if (!row)
        return;
    const bool value = info.value == 1;
    if (info.kind == 0) {
        row->exported = value;
        // The callback's c counts slot columns from 0 and goes through m_slots to reach the model
        // slot, as the two differ when elements are absent.
        tabulon::exportpane::CheckWholeRow(
            *this, info.row, static_cast<int>(m_slots.size()), value, false,
            [&](int c) { row->elements[static_cast<size_t>(m_slots[static_cast<size_t>(c)])] = value; });
    } else if (info.kind >= 1 && info.kind <= 10) {
        // Kinds 1 to 7 are slots 0 to 6, 8 to 10 the Σ slots 7 to 9.
        row->elements[static_cast<size_t>(info.kind - 1)] = value;
        // A single slot box can change whether the row is exported, so the export flag is worked
        // out again.
        UpdateExport(info.row);
    }
    viewport()->update();
}

void CItemCfgReport::HeaderClicked(int column)
{
    const int rows = Qw75ExportItemConfig::RowCount(m_section);
    if (column == 0) {
        int checked = 0;
        for (int r = 0; r < rows; ++r)
            checked += m_model->ItemRow(m_section, r)->exported ? 1 : 0;
        // The new state depends on how many rows are exported now and on the toggle kept for this
        // column.
        const bool value = HeaderValue(checked, rows, m_exportToggle);
        // Goes through the same handler as a click on the export box, so the slots of each row
        // follow as well.
        for (int r = 0; r < rows; ++r)
            OnCheckChanged({value ? 1 : 0, 0, r});
        return;
    }
    // Must come before the toggle lookup below: column 1 would give index -1 there.
    const int slot = SlotOfColumn(column);
    if (slot < 0)
        return;
    const bool value = HeaderValue(tabulon::exportpane::TickedInColumn(*this, column, rows), rows,
                                   m_columnToggles[static_cast<size_t>(column - 2)]);
    // The boxes and the model change together: the callback stores the value for each row it is
    // given.
    tabulon::exportpane::TickColumn(*this, column, rows, value, false, [&](int r) {
        m_model->ItemRow(m_section, r)->elements[static_cast<size_t>(slot)] = value;
        // Every pane's column toggle, the motor pane's too, leaves each row's export following its checks.
        UpdateExport(r);
    });
    viewport()->update();
}

// Any kind but 1 is taken as sub-groups; CreatePane lets only kinds 1 and 2 through.
CHarmCfgReport::CHarmCfgReport(QWidget* parent, Qw75ExportItemConfig* model, const Qw75ExportLayout& layout,
                               int kind)
    : ui::ReportControl(parent), m_model(model), m_section(kind == 1 ? kSectionHarmonic : kSectionSubGroup)
{
    setObjectName(QStringLiteral("4035"));
    // The export column is the only one with check boxes; the choices in this list are combo
    // boxes.
    Prepare(*this, {0});
    AddColumn(QStringLiteral("导出"), 50, Qt::AlignHCenter);
    AddColumn(QStringLiteral("趋势项"), 70, Qt::AlignHCenter);
    AddColumn(QStringLiteral("单元"), 70, Qt::AlignHCenter);
    for (int k = 1; k <= tabulon::kExportOrders; ++k)
        AddColumn(QStringLiteral("次数%1").arg(k), 60, Qt::AlignHCenter);
    // Same order as kExtraHarmonics, since the choice's value is later used as a position in the
    // harmonic entries.
    static const wchar_t* const kExtra[6] = {L"WP()", L"WP+()", L"WP-()", L"q()", L"WS()", L"WQ()"};
    for (int r = 0; r < tabulon::kHarmonicExportRows; ++r) {
        tabulon::HarmCfgRow* row = m_model->HarmRow(m_section, r);
        auto* record = AddRecord(std::make_unique<ui::CHarmCfgRecord>(kind == 1 ? 1 : 2));
        record->GetCheck()->SetTarget(0, r, this);
        ui::CReportItemCombox* item = record->GetItemCombo();
        item->SetTarget(1, r, this);
        if (kind == 1)
            for (int x = 0; x < 6; ++x)
                item->AddComboItem(QString::fromWCharArray(kExtra[x]), tabulon::kHarmonicItems + x);
        const int first = tabulon::exportpane::FillHarmonicCombos(
            *record, r, this, layout.channels,
            [&layout](int e) { return layout.present[static_cast<size_t>(e)]; }, 500);
        ui::CReportItemCombox* element = record->GetUnitCombo();
        // Each row's element is set anew when the list is built, replacing an earlier choice that
        // may be absent from this recording. With no element to offer, a negative result becomes
        // 0.
        row->element = first < 0 ? 0 : first;
        record->GetCheck()->SetChecked(row->exported);
        item->SetCurSel(row->item);
        // Selected by value and not by position, because absent elements can make the two differ.
        element->SetSelectedValue(row->element);
        for (int k = 0; k < tabulon::kExportOrders; ++k)
            record->GetOrderCombos()[static_cast<size_t>(k)]->SetCurSel(row->orders[static_cast<size_t>(k)]);
    }
    ShadeEvenRows(*this);
    StretchColumns(*this);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
}

ui::CHarmCfgRecord* CHarmCfgReport::Row(int r) const
{
    return tabulon::exportpane::HarmonicRecord(*this, r);
}

void CHarmCfgReport::OnCheckChanged(const ui::ItemChangeInfo& info)
{
    // Writes only the model and leaves the box alone, so code that calls it directly has to set
    // the box itself.
    if (tabulon::HarmCfgRow* row = m_model->HarmRow(m_section, info.row); row && info.kind == 0)
        row->exported = info.value == 1;
}

void CHarmCfgReport::OnComboChanged(const ui::ItemChangeInfo& info)
{
    // The changed combo may be the item, the element or one of the orders; the shared helper gets
    // all three and sorts it out from the change info.
    tabulon::HarmCfgRow* row = m_model->HarmRow(m_section, info.row);
    if (row)
        tabulon::exportpane::TakeHarmonicCombo(info, row->item, row->element, row->orders);
}

void CHarmCfgReport::HeaderClicked(int column)
{
    if (column != 0)
        return;
    int checked = 0;
    for (int r = 0; r < tabulon::kHarmonicExportRows; ++r)
        checked += m_model->HarmRow(m_section, r)->exported ? 1 : 0;
    const bool value = HeaderValue(checked, tabulon::kHarmonicExportRows, m_exportToggle);
    for (int r = 0; r < tabulon::kHarmonicExportRows; ++r) {
        // OnCheckChanged does not touch the box here, unlike in the item list, so box and model
        // are set one after the other.
        Row(r)->GetCheck()->SetChecked(value);
        OnCheckChanged({value ? 1 : 0, 0, r});
    }
    viewport()->update();
}

bool Qw75ExportPane::CreatePane(Which which, const QRect& rect, Qw75ExportItemConfig* model,
                                const Qw75ExportLayout& layout, int kind, int rows)
{
    // Refuses a pane the kind does not have, such as a motor pane for kind 2. The test comes
    // before any child is created, so a refused call leaves the widget as it was.
    const bool known = which == Harmonic ? (kind == 1 || kind == 2)
                       : which == Motor  ? MotorSection(kind) >= 0
                                         : GeneralSection(kind) >= 0;
    if (!parentWidget() || !model || !known)
        return false;
    // Both arrays are indexed by the Which value, so General, Motor and Harmonic must keep the
    // values 0, 1 and 2.
    static const char* const kCaptions[3] = {"综合", "电机", "谐波配置"};
    static const char* const kIds[3] = {"4050", "6000", "4051"};
    setObjectName(QString::fromLatin1(which == General ? "6007" : which == Motor ? "6012" : "6009"));
    setGeometry(rect);
    // The caption and the list are children of this pane, and Qt deletes them with it.
    auto* caption = new QLabel(QString::fromUtf8(kCaptions[which]), this);
    caption->setObjectName(QString::fromLatin1(kIds[which]));
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(0, 10, rect.width(), 15);
    if (which == Harmonic) {
        m_harmonics = new CHarmCfgReport(this, model, layout, kind);
        m_harmonics->setGeometry(0, 30, rect.width(), 202);
    } else {
        m_items = new CItemCfgReport(this, model, layout, kind, which == Motor);
        const int top = which == General ? 28 : 30;
        // Here rows is the number of rows to show, not the section's length; longer lists scroll.
        // Twelve rows ask for 12 * 20 + 22 = 262 pixels, but a pane 271 high leaves 271 - 28 =
        // 243, so the list gets 243. Seven rows ask for 162 and get it.
        m_items->setGeometry(0, top, rect.width(), std::min(rows * kRowHeight + 22, rect.height() - top));
    }
    // A child widget added to a parent that is already visible stays hidden until it is shown.
    show();
    return true;
}

std::vector<Qw75PanePlace> Qw75PanesOfKind(int kind)
{
    using P = Qw75ExportPane;
    // A QRect made from two points includes both corners, so a box from 0 to 270 is 271 high.
    const auto box = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); };
    switch (kind) {
    case 1:
        // The harmonic pane has a fixed list height and ignores the row count, hence the 0.
        return {{P::Harmonic, box(460, 320, 1000, 555), 0},
                {P::General, box(460, 0, 1000, 175), 7},
                {P::Motor, box(460, 175, 1000, 320), 5}};
    case 2:
        return {{P::Harmonic, box(460, 320, 1000, 555), 0}, {P::General, box(460, 0, 1000, 320), 15}};
    case 3:
        return {{P::General, box(460, 0, 1000, 270), 12}, {P::Motor, box(460, 280, 1000, 460), 7}};
    case 5:
        return {{P::General, box(460, 0, 1000, 270), 7}};
    default:
        return {};
    }
}

} // namespace tabulon75

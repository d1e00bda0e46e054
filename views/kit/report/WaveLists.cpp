/*
 * Builds the waveform and IEC power item lists and carries clicks on their checks and swatches
 * back into the shared item tables. LoadItems prepares the table defaults, then calls BeginRows,
 * AddItemRow per item and EndRows, in that order. Rows are identified by an (element, kind) pair,
 * which the click handlers use to find both the row and its table entry. The base class holds the
 * row handling, while the two derived lists map the pair to a table slot and pass changes to their
 * own display. A handler writes the table before it tells the display.
 */
#include "views/kit/report/WaveLists.h"

#include "base/records/QwData.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwInfo.h"
#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CReportPaintManager.h"
#include "compat/ui/CReportRows.h"

#include <QHeaderView>

namespace tabulon {

namespace ui = compat::ui;

namespace {

// Serves both as the grid line colour and as the background of the group row.
constexpr COLORREF kGrid = RGB(162, 193, 233);
constexpr COLORREF kShade = RGB(227, 239, 255);

// Indexed by quantity, the same number that picks the slot within an element's four entries in the
// table.
const char* const kIecNames[4] = {"P", "Q", "S", "Phi"};

} // namespace

WaveItemList::WaveItemList(WaveItemTables& items, QWidget* parent) : ui::ReportControl(parent), m_items(items)
{
}

void WaveItemList::InitItemListColumns()
{
    // The cells open no editors; editing stays allowed because the checks take their clicks only in a
    // control that allows editing.
    SetAllowEdit(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    header()->setSectionsMovable(false);
    setSortingEnabled(false);
    SetPaintManager(std::make_unique<ui::CReportPaintManager>(std::vector<int>{0}, kIndent, false, false));
    SetGridColor(kGrid);
    setIndentation(12);
    clear();
    AddColumn(QStringLiteral("显示"), 60);
    AddColumn(QStringLiteral("波形项"), 60, Qt::AlignHCenter);
    AddColumn(QStringLiteral("颜色"), 60, Qt::AlignHCenter);
    SetTreeColumn(0);
    // The three columns share the pane's width.
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The downcast holds because AddItemRow puts only CChannelRecord rows below the group.
std::vector<ui::CChannelRecord*> WaveItemList::ItemRows() const
{
    std::vector<ui::CChannelRecord*> rows;
    if (!m_group)
        return rows;
    for (int i = 0; i < m_group->childCount(); ++i)
        rows.push_back(static_cast<ui::CChannelRecord*>(m_group->GetChildRecord(i)));
    return rows;
}

ui::CChannelRecord* WaveItemList::FindRow(int element, int kind) const
{
    for (ui::CChannelRecord* row : ItemRows())
        if (row->GetChannel() == element && row->GetKind() == kind)
            return row;
    return nullptr;
}

void WaveItemList::BeginRows()
{
    RemoveAllRecords();
    // Element and kind are -1, which Entry refuses, so the group row never stands for a table
    // entry.
    m_group = AddRecord(std::make_unique<ui::CChannelRecord>(QString(), 0, kIndent, -1, -1, false, false));
    m_group->GetCheck()->SetClickCallback([this](ui::CWaveCheckRecordItem&) { OnGroupCheck(); });
}

void WaveItemList::AddItemRow(const QString& caption, int element, int kind)
{
    // An item without a table entry gets no row, and neither does one added before BeginRows has
    // made the group.
    const WaveItemEntry* entry = Entry(element, kind);
    if (!m_group || !entry)
        return;
    auto* row = m_group->AddChildRecord(std::make_unique<ui::CChannelRecord>(
        caption, entry->colour, kIndent, element, kind, entry->shown, true));
    // The callbacks capture the pair, not the row pointer, so each click looks up the row and
    // entry that exist at that moment.
    row->GetCheck()->SetClickCallback(
        [this, element, kind](ui::CWaveCheckRecordItem&) { OnItemCheck(element, kind); });
    row->GetColorItem()->SetClickCallback(
        [this, element, kind](ui::CColorRecordItem&) { OnColourClick(element, kind); });
}

void WaveItemList::EndRows()
{
    UpdateRootCheck();
    ShadeItemRows();
    expandAll();
    Populate();
}

void WaveItemList::UpdateRootCheck()
{
    if (!m_group)
        return;
    // One shown item is enough to tick the group: with U1 on and I1 off it is ticked, and it
    // clears only when no item is shown. An empty group is unticked.
    bool any = false;
    for (const ui::CChannelRecord* row : ItemRows())
        any = any || row->GetCheck()->IsChecked();
    m_group->GetCheck()->SetChecked(any);
    Populate();
}

void WaveItemList::ShadeItemRows()
{
    for (int r = 0; r < GetRecordCount(); ++r) {
        ui::ReportRecord* top = GetRecord(r);
        top->SetBackgroundColor(kGrid);
        // Shades children 1, 3, 5 and so on; the first item row keeps its background.
        for (int i = 1; i < top->childCount(); i += 2)
            top->GetChildRecord(i)->SetBackgroundColor(kShade);
    }
}

void WaveItemList::OnGroupCheck()
{
    if (!m_group || !HasDisplay())
        return;
    const bool shown = m_group->GetCheck()->IsChecked();
    // Collects every item with an entry, including those whose flag already had this value, for
    // the single display call below.
    std::vector<std::pair<int, int>> items;
    for (ui::CChannelRecord* row : ItemRows()) {
        row->GetCheck()->SetChecked(shown);
        if (WaveItemEntry* entry = Entry(row->GetChannel(), row->GetKind())) {
            entry->shown = shown;
            items.emplace_back(row->GetChannel(), row->GetKind());
        }
    }
    Populate();
    // The display may run a progress dialog; the rows are not touched afterwards.
    ShowItems(items, shown);
}

void WaveItemList::OnItemCheck(int element, int kind)
{
    const ui::CChannelRecord* row = FindRow(element, kind);
    WaveItemEntry* entry = Entry(element, kind);
    if (!row || !entry || !HasDisplay())
        return;
    entry->shown = row->GetCheck()->IsChecked();
    ShowItems({{element, kind}}, entry->shown);
    // Fetches the rows afresh, so the row pointer from above is not used once the display call has
    // returned.
    UpdateRootCheck();
}

void WaveItemList::OnColourClick(int element, int kind)
{
    const WaveItemEntry* entry = Entry(element, kind);
    if (!entry)
        return;
    const std::optional<COLORREF> chosen = ChooseColor(entry->colour);
    if (!chosen)
        return;
    // The choice was modal: look the row up again.
    if (ui::CChannelRecord* row = FindRow(element, kind))
        row->SetColor(*chosen);
    Populate();
    // The entry is written even without a display. Masking keeps the three colour bytes, so
    // 0x02FF8000 is stored as 0xFF8000.
    if (WaveItemEntry* changed = Entry(element, kind))
        changed->colour = *chosen & 0xFFFFFF;
    // Passes no colours along, so the table has to hold the new one before this call.
    if (HasDisplay())
        RecolourItems();
}

// ---- the waveform list ----

CWaveConfigList::CWaveConfigList(WaveItemTables& items, QWidget* parent) : WaveItemList(items, parent)
{
    setObjectName(QStringLiteral("4043"));
}

WaveItemEntry* CWaveConfigList::Entry(int element, int kind) const
{
    if (element < 0 || element >= 8 || kind < 0 || kind >= 2)
        return nullptr;
    // Two slots per element: I3 is element 2, kind 1, slot 5. Element 7 holds speed and torque in
    // slots 14 and 15.
    return &m_items.wave[static_cast<size_t>(element * 2 + kind)];
}

void CWaveConfigList::LoadItems(QW_multi_file_reader* source)
{
    // Without a source or its information the existing rows stay as they are.
    const QwInfo* info = source ? source->GetFileInfo() : nullptr;
    if (!info)
        return;
    // Every decoded frame carries a motor sample array (zeros without a motor): a recording has motor
    // samples when its first frame's motor values are valid.
    const QW_FRAME* first = source->GetFrame(0);
    const bool motor = first && first->data && first->ex && first->ex->get(qwdataex::motor).validate != 0;
    // Has to come before the rows are added, since AddItemRow copies colour and shown flag from
    // the table.
    PrepareWaveDefaults(m_items, info, motor);
    BeginRows();
    const auto installed = InstalledElements(info);
    for (size_t e = 0; e < installed.size(); ++e) {
        if (!installed[e])
            continue;
        AddItemRow(QStringLiteral("U%1").arg(e + 1), static_cast<int>(e), 0);
        AddItemRow(QStringLiteral("I%1").arg(e + 1), static_cast<int>(e), 1);
    }
    if (motor) {
        AddItemRow(QStringLiteral("速度"), 7, 0);
        AddItemRow(QStringLiteral("扭矩"), 7, 1);
    }
    EndRows();
}

void CWaveConfigList::ShowItems(const std::vector<std::pair<int, int>>& items, bool show)
{
    // Does not test the display for null; the click handlers check HasDisplay first.
    m_display->SetItemsVisible(items, show);
}

void CWaveConfigList::RecolourItems()
{
    m_display->UpdateItemColors();
}

// ---- the IEC power-spectrum list ----

CIECPowerWaveCfgList::CIECPowerWaveCfgList(WaveItemTables& items, QWidget* parent)
    : WaveItemList(items, parent)
{
    setObjectName(QStringLiteral("4046"));
}

WaveItemEntry* CIECPowerWaveCfgList::Entry(int element, int quantity) const
{
    if (element < 0 || element >= 7 || quantity < 0 || quantity >= 4)
        return nullptr;
    // Four slots per element: Phi2 is element 1, quantity 3, slot 7.
    return &m_items.iec[static_cast<size_t>(element * 4 + quantity)];
}

void CIECPowerWaveCfgList::LoadItems(const QwInfo* info)
{
    if (!info)
        return;
    PrepareIecDefaults(m_items, info);
    BeginRows();
    const auto installed = InstalledElements(info);
    // The inner condition skips an element that is not installed; captions count from 1, so index
    // 2 gives P3, Q3, S3 and Phi3.
    for (size_t e = 0; e < installed.size(); ++e)
        for (int q = 0; q < 4 && installed[e]; ++q)
            AddItemRow(QStringLiteral("%1%2").arg(QLatin1String(kIecNames[q])).arg(e + 1),
                       static_cast<int>(e), q);
    EndRows();
}

void CIECPowerWaveCfgList::ShowItems(const std::vector<std::pair<int, int>>& items, bool show)
{
    m_display->SetItemsVisible(items, show);
}

void CIECPowerWaveCfgList::RecolourItems()
{
    m_display->UpdateItemColors();
}

} // namespace tabulon

/*
 * Fills the option lists that choose which traces are drawn and, for the FFT and CPF rows, where
 * their data comes from. The waveform, power, IFS and CPF lists keep their choices in a
 * Qw75ChartTables passed in by reference, while the FFT list edits the configuration held by its
 * owner. Attaching a recording builds the rows from the elements present; for the waveform, power
 * and IFS lists it first settles which channels are shown. In the FFT and CPF lists a change is
 * stored first and the owner reloaded afterwards, so the redraw works from the new choice. Without
 * an owner the trace and CPF lists still update their tables, but the FFT list ignores edits.
 */
#include "views/Tabulon_Qw75/ChartLists.h"

#include "app/device/IQwInfo.h"
#include "compat/ui/CRecordItemCheck.h"
#include "compat/ui/CRecordItemEdit.h"
#include "compat/ui/CRecordPropertyGroup.h"
#include "compat/ui/CReportPaintManager.h"
#include "views/Tabulon_Qw75/ReportCharts.h"

#include <QHeaderView>

namespace tabulon75 {

namespace ui = compat::ui;

namespace {

constexpr COLORREF kGrid = RGB(162, 193, 233);
constexpr COLORREF kShade = RGB(227, 239, 255);

// Only the first present channel of the first recording starts shown; a later recording keeps the choices
// and hides what it lacks.
template <class Shown>
void ApplyPresence(bool& firstShow, int channels, const std::function<bool(int)>& present, Shown&& shown)
{
    // The flag belongs to the caller and outlives the call. With it set and channels 1 and 2
    // present, channel 0 is hidden, channel 1 is shown and clears the flag, and channel 2 keeps
    // whatever the table held. If no channel is present the flag stays set, so the next recording
    // gets its chance to show one.
    for (int c = 0; c < channels; ++c) {
        if (!present(c))
            shown(c, false);
        else if (firstShow) {
            shown(c, true);
            firstShow = false;
        }
    }
}

void SetupReport(ui::ReportControl& list, bool edit, std::vector<int> keys)
{
    list.SetAllowEdit(true);
    (void)edit;
    list.setSelectionMode(QAbstractItemView::NoSelection);
    list.setSortingEnabled(false);
    list.SetPaintManager(std::make_unique<ui::CReportPaintManager>(std::move(keys), 4, false, false));
    list.SetGridColor(kGrid);
    list.setIndentation(12);
    // Clearing comes last and removes the rows, so callers must add their records after this
    // helper has run.
    list.clear();
}

} // namespace

// ---- CFftPropertyItemCombo ----

CFftPropertyItemCombo::CFftPropertyItemCombo(int kind, int row, ui::IComboChangedNotify* notify)
    : ui::CPropertyItemCombo(kind, row, notify)
{
}

// Texts and data are emptied together because the value of a combo item is its index in m_data.
void CFftPropertyItemCombo::ClearChoices()
{
    ClearComboItems();
    m_data.clear();
}

void CFftPropertyItemCombo::AddChoice(const QString& text, int data)
{
    // The item's value is the size before the push, which is the index the data is about to get.
    // Adding elements 0 and 2 to an empty cell gives items 0 and 1, and GetChoiceData(1) then
    // returns 2. Swapping the two lines would shift each value by one.
    AddComboItem(text, static_cast<int>(m_data.size()));
    m_data.push_back(data);
}

// Call once after the last AddChoice(). The selected value is read before the button is set up and
// put back afterwards, so this step leaves the selection as it was.
void CFftPropertyItemCombo::FinishChoices()
{
    const int keep = GetSelectedValue();
    ShowComboButton();
    SetSelectedValue(keep);
}

int CFftPropertyItemCombo::GetChoiceData(int index) const
{
    // An index outside the list, including the -1 of an empty selection, yields -1 instead of
    // reading past the vector.
    return index >= 0 && static_cast<size_t>(index) < m_data.size() ? m_data[static_cast<size_t>(index)] : -1;
}

// ---- the trace lists ----

CWaveConfigList::CWaveConfigList(Qw75ChartTables& tables, QWidget* parent)
    : tabulon::WaveItemList(m_unused, parent), m_tables(tables)
{
    setObjectName(QStringLiteral("4032"));
    InitItemListColumns();
}

// Elements 0 to 6 and motors, numbered from 7, share one table with two entries a channel. The
// torque of the second motor is element 8, kind 1, so entry 2 * 8 + 1 = 17.
TraceRecord* CWaveConfigList::Entry(int element, int kind) const
{
    if (element < 0 || element >= 14 || kind < 0 || kind > 1)
        return nullptr;
    return &m_tables.wave[static_cast<size_t>(2 * element + kind)];
}

// Hands out a copy, so the caller cannot alter the table through it; out is left untouched when
// the result is false.
bool CWaveConfigList::GetTraceEntry(int channel, int kind, TraceRecord& out) const
{
    if (!m_source || channel < 0 || channel >= 14 || kind < 0 || kind > 1)
        return false;
    // Channel 7, the first motor, lies beyond the element count and is let through by name. With
    // four elements, channels 0 to 3 and 7 pass while 4 to 6 are refused.
    if (channel >= ElementCountOf(*m_source) && channel != 7)
        return false;
    out = m_tables.wave[static_cast<size_t>(2 * channel + kind)];
    return true;
}

void CWaveConfigList::AttachSource(const IQwInfo* source)
{
    // A null source leaves the rows, the tables and the previous source as they were.
    if (!source)
        return;
    m_source = source;
    // Elements are capped at 7 because channel 7 is where the motors begin in the table.
    const int n = std::min(ElementCountOf(*source), 7), motors = MotorCountOf(*source);
    // The voltage and current of an element, or the speed and torque of a motor, are switched as a
    // pair here, although each has its own entry.
    auto setShown = [this](int channel, bool shown) {
        m_tables.wave[static_cast<size_t>(2 * channel)].shown = shown;
        m_tables.wave[static_cast<size_t>(2 * channel + 1)].shown = shown;
    };
    ApplyPresence(
        m_tables.waveFirstShow, 7, [&](int e) { return e < n && ElementPresent(*source, e); }, setShown);
    // Both calls share waveFirstShow, and the elements go first. A motor is therefore switched on
    // by default only when the recording has no element present; otherwise the flag is already
    // down and present motors keep their stored state.
    ApplyPresence(
        m_tables.waveFirstShow, 7, [&](int m) { return m < motors; },
        [&](int m, bool s) { setShown(7 + m, s); });
    BeginRows();
    for (int e = 0; e < n; ++e)
        if (ElementPresent(*source, e)) {
            AddItemRow(QStringLiteral("U%1").arg(e + 1), e, 0);
            AddItemRow(QStringLiteral("I%1").arg(e + 1), e, 1);
        }
    for (int m = 0; m < motors; ++m) {
        AddItemRow(QStringLiteral("速度%1").arg(m + 1), 7 + m, 0);
        AddItemRow(QStringLiteral("扭矩%1").arg(m + 1), 7 + m, 1);
    }
    EndRows();
}

void CWaveConfigList::ShowItems(const std::vector<std::pair<int, int>>& items, bool show)
{
    if (m_owner)
        m_owner->SetChannelsVisible(items, show);
}

void CWaveConfigList::RecolourItems()
{
    if (m_owner)
        m_owner->ApplyColors();
}

CIECPowerWaveCfgList::CIECPowerWaveCfgList(Qw75ChartTables& tables, QWidget* parent)
    : tabulon::WaveItemList(m_unused, parent), m_tables(tables)
{
    setObjectName(QStringLiteral("4033"));
    InitItemListColumns();
    if (QTreeWidgetItem* header = headerItem())
        header->setText(1, QStringLiteral("功率谱项"));
}

// Four entries an element, in the order P, Q, S, Phi that AttachSource() uses for its rows. Phi of
// element 3 is index 2 with kind 3, so entry 4 * 2 + 3 = 11.
TraceRecord* CIECPowerWaveCfgList::Entry(int element, int kind) const
{
    if (element < 0 || element >= 7 || kind < 0 || kind > 3)
        return nullptr;
    return &m_tables.iec[static_cast<size_t>(4 * element + kind)];
}

void CIECPowerWaveCfgList::AttachSource(const IQwInfo* source)
{
    if (!source)
        return;
    m_source = source;
    const int n = std::min(ElementCountOf(*source), 7);
    ApplyPresence(
        m_tables.iecFirstShow, 7, [&](int e) { return e < n && ElementPresent(*source, e); },
        [this](int e, bool shown) {
            // All four quantities of an element follow its presence together, so the element shown
            // by default starts with its whole set.
            for (int q = 0; q < 4; ++q)
                m_tables.iec[static_cast<size_t>(4 * e + q)].shown = shown;
        });
    BeginRows();
    static const char* const names[4] = {"P", "Q", "S", "Phi"};
    for (int e = 0; e < n; ++e)
        if (ElementPresent(*source, e))
            for (int q = 0; q < 4; ++q)
                AddItemRow(QStringLiteral("%1%2").arg(QLatin1String(names[q])).arg(e + 1), e, q);
    EndRows();
}

void CIECPowerWaveCfgList::ShowItems(const std::vector<std::pair<int, int>>& items, bool show)
{
    if (m_owner)
        m_owner->SetChannelsVisible(items, show);
}

void CIECPowerWaveCfgList::RecolourItems()
{
    if (m_owner)
        m_owner->ApplyColors();
}

CFlickerIFSConfigList::CFlickerIFSConfigList(Qw75ChartTables& tables, QWidget* parent)
    : tabulon::WaveItemList(m_unused, parent), m_tables(tables)
{
    setObjectName(QStringLiteral("4046"));
    InitItemListColumns();
    if (QTreeWidgetItem* header = headerItem())
        header->setText(1, QStringLiteral("IFS项"));
    setColumnHidden(2, true);
}

// The IFS table holds its own record type, so the pointer returned leads to a TraceRecord copy in
// m_mirror, refreshed on each call. A change made through it reaches the table only when
// ShowItems() copies the shown flag back; calling Entry() again before that overwrites the change
// with the table's value. A colour change is not copied back here.
TraceRecord* CFlickerIFSConfigList::Entry(int element, int kind) const
{
    if (element < 0 || element >= 7 || kind != 0)
        return nullptr;
    TraceRecord& mirror = m_mirror[static_cast<size_t>(element)];
    mirror.shown = m_tables.ifs[static_cast<size_t>(element)].shown;
    mirror.colour = m_tables.ifs[static_cast<size_t>(element)].colour;
    return &mirror;
}

void CFlickerIFSConfigList::AttachSource(const IQwInfo* source)
{
    if (!source)
        return;
    const int n = std::min(ElementCountOf(*source), 7);
    ApplyPresence(
        m_tables.ifsFirstShow, 7, [&](int e) { return e < n && ElementPresent(*source, e); },
        [this](int e, bool shown) { m_tables.ifs[static_cast<size_t>(e)].shown = shown; });
    BeginRows();
    for (int e = 0; e < n; ++e)
        if (ElementPresent(*source, e))
            AddItemRow(QString::fromStdWString(m_tables.ifs[static_cast<size_t>(e)].caption), e, 0);
    EndRows();
}

void CFlickerIFSConfigList::ShowItems(const std::vector<std::pair<int, int>>& items, bool show)
{
    std::vector<int> elements;
    for (const auto& [e, k] : items)
        if (e >= 0 && e < 7) {
            // The state stored is the one in the mirror, not the show argument, which is only
            // passed on to the owner. The table is updated before the owner is called, so the
            // owner can read the new flags from it.
            m_tables.ifs[static_cast<size_t>(e)].shown = m_mirror[static_cast<size_t>(e)].shown;
            elements.push_back(e);
        }
    if (m_owner)
        m_owner->SetChannelsVisible(elements, show);
}

// ---- the FFT list ----

CFftRow::CFftRow(int row, const QString& caption, bool shown, ui::CRecordItemCheck* parent,
                 ui::ICheckChangedNotify* checks, ui::ITextChangedNotify* texts,
                 ui::IComboChangedNotify* combos)
{
    // The items are added in column order, and the first constructor argument of the editable
    // cells matches that column. OnComboChanged() relies on it: 3 means the source cell and 4 the
    // screen cell.
    m_check = AddItem(std::make_unique<ui::CRecordItemCheck>(0, row, checks, shown, parent));
    m_item = AddItem(std::make_unique<ui::ReportRecordItem>(caption));
    m_item->SetEditable(false);
    m_caption = AddItem(std::make_unique<ui::CRecordItemEdit>(2, row, texts, caption));
    m_source = AddItem(std::make_unique<CFftPropertyItemCombo>(3, row, combos));
    m_screen = AddItem(std::make_unique<CFftPropertyItemCombo>(4, row, combos));
    // The screen cell has a single choice, so its selection is fixed at position 0.
    m_screen->AddChoice(QStringLiteral("屏幕1"), 0);
    m_screen->FinishChoices();
    m_screen->Select(0);
}

void CFftRow::SetLabelText(const QString& caption)
{
    // The caption appears in two columns, the fixed item name and the editable label, and both
    // must change together.
    m_item->SetCaption(caption);
    m_caption->SetCaption(caption);
}

CFFTWaveConfigList::CFFTWaveConfigList(QWidget* parent) : ui::ReportControl(parent) {}

// The owner must be set before this call. Without one only the columns and the group row are made,
// and SourceCell() then finds no rows for RefreshSources() to fill.
void CFFTWaveConfigList::SetupList()
{
    SetupReport(*this, true, {1, 2, 3, 4, 5, 6, 7, 8});
    AddColumn(QStringLiteral("显示"), 60);
    AddColumn(QStringLiteral("项"), 60);
    AddColumn(QStringLiteral("标签"), 60, Qt::AlignHCenter);
    AddColumn(QStringLiteral("FFT源"), 60, Qt::AlignHCenter);
    AddColumn(QStringLiteral("位置"), 60);
    SetTreeColumn(1);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    // Every entry stays on the first screen: the position column is kept hidden.
    setColumnHidden(4, true);
    m_header =
        AddRecord(std::make_unique<ui::CRecordPropertyGroup>(QStringLiteral("FFT项目"), true, false, this));
    if (!m_owner)
        return;
    FftWaveConfig& config = m_owner->Config();
    for (int i = 0; i < 8; ++i) {
        const FftWaveEntry& e = config.entries[static_cast<size_t>(i)];
        const QString caption = QString::fromStdWString(e.caption);
        auto row = std::make_unique<CFftRow>(i, caption, e.shown, m_header->GetCheck(), this, this, this);
        m_rows[static_cast<size_t>(i)] = m_header->AddChildRecord(std::move(row));
    }
    // The group check takes its state from the rows, so it is updated only once all eight have
    // been added.
    m_header->GetCheck()->UpdateFromChildren();
    for (size_t i = 0; i < m_rows.size(); i += 2)
        m_rows[i]->SetBackgroundColor(kShade);
    expandAll();
    Populate();
}

CFftPropertyItemCombo* CFFTWaveConfigList::SourceCell(int row) const
{
    if (row < 0 || row >= 8 || !m_rows[static_cast<size_t>(row)])
        return nullptr;
    return m_rows[static_cast<size_t>(row)]->Source();
}

ui::CRecordItemCheck* CFFTWaveConfigList::RowCheck(int row) const
{
    if (row < 0 || row >= 8 || !m_rows[static_cast<size_t>(row)])
        return nullptr;
    return m_rows[static_cast<size_t>(row)]->Check();
}

ui::CRecordItemCheck* CFFTWaveConfigList::HeaderCheck() const
{
    return m_header ? m_header->GetCheck() : nullptr;
}

// Rebuilds the source combo of each row from the owner's choices, so those must be filled in for
// this recording beforehand.
void CFFTWaveConfigList::RefreshSources(Qw75FrameSource* source)
{
    if (!m_owner || !source)
        return;
    const FftWaveConfig& config = m_owner->Config();
    const int n = ElementCountOf(source->Info());
    for (int r = 0; r < 8; ++r) {
        CFftPropertyItemCombo* cell = SourceCell(r);
        if (!cell)
            continue;
        cell->ClearChoices();
        for (const FftChoice& c : config.choices) {
            const wchar_t* letter = c.function == 14   ? L"U"
                                    : c.function == 15 ? L"I"
                                    : c.function == 16 ? L"P"
                                                       : L"Q";
            // Element numbers from n upwards stand for sums and are lettered from A. With four
            // elements, function 14 gives U1 for element 0, U∑A for element 4 and U∑B for element
            // 5.
            const QString text =
                c.element < n ? QStringLiteral("%1%2").arg(QString::fromWCharArray(letter)).arg(c.element + 1)
                              : QStringLiteral("%1∑%2")
                                    .arg(QString::fromWCharArray(letter))
                                    .arg(QChar(u'A' + (c.element - n)));
            // The data is the element alone, so U1 and I1 both carry 0 and cannot be told apart by
            // it. The stored selection is therefore a position in config.choices, and the order of
            // the items must stay that of the choices.
            cell->AddChoice(text, c.element);
        }
        cell->FinishChoices();
        cell->Select(config.selected[static_cast<size_t>(r)]);
    }
    Populate();
}

void CFFTWaveConfigList::RefreshScreens()
{
    Populate();
}

void CFFTWaveConfigList::OnCheckChanged(const ui::ItemChangeInfo& info)
{
    if (!m_owner)
        return;
    FftWaveConfig& config = m_owner->Config();
    // A click on the group check sets all the entries to its value; a click on a row changes just
    // that entry. Other row numbers change nothing but still lead to the reload.
    if (info.kind == ui::kGroupCheckKind) {
        for (FftWaveEntry& e : config.entries)
            e.shown = info.value != 0;
    } else if (info.row >= 0 && info.row < 8) {
        config.entries[static_cast<size_t>(info.row)].shown = info.value != 0;
    }
    Reload();
}

void CFFTWaveConfigList::OnComboChanged(const ui::ItemChangeInfo& info)
{
    if (!m_owner || info.row < 0 || info.row >= 8)
        return;
    FftWaveConfig& config = m_owner->Config();
    if (info.kind == 4)
        config.entries[static_cast<size_t>(info.row)].screen = info.value;
    else if (info.kind == 3)
        config.selected[static_cast<size_t>(info.row)] = info.value;
    Reload();
}

bool CFFTWaveConfigList::OnTextChanged(const ui::TextChangeInfo& info)
{
    // False is returned only when there is no owner to hold the text; a row out of range still
    // returns true, with no caption changed.
    if (!m_owner)
        return false;
    if (info.row >= 0 && info.row < 8) {
        m_owner->Config().entries[static_cast<size_t>(info.row)].caption = info.text.toStdWString();
        if (CFftRow* row = m_rows[static_cast<size_t>(info.row)])
            row->SetLabelText(info.text);
    }
    Reload();
    return true;
}

void CFFTWaveConfigList::Reload()
{
    // Frame -1 means that no frame is loaded. The change then stays in the configuration and
    // nothing is redrawn. Otherwise the channels are set up again before the frame is loaded, so
    // the data goes into channels that match the new choices.
    if (m_owner && m_owner->Source() && m_owner->Frame() != -1) {
        m_owner->ResetChannels(m_owner->Source());
        m_owner->LoadFrame(m_owner->Source(), m_owner->Frame());
    }
}

// ---- the CPF list ----

CFlickerCPFConfigList::CFlickerCPFConfigList(Qw75ChartTables& tables, QWidget* parent)
    : ui::ReportControl(parent), m_tables(tables)
{
    setObjectName(QStringLiteral("4047"));
    SetupReport(*this, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    AddColumn(QStringLiteral("显示"), 60);
    AddColumn(QStringLiteral("CPF项"), 60);
    AddColumn(QStringLiteral("单元"), 60, Qt::AlignHCenter);
    SetTreeColumn(1);
    header()->setSectionResizeMode(QHeaderView::Stretch);
}

void CFlickerCPFConfigList::AttachSource(const IQwInfo* source)
{
    if (!source)
        return;
    m_source = source;
    RemoveAllRecords();
    // The old row pointers lead to records that have just been removed, so they are cleared before
    // the new rows are made.
    m_rows.fill(nullptr);
    m_header = AddRecord(std::make_unique<ui::CRecordPropertyGroup>(QString(), true, false, this));
    for (int i = 0; i < 12; ++i) {
        const FlickerChannel& c = m_tables.cpf[static_cast<size_t>(i)];
        auto row = std::make_unique<ui::ReportRecord>();
        row->AddItem(std::make_unique<ui::CRecordItemCheck>(0, i, this, c.shown, m_header->GetCheck()));
        row->AddItem(std::make_unique<ui::ReportRecordItem>(QString::fromStdWString(c.caption)))
            ->SetEditable(false);
        // This combo must stay the third item of the row, because ElementCell() fetches item 2 and
        // casts it without a check.
        row->AddItem(std::make_unique<CFftPropertyItemCombo>(2, i, this));
        m_rows[static_cast<size_t>(i)] = m_header->AddChildRecord(std::move(row));
    }
    // Needs both m_source and the finished m_rows, so it can only run after the loop.
    FillElementChoices();
    m_header->GetCheck()->UpdateFromChildren();
    for (size_t i = 0; i < m_rows.size(); i += 2)
        m_rows[i]->SetBackgroundColor(kShade);
    expandAll();
    Populate();
}

CFftPropertyItemCombo* CFlickerCPFConfigList::ElementCell(int row) const
{
    if (row < 0 || row >= 12 || !m_rows[static_cast<size_t>(row)])
        return nullptr;
    return static_cast<CFftPropertyItemCombo*>(m_rows[static_cast<size_t>(row)]->GetItem(2));
}

ui::CRecordItemCheck* CFlickerCPFConfigList::HeaderCheck() const
{
    return m_header ? m_header->GetCheck() : nullptr;
}

// Offers the present elements in each row and keeps the row's earlier element if it is still
// there. With elements 0 and 2 present and 2 stored, the choices sit at positions 0 and 1, so pick
// becomes 1. Had element 1 been stored, pick would stay 0 and the row would fall back to element
// 0.
void CFlickerCPFConfigList::FillElementChoices()
{
    const int n = m_source ? std::min(ElementCountOf(*m_source), 7) : 0;
    for (int r = 0; r < 12; ++r) {
        CFftPropertyItemCombo* cell = ElementCell(r);
        if (!cell)
            continue;
        // Read before the choices are rebuilt, since the table entry is overwritten at the end of
        // the loop.
        const int previous = m_tables.cpfElement[static_cast<size_t>(r)];
        cell->ClearChoices();
        int pick = 0, position = 0;
        for (int e = 0; e < n; ++e)
            if (ElementPresent(*m_source, e)) {
                if (e == previous)
                    pick = position;
                cell->AddChoice(QStringLiteral("单元%1").arg(e + 1), e);
                ++position;
            }
        cell->FinishChoices();
        // With no element present there is no position to pick, so the selection is cleared with
        // -1.
        cell->Select(position > 0 ? pick : -1);
        // The element actually selected is written back, so a fallback replaces the old choice and
        // is what the next recording starts from.
        m_tables.cpfElement[static_cast<size_t>(r)] = cell->GetChoiceData(cell->Selection());
    }
}

// Turns the selected position into an element number, since the two differ when an element is
// absent. The result is true only for a real element; a missing cell or an empty selection leaves
// the argument unchanged.
bool CFlickerCPFConfigList::GetRowElement(int row, int& element) const
{
    const CFftPropertyItemCombo* cell = ElementCell(row);
    if (!cell || cell->Selection() < 0)
        return false;
    element = cell->GetChoiceData(cell->Selection());
    return element >= 0;
}

void CFlickerCPFConfigList::OnCheckChanged(const ui::ItemChangeInfo& info)
{
    if (info.kind == ui::kGroupCheckKind) {
        for (FlickerChannel& c : m_tables.cpf)
            c.shown = info.value != 0;
    } else if (info.row >= 0 && info.row < 12) {
        m_tables.cpf[static_cast<size_t>(info.row)].shown = info.value != 0;
    }
    Reload();
}

void CFlickerCPFConfigList::OnComboChanged(const ui::ItemChangeInfo& info)
{
    if (info.row >= 0 && info.row < 12) {
        // The element is read from the cell rather than from info.value, and the table keeps its
        // old entry if the cell has no valid selection.
        int element = -1;
        if (GetRowElement(info.row, element))
            m_tables.cpfElement[static_cast<size_t>(info.row)] = element;
    }
    Reload();
}

void CFlickerCPFConfigList::Reload()
{
    if (m_owner)
        m_owner->Reload();
}

} // namespace tabulon75

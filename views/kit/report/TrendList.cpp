/*
 * Builds and fills the trend rows in three layers: the base list makes columns, rows and cells,
 * the model layer passes edits to the trend model, and the concrete list decides which items,
 * elements and orders are on offer. A load runs BuildRows, then fills the cells, then calls
 * FinishRows, because the group check is worked out from the rows' checks. Later edits return
 * through the notify methods, which tell cells apart by type code and trends by row index. Without
 * a model the concrete list shows just the group row, and edits are dropped.
 */
#include "views/kit/report/TrendList.h"

#include "base/catalogue/ElementGroups.h"
#include "base/records/QwInfo.h"
#include "compat/ui/COneRow.h"
#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/CRecordColorItem.h"
#include "compat/ui/CRecordItemCheck.h"
#include "compat/ui/CRecordPropertyGroup.h"
#include "compat/ui/CReportPaintManager.h"
#include "views/kit/report/TrendDisplay.h"

namespace tabulon {

using namespace compat::ui;

namespace {

// A COLORREF keeps red in its low byte, so the hex digits read blue, green, red: 0xE9 is 233, 0xC1
// is 193 and 0xA2 is 162.
constexpr COLORREF kGridColour = 0xE9C1A2;  // RGB(162, 193, 233)
constexpr COLORREF kShadeColour = 0xFFEFE3; // RGB(227, 239, 255)

// The type codes of the row's cells.
enum Change : int {
    // A cell is built with its code here and gets it back as info.kind in the notify methods,
    // which choose the model property by it.
    kShownChange = 0,
    kColourChange = 1,
    kItemChange = 3,
    kElementChange = 4,
    kOrderChange = 5,
    kScreenChange = 6
};

} // namespace

TrendRowsList::TrendRowsList(QWidget* parent, const QString& id, const QString& orderCaption,
                             Qt::Alignment captions)
    : ReportControl(parent)
{
    setObjectName(id);
    AddColumn(QStringLiteral("显示"), 60, Qt::AlignCenter);
    AddColumn(QStringLiteral("趋势项"), 70, captions);
    headerItem()->setTextAlignment(1, Qt::AlignCenter);
    AddColumn(QStringLiteral("颜色"), 60, Qt::AlignCenter);
    AddColumn(QStringLiteral("测试项"), 60, Qt::AlignCenter);
    AddColumn(QStringLiteral("单元/组"), 60, Qt::AlignCenter);
    AddColumn(orderCaption, 60, Qt::AlignCenter);
    AddColumn(QStringLiteral("波形分配"), 60, Qt::AlignCenter);
    // Column 1 holds the captions, so the tree's indentation falls there and not on the check
    // cells in column 0.
    SetTreeColumn(1);
    // The trend rows' captions fit their 70 px beside one level of indentation.
    setIndentation(8);
    SetGridColor(kGridColour);
    SetAllowEdit(true);
    setSelectionMode(QAbstractItemView::NoSelection);
}

void TrendRowsList::BuildRows(bool withRows, const std::vector<QString>& names, ICheckChangedNotify* checks,
                              IColorChangedNotify* colours, IComboChangedNotify* combos)
{
    RemoveAllRecords();
    // The old cell pointers lead into the records just removed, so they are reset together.
    // Without rows they stay null, which the null checks in the fill and notify methods count on.
    m_rows = {};
    m_group = AddRecord(std::make_unique<CRecordPropertyGroup>(QString(), true, false, checks));
    if (!withRows)
        return;
    for (int i = 0; i < kTrendCount; ++i) {
        auto* row = m_group->AddChildRecord(std::make_unique<COneRow>(i));
        Row& cells = m_rows[static_cast<size_t>(i)];
        cells.shown = row->AddCheck(kShownChange, checks, true, m_group->GetCheck());
        row->AddText(QStringLiteral("趋势%1").arg(i + 1));
        cells.colour = row->AddColor(kColourChange, colours, 0x161616);
        cells.item = row->AddCombo(kItemChange, combos);
        cells.element = row->AddCombo(kElementChange, combos);
        cells.order = row->AddCombo(kOrderChange, combos);
        cells.screen = row->AddCombo(kScreenChange, combos);
        for (size_t r = 0; r < names.size(); ++r)
            cells.item->AddComboItem(names[r], static_cast<int>(r));
        cells.item->ShowComboButton();
    }
}

void TrendRowsList::FinishRows()
{
    // Has to run after the row checks are set, since the group check takes its state from them.
    if (m_group->GetCheck())
        m_group->GetCheck()->UpdateFromChildren();
    // Even rows are shaded (the colour cell draws its colour over the shade).
    for (int i = 0; i < kTrendCount; i += 2)
        if (ReportRecord* row = m_group->GetChildRecord(i))
            row->SetBackgroundColor(kShadeColour);
    expandAll();
    Populate();
}

void TrendRowsList::FillScreenRows(int screens, const std::function<int(int)>& screenOf,
                                   const std::function<void(int, int)>& moveTo)
{
    // With no screen there is nothing to choose, and the modulo below would divide by zero.
    if (screens < 1)
        return;
    for (int i = 0; i < kTrendCount; ++i) {
        // Null when the list was built without its trend rows.
        CPropertyItemCombo* combo = m_rows[static_cast<size_t>(i)].screen;
        if (!combo)
            continue;
        combo->ClearComboItems();
        for (int j = 0; j < screens; ++j)
            combo->AddComboItem(QStringLiteral("屏幕%1").arg(j + 1), j);
        combo->ShowComboButton();
        int s = screenOf(i);
        // With 4 screens, trend index 6 stored on screen 5 goes to 6 % 4 = 2, shown as 屏幕3. moveTo
        // hands the new screen to the caller so that its stored value matches the cell.
        if (s < 0 || s >= screens) {
            s = i % screens;
            moveTo(i, s);
        }
        combo->SetSelectedValue(s);
    }
    Populate();
}

CTrendCfgList::CTrendCfgList(QWidget* parent)
    : TrendModelList(parent, QStringLiteral("4047"), QStringLiteral("谐波次数"), Qt::AlignCenter)
{
}

// A kind other than 1 or 2 leaves the item choices empty, but the rows are still built when there
// is a model.
void CTrendCfgList::LoadTrendItems(int kind)
{
    m_kind = kind;
    std::vector<QString> names;
    if (kind == 1)
        for (const NormalTrendItem& item : NormalTrendItems())
            names.push_back(QString::fromWCharArray(item.name));
    else if (kind == 2)
        for (const IecTrendItem& item : IecTrendItems())
            names.push_back(QString::fromWCharArray(item.name));
    BuildRows(m_model != nullptr, names, this, this, this);
    if (m_model) {
        for (int i = 0; i < kTrendCount; ++i) {
            Row& cells = m_rows[static_cast<size_t>(i)];
            cells.shown->SetChecked(m_model->GetTrendProperty(kTrendShown, i) == 1);
            cells.colour->SetColor(static_cast<COLORREF>(m_model->GetTrendProperty(kTrendColour, i)));
            // The item has to be selected before FillOrderCombo runs, because that reads the item
            // cell to decide which orders to offer.
            cells.item->SetSelectedValue(static_cast<int>(m_model->GetTrendProperty(kTrendItem, i)));
            FillOrderCombo(i);
        }
        // Σ groups are offered for kind 1 only; the IEC rows choose among single elements.
        for (int i = 0; i < kTrendCount; ++i)
            FillElementCombo(i, kind == 1);
        FillScreenCombos(m_model->ScreenCount());
    }
    FinishRows();
}

void CTrendCfgList::FillOrderCombo(int trend)
{
    CPropertyItemCombo* combo = m_rows[static_cast<size_t>(trend)].order;
    if (!combo || !m_model)
        return;
    combo->ClearComboItems();
    // Read from the cell and not from the model, because on an item edit OnItemChanged stores the
    // new item only after this call.
    const int item = m_rows[static_cast<size_t>(trend)].item->GetSelectedValue();
    // -1 means the item has no order: the loop below then adds no choice and the cell is not
    // editable. A highest order of 0 would still offer one choice.
    int highest = -1;
    if (m_kind == 1 && item >= 0 && item < kNormalTrendItems && NormalTrendItems()[item].hasOrder)
        highest = kMaxNormalTrendOrder;
    else if (m_kind == 2 && item >= 0 && item < 8)
        highest = kMaxIecTrendOrder;
    for (int o = 0; o <= highest; ++o)
        combo->AddComboItem(QString::number(o), o);
    combo->SetEditable(highest >= 0);
    // The model's order is shown as it stands and not written back, so changing to an item without
    // orders does not lose it.
    combo->SetSelectedValue(static_cast<int>(m_model->GetTrendProperty(kTrendOrder, trend)));
    combo->ShowComboButton();
}

void CTrendCfgList::FillElementCombo(int trend, bool withGroups)
{
    CPropertyItemCombo* combo = m_rows[static_cast<size_t>(trend)].element;
    const QwInfo* info = m_model ? m_model->Info() : nullptr;
    if (!combo || !info)
        return;
    combo->ClearComboItems();
    // Values are element indexes first, then Σ groups counted on from the channel number. With 7
    // channels and cards at indexes 0 and 2, the choices are 单元1 (0), 单元3 (2), ΣA (7) and ΣB (8);
    // an absent card leaves a hole and shifts no later value.
    const uint32_t channels = info->get(qwinfo::channel);
    const auto cards = info->get(qwinfo::card_exist);
    int first = -1;
    for (uint32_t i = 0; i < channels; ++i)
        if (cards.value(i, 0) == 1) {
            combo->AddComboItem(QStringLiteral("单元%1").arg(i + 1), static_cast<int>(i));
            if (first < 0)
                first = static_cast<int>(i);
        }
    if (withGroups) {
        UPDATE_DATA_EX groups;
        UpdateElementGroup(*info, groups, channels);
        for (size_t g = 0; g < groups.groups.size(); ++g) {
            const int value = static_cast<int>(channels + g);
            combo->AddComboItem(QStringLiteral("Σ") + QChar(static_cast<char16_t>(u'A' + g)), value);
            if (first < 0)
                first = value;
        }
    }
    // The first choice becomes the trend's element.
    if (first >= 0) {
        // With the first card at index 1, 单元2 is selected and stored. With neither a card nor a
        // group, first stays -1 and the model keeps its element.
        m_model->SetTrendProperty(kTrendElement, trend, first);
        combo->SetSelectedValue(first);
    }
    combo->ShowComboButton();
}

// Lends the base list's fill a reader and a writer for the trend's screen, so the base needs to
// know no model.
void TrendModelList::FillScreenCombos(int screens)
{
    if (!m_model)
        return;
    FillScreenRows(
        screens,
        [this](int trend) { return static_cast<int>(m_model->GetTrendProperty(kTrendScreen, trend)); },
        [this](int trend, int screen) { m_model->SetTrendProperty(kTrendScreen, trend, screen); });
}

void TrendModelList::OnCheckChanged(const ItemChangeInfo& info)
{
    if (!m_model)
        return;
    // A group edit sets the row cells here and tells the model once, with a select-all or
    // select-none property in place of one edit per row. A value other than 1 clears the rows.
    if (info.kind == kGroupCheckKind) {
        for (Row& cells : m_rows)
            if (cells.shown)
                cells.shown->SetChecked(info.value == 1);
        m_model->SetTrendProperty(info.value == 1 ? kTrendSelectAll : kTrendSelectNone, 0, 1);
    } else if (info.kind == kShownChange) {
        m_model->SetTrendProperty(kTrendShown, info.row, info.value);
    }
    Populate();
}

void TrendModelList::OnColorChanged(const ItemChangeInfo& info)
{
    // The mask keeps the three colour bytes and drops whatever the top byte carries.
    if (m_model && info.kind == kColourChange)
        m_model->SetTrendProperty(kTrendColour, info.row, static_cast<uint32_t>(info.value) & 0xFFFFFF);
}

// Uses m_model unchecked, because OnComboChanged, which calls this, has already returned when
// there is none.
void CTrendCfgList::OnItemChanged(int trend, int item)
{
    FillOrderCombo(trend);
    m_model->SetTrendProperty(kTrendItem, trend, item);
}

void TrendModelList::OnComboChanged(const ItemChangeInfo& info)
{
    // The row is checked once here for all the cells, since OnItemChanged goes on to index m_rows
    // with it.
    if (!m_model || info.row < 0 || info.row >= kTrendCount)
        return;
    switch (info.kind) {
    case kItemChange:
        OnItemChanged(info.row, info.value);
        break;
    case kElementChange:
        m_model->SetTrendProperty(kTrendElement, info.row, info.value);
        break;
    case kOrderChange:
        m_model->SetTrendProperty(kTrendOrder, info.row, info.value);
        break;
    case kScreenChange:
        m_model->SetTrendProperty(kTrendScreen, info.row, info.value);
        break;
    default:
        // An unknown code has changed nothing, so Populate is skipped.
        return;
    }
    Populate();
}

} // namespace tabulon

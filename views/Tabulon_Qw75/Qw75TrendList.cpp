#include "views/Tabulon_Qw75/Qw75TrendList.h"

#include "compat/ui/COneRow.h"
#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/CRecordColorItem.h"
#include "compat/ui/CRecordItemCheck.h"
#include "compat/ui/CRecordPropertyGroup.h"
#include "views/Tabulon_Qw75/Qw75Trend.h"

#include <QHeaderView>

namespace tabulon75 {

using namespace compat::ui;

namespace {

constexpr int kTrends = 16;
constexpr int kOrderColumn = 5;
constexpr COLORREF kGridColour = 0xE9C1A2;  // RGB(162, 193, 233), as the numeric report view's lists
constexpr COLORREF kShadeColour = 0xFFEFE3; // RGB(227, 239, 255)

} // namespace

CQw75TrendCfgList::CQw75TrendCfgList(QWidget* parent) : ReportControl(parent)
{
    setObjectName(QStringLiteral("4034"));
    AddColumn(QStringLiteral("显示"), 60, Qt::AlignCenter);
    AddColumn(QStringLiteral("趋势项"), 70, Qt::AlignLeft | Qt::AlignVCenter);
    AddColumn(QStringLiteral("颜色"), 60, Qt::AlignCenter);
    AddColumn(QStringLiteral("测试项"), 60, Qt::AlignCenter);
    AddColumn(QStringLiteral("单元/组"), 60, Qt::AlignCenter);
    AddColumn(QStringLiteral("次数"), 60, Qt::AlignCenter);
    AddColumn(QStringLiteral("波形分配"), 60, Qt::AlignCenter);
    // Every header is centred, the captions' column too.
    headerItem()->setTextAlignment(1, Qt::AlignCenter);
    SetTreeColumn(1);
    setIndentation(8);
    SetGridColor(kGridColour);
    SetAllowEdit(true);
    setSelectionMode(QAbstractItemView::NoSelection);
}

void CQw75TrendCfgList::LoadTrendItems(int kind)
{
    m_kind = kind;
    RemoveAllRecords();
    m_rows = {};
    // Cycle and flicker items have no orders.
    setColumnHidden(kOrderColumn, kind == 3 || kind == 5);
    m_group = AddRecord(std::make_unique<CRecordPropertyGroup>(QString(), true, false, this));
    if (m_model) {
        const std::vector<std::wstring> names = Qw75TrendItemNames(kind);
        for (int i = 0; i < kTrends; ++i) {
            auto* row = m_group->AddChildRecord(std::make_unique<COneRow>(i));
            Row& cells = m_rows[static_cast<size_t>(i)];
            cells.shown = row->AddCheck(kTrendShownCell, this, true, m_group->GetCheck());
            row->AddText(QStringLiteral("趋势%1").arg(i + 1));
            cells.colour = row->AddColor(kTrendColourCell, this, 0x161616);
            cells.item = row->AddCombo(kTrendItemCell, this);
            cells.element = row->AddCombo(kTrendElementCell, this);
            cells.order = row->AddCombo(kTrendOrderCell, this);
            cells.screen = row->AddCombo(kTrendScreenCell, this);
            for (size_t r = 0; r < names.size(); ++r)
                cells.item->AddComboItem(QString::fromStdWString(names[r]), static_cast<int>(r));
            cells.item->ShowComboButton();
            cells.shown->SetChecked(m_model->GetTrendProperty(tabulon::kTrendShown, i) == 1);
            cells.colour->SetColor(
                static_cast<COLORREF>(m_model->GetTrendProperty(tabulon::kTrendColour, i)));
            cells.item->SetSelectedValue(static_cast<int>(m_model->GetTrendProperty(tabulon::kTrendItem, i)));
            m_model->FillTrendElementCombo(i, cells.element, cells.item);
            m_model->RefreshTrendListCell(i, kOrderColumn, cells.order);
        }
        FillScreenCombos(m_model->ScreenCount());
    }
    if (m_group->GetCheck())
        m_group->GetCheck()->UpdateFromChildren();
    for (int i = 0; i < kTrends; i += 2)
        if (ReportRecord* row = m_group->GetChildRecord(i))
            row->SetBackgroundColor(kShadeColour);
    expandAll();
    Populate();
}

void CQw75TrendCfgList::FillScreenCombos(int screens)
{
    if (!m_model || screens < 1)
        return;
    for (int i = 0; i < kTrends; ++i) {
        CPropertyItemCombo* combo = m_rows[static_cast<size_t>(i)].screen;
        if (!combo)
            continue;
        combo->ClearComboItems();
        for (int j = 0; j < screens; ++j)
            combo->AddComboItem(QStringLiteral("屏幕%1").arg(j + 1), j);
        combo->ShowComboButton();
        int s = static_cast<int>(m_model->GetTrendProperty(tabulon::kTrendScreen, i));
        // A trend on a screen that is gone moves to the screen of its place among the screens left.
        if (s < 0 || s >= screens) {
            s = i % screens;
            m_model->ApplyTrendListEdit(kTrendFromCombo, kTrendScreenCell, i, s);
        }
        combo->SetSelectedValue(s);
    }
    Populate();
}

void CQw75TrendCfgList::OnCheckChanged(const ItemChangeInfo& info)
{
    // The group check writes its state into the rows itself once this returns.
    if (m_model && (info.kind == kGroupCheckKind || info.kind == kTrendShownCell))
        m_model->ApplyTrendListEdit(kTrendFromCheck, info.kind, info.row, info.value);
}

void CQw75TrendCfgList::OnColorChanged(const ItemChangeInfo& info)
{
    if (m_model && info.kind == kTrendColourCell)
        m_model->ApplyTrendListEdit(kTrendFromColour, info.kind, info.row,
                                    static_cast<int>(static_cast<uint32_t>(info.value) & 0xFFFFFF));
}

void CQw75TrendCfgList::OnComboChanged(const ItemChangeInfo& info)
{
    if (!m_model || info.row < 0 || info.row >= kTrends)
        return;
    switch (info.kind) {
    case kTrendItemCell: {
        m_model->ApplyTrendListEdit(kTrendFromCombo, info.kind, info.row, info.value);
        // The item decides which elements and orders the trend offers.
        const Row& cells = m_rows[static_cast<size_t>(info.row)];
        m_model->FillTrendElementCombo(info.row, cells.element, cells.item);
        m_model->RefreshTrendListCell(info.row, kOrderColumn, cells.order);
        break;
    }
    case kTrendElementCell:
    case kTrendOrderCell:
    case kTrendScreenCell:
        m_model->ApplyTrendListEdit(kTrendFromCombo, info.kind, info.row, info.value);
        break;
    default:
        return;
    }
    Populate();
}

} // namespace tabulon75

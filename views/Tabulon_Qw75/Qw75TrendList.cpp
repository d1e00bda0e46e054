/*
 * Builds the rows of sixteen trends for one report kind and passes edits of their cells to the
 * trend model, which holds the values; the list itself adds only the model pointer and the kind.
 * LoadTrendItems needs the model set beforehand, otherwise the rows are built but their cells stay
 * unfilled. An edit arrives through one of the three change callbacks and goes on to
 * ApplyTrendListEdit; a combo edit then ends with Populate.
 */
#include "views/Tabulon_Qw75/Qw75TrendList.h"

#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/CRecordColorItem.h"
#include "compat/ui/CRecordItemCheck.h"
#include "views/Tabulon_Qw75/Qw75Trend.h"

namespace tabulon75 {

using namespace compat::ui;

namespace {

constexpr int kTrends = 16;
// This also goes to RefreshTrendListCell as the cell, and the model fills the order list only for
// kTrendOrderCell, so the two values must stay equal.
constexpr int kOrderColumn = 5;

} // namespace

CQw75TrendCfgList::CQw75TrendCfgList(QWidget* parent)
    : TrendRowsList(parent, QStringLiteral("4034"), QStringLiteral("次数"), Qt::AlignLeft | Qt::AlignVCenter)
{
}

void CQw75TrendCfgList::LoadTrendItems(int kind)
{
    m_kind = kind;
    // Cycle and flicker items have no orders.
    setColumnHidden(kOrderColumn, kind == 3 || kind == 5);
    std::vector<QString> names;
    for (const std::wstring& name : Qw75TrendItemNames(kind))
        names.push_back(QString::fromStdWString(name));
    BuildRows(m_model != nullptr, names, this, this, this);
    if (m_model) {
        for (int i = 0; i < kTrends; ++i) {
            Row& cells = m_rows[static_cast<size_t>(i)];
            cells.shown->SetChecked(m_model->GetTrendProperty(tabulon::kTrendShown, i) == 1);
            cells.colour->SetColor(
                static_cast<COLORREF>(m_model->GetTrendProperty(tabulon::kTrendColour, i)));
            // The item goes in first: FillTrendElementCombo takes the item from this combo, not
            // from the model, to decide which elements to offer.
            cells.item->SetSelectedValue(static_cast<int>(m_model->GetTrendProperty(tabulon::kTrendItem, i)));
            m_model->FillTrendElementCombo(i, cells.element, cells.item);
            m_model->RefreshTrendListCell(i, kOrderColumn, cells.order);
        }
        FillScreenCombos(m_model->ScreenCount());
    }
    FinishRows();
}

void CQw75TrendCfgList::FillScreenCombos(int screens)
{
    if (!m_model)
        return;
    FillScreenRows(
        screens,
        [this](int trend) {
            // The cast back to int turns 0xFFFFFFFF into -1, the value of a trend without a
            // screen.
            return static_cast<int>(m_model->GetTrendProperty(tabulon::kTrendScreen, trend));
        },
        [this](int trend, int screen) {
            m_model->ApplyTrendListEdit(kTrendFromCombo, kTrendScreenCell, trend, screen);
        });
}

void CQw75TrendCfgList::OnCheckChanged(const ItemChangeInfo& info)
{
    // The group check writes its state into the rows itself once this returns.
    if (m_model && (info.kind == kGroupCheckKind || info.kind == kTrendShownCell))
        m_model->ApplyTrendListEdit(kTrendFromCheck, info.kind, info.row, info.value);
}

void CQw75TrendCfgList::OnColorChanged(const ItemChangeInfo& info)
{
    // Only the low 24 bits are kept, so 0xFF0000FF is stored as 0x0000FF.
    if (m_model && info.kind == kTrendColourCell)
        m_model->ApplyTrendListEdit(kTrendFromColour, info.kind, info.row,
                                    static_cast<int>(static_cast<uint32_t>(info.value) & 0xFFFFFF));
}

void CQw75TrendCfgList::OnComboChanged(const ItemChangeInfo& info)
{
    // The row indexes m_rows below, so anything outside 0 to 15 is dropped first.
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

/*
 * Fills the trend list's rows from the trend model and keeps the element and order choices in step
 * with the chosen item. LoadTrends builds the rows and copies the model into them; OnItemChanged
 * refills the choices after a new item and writes element and item back. SetModel comes before
 * LoadTrends, or the rows are built without values. Mind the argument order: GetProperty takes the
 * trend first, SetProperty the property first.
 */
#include "views/PMTabulon/TrendCfgList.h"

#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/CRecordColorItem.h"
#include "compat/ui/CRecordItemCheck.h"
#include "views/PMTabulon/TrendModel.h"
#include "views/PMTabulon/core/PmCsvParser.h"

#include <algorithm>

namespace pmtabulon {

using namespace compat::ui;

CTrendCfgList::CTrendCfgList(QWidget* parent)
    : TrendModelList(parent, QStringLiteral("4040"), QStringLiteral("谐波次数"), Qt::AlignCenter)
{
}

void CTrendCfgList::SetModel(TrendModel* model)
{
    m_trend = model;
    SetTrendModel(model);
}

void CTrendCfgList::LoadTrends()
{
    std::vector<QString> names;
    for (const char* name : PmTrendListNames())
        names.push_back(QString::fromUtf8(name));
    BuildRows(m_trend != nullptr, names, this, this, this);
    if (m_trend) {
        for (int t = 0; t < trend::kTrendCount; ++t) {
            Row& cells = m_rows[static_cast<size_t>(t)];
            cells.shown->SetChecked(m_trend->GetProperty(t, kPmShown) == 1);
            cells.colour->SetColor(static_cast<COLORREF>(m_trend->GetProperty(t, kPmColour)));
            const int item = static_cast<int>(m_trend->GetProperty(t, kPmItem));
            cells.item->SetSelectedValue(item);
            // Loading a recording returns every trend to its first element.
            FillElementOptions(cells.element, !IsHarmonicTrendItem(item));
            m_trend->SetProperty(kPmElement, t, 0);
            RefreshOrder(t, item);
        }
        FillScreenCombos(m_trend->ScreenCount());
    }
    FinishRows();
}

void CTrendCfgList::FillElementOptions(CPropertyItemCombo* combo, bool groups)
{
    const CPMCsvFileParaser* source = m_trend ? m_trend->Source() : nullptr;
    if (!combo || !source)
        return;
    combo->ClearComboItems();
    const int elements = source->GetElementCount();
    // The values run on without a gap: with 4 elements and 2 groups the elements have 0 to 3, ΣA
    // has 4 and ΣB 5. OnItemChanged relies on the last entry having the highest value.
    for (int e = 0; e < elements; ++e)
        combo->AddComboItem(QStringLiteral("单元%1").arg(e + 1), e);
    if (groups)
        for (int g = 0; g < source->GetSigmaCount(); ++g)
            combo->AddComboItem(QStringLiteral("Σ") + QChar(static_cast<char16_t>(u'A' + g)), elements + g);
    combo->ShowComboButton();
    combo->SetSelectedValue(0);
}

void CTrendCfgList::RefreshOrder(int t, int item)
{
    CPropertyItemCombo* combo = m_rows[static_cast<size_t>(t)].order;
    combo->ClearComboItems();
    // Orders are stored from 0 and shown from 1. An item that is not harmonic gets an empty cell
    // that cannot be edited.
    const bool harmonic = IsHarmonicTrendItem(item);
    combo->SetEditable(harmonic);
    if (!harmonic)
        return;
    for (int o = 0; o < kPmTrendOrders; ++o)
        combo->AddComboItem(QString::number(o + 1), o);
    combo->ShowComboButton();
    combo->SetSelectedValue(static_cast<int>(m_trend->GetProperty(t, kPmOrder)));
}

void CTrendCfgList::OnItemChanged(int trend, int item)
{
    Row& cells = m_rows[static_cast<size_t>(trend)];
    // Read first, since FillElementOptions selects 0 again. With 4 elements and 2 groups, a kept 5
    // becomes 3 when a harmonic item takes the groups away.
    const int kept = cells.element->GetSelectedValue();
    FillElementOptions(cells.element, !IsHarmonicTrendItem(item));
    const auto& entries = cells.element->GetEntries();
    const int last = entries.empty() ? 0 : entries.back().value;
    const int choice = std::min(std::max(kept, 0), last);
    cells.element->SetSelectedValue(choice);
    // The element is set before the item, so the model does not hold the new item with an element
    // beyond its choices.
    m_trend->SetProperty(kPmElement, trend, choice);
    m_trend->SetProperty(kPmItem, trend, item);
    RefreshOrder(trend, item);
}

} // namespace pmtabulon

#include "views/PMTabulon/TrendCfgList.h"

#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/CRecordColorItem.h"
#include "compat/ui/CRecordItemCheck.h"
#include "views/PMTabulon/TrendModel.h"
#include "views/PMTabulon/core/PmCsvParser.h"

namespace pmtabulon {

using namespace compat::ui;

namespace {

constexpr int kTrends = 16;

// The type codes of the row's cells.
enum Change : int {
    kShownChange = 0,
    kColourChange = 1,
    kItemChange = 3,
    kElementChange = 4,
    kOrderChange = 5,
    kScreenChange = 6
};

} // namespace

CTrendCfgList::CTrendCfgList(QWidget* parent)
    : TrendRowsList(parent, QStringLiteral("4040"), QStringLiteral("谐波次数"), Qt::AlignCenter)
{
}

void CTrendCfgList::LoadTrends()
{
    std::vector<QString> names;
    for (const char* name : PmTrendListNames())
        names.push_back(QString::fromUtf8(name));
    BuildRows(m_model != nullptr, names, this, this, this);
    if (m_model) {
        for (int t = 0; t < kTrends; ++t) {
            Row& cells = m_rows[static_cast<size_t>(t)];
            cells.shown->SetChecked(m_model->GetProperty(t, kPmShown) == 1);
            cells.colour->SetColor(static_cast<COLORREF>(m_model->GetProperty(t, kPmColour)));
            const int item = static_cast<int>(m_model->GetProperty(t, kPmItem));
            cells.item->SetSelectedValue(item);
            // Loading a recording returns every trend to its first element.
            FillElementOptions(cells.element, !IsHarmonicTrendItem(item));
            m_model->SetProperty(kPmElement, t, 0);
            RefreshOrder(t, item);
        }
        UpdateScreenOptions(m_model->ScreenCount());
    }
    FinishRows();
}

void CTrendCfgList::FillElementOptions(CPropertyItemCombo* combo, bool groups)
{
    const CPMCsvFileParaser* source = m_model ? m_model->Source() : nullptr;
    if (!combo || !source)
        return;
    combo->ClearComboItems();
    const int elements = source->GetElementCount();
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
    const bool harmonic = IsHarmonicTrendItem(item);
    combo->SetEditable(harmonic);
    if (!harmonic)
        return;
    for (int o = 0; o < kPmTrendOrders; ++o)
        combo->AddComboItem(QString::number(o + 1), o);
    combo->ShowComboButton();
    combo->SetSelectedValue(static_cast<int>(m_model->GetProperty(t, kPmOrder)));
}

void CTrendCfgList::UpdateScreenOptions(int screens)
{
    if (!m_model || !m_group)
        return;
    FillScreenRows(
        screens, [this](int t) { return static_cast<int>(m_model->GetProperty(t, kPmScreen)); },
        [this](int t, int screen) { m_model->SetProperty(kPmScreen, t, screen); });
}

void CTrendCfgList::OnCheckChanged(const ItemChangeInfo& info)
{
    if (!m_model)
        return;
    if (info.kind == kGroupCheckKind) {
        for (Row& cells : m_rows)
            if (cells.shown)
                cells.shown->SetChecked(info.value == 1);
        m_model->SetProperty(info.value == 1 ? kPmShowAll : kPmHideAll, 0, 1);
    } else if (info.kind == kShownChange) {
        m_model->SetProperty(kPmShown, info.row, info.value);
    }
    Populate();
}

void CTrendCfgList::OnColorChanged(const ItemChangeInfo& info)
{
    if (m_model && info.kind == kColourChange)
        m_model->SetProperty(kPmColour, info.row, static_cast<uint32_t>(info.value) & 0xFFFFFF);
}

void CTrendCfgList::OnComboChanged(const ItemChangeInfo& info)
{
    if (!m_model || info.row < 0 || info.row >= kTrends)
        return;
    Row& cells = m_rows[static_cast<size_t>(info.row)];
    switch (info.kind) {
    case kItemChange: {
        // The element keeps its choice as far as the item's choices reach (a harmonic item has no Σ).
        const int kept = cells.element->GetSelectedValue();
        FillElementOptions(cells.element, !IsHarmonicTrendItem(info.value));
        const auto& entries = cells.element->GetEntries();
        const int last = entries.empty() ? 0 : entries.back().value;
        const int choice = std::min(std::max(kept, 0), last);
        cells.element->SetSelectedValue(choice);
        m_model->SetProperty(kPmElement, info.row, choice);
        m_model->SetProperty(kPmItem, info.row, info.value);
        RefreshOrder(info.row, info.value);
        break;
    }
    case kElementChange:
        m_model->SetProperty(kPmElement, info.row, info.value);
        break;
    case kOrderChange:
        m_model->SetProperty(kPmOrder, info.row, info.value);
        break;
    case kScreenChange:
        m_model->SetProperty(kPmScreen, info.row, info.value);
        break;
    default:
        return;
    }
    Populate();
}

} // namespace pmtabulon

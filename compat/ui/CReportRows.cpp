/*
 * Builds rows whose column numbers follow from the order of the AddItem calls; each record owns
 * its cells and keeps plain pointers to those it hands out. A colour cell paints a swatch and
 * passes its click to a callback, and the drop-down takes a value only after checking it against
 * its number of distinct values.
 */
#include "compat/ui/CReportRows.h"

#include <QPainter>

#include <set>

namespace compat::ui {

CColorRecordItem::CColorRecordItem(COLORREF colour, bool visible)
    : m_colour(colour & 0xFFFFFF), m_visible(visible)
{
    SetEditable(false);
}

void CColorRecordItem::SetColor(COLORREF colour)
{
    // The top byte is cleared, so GetColor returns just the three colour bytes.
    m_colour = colour & 0xFFFFFF;
    Redraw();
}

void CColorRecordItem::Draw(ReportDrawArgs& args) const
{
    DrawBackground(args);
    if (!m_visible)
        return;
    const QRect& cell = args.option.rect;
    // A fifth of the cell stays free on each side: a 50 x 20 cell gives dx 10 and dy 4, so the
    // swatch is 30 x 12.
    const int dx = cell.width() / 5, dy = cell.height() / 5;
    args.painter->fillRect(
        QRect(cell.left() + dx, cell.top() + dy, cell.width() - 2 * dx, cell.height() - 2 * dy),
        ToQColor(m_colour));
}

void CColorRecordItem::OnClick(const ReportClickArgs&)
{
    if (m_callback)
        m_callback(*this);
}

void CReportItemCombox::SetCurSel(int value)
{
    // The cast turns a negative value into a very large one, so a single comparison rejects -1 as
    // well as values at or above the count.
    if (static_cast<unsigned>(value) < static_cast<unsigned>(GetItemCount()))
        SetSelectedValue(value);
}

int CReportItemCombox::GetItemCount() const
{
    // Entries that share a value count once: 0, 1, 1 gives 2.
    std::set<int> values;
    for (const Entry& entry : GetEntries())
        values.insert(entry.value);
    return static_cast<int>(values.size());
}

CChannelRecord::CChannelRecord(const QString& caption, COLORREF colour, int indent, int channel, int kind,
                               bool checked, bool colourVisible)
    : m_channel(channel), m_kind(kind)
{
    m_check = AddItem(std::make_unique<CWaveCheckRecordItem>(QString(), indent, checked));
    AddItem(std::make_unique<ReportRecordItem>(caption))->SetEditable(false);
    m_colour = AddItem(std::make_unique<CColorRecordItem>(colour, colourVisible));
}

namespace {

const char* const kHarmonicItems[] = {"U()",  "I()",  "P()",    "S()",    "Q()",   "λ()",
                                      "φ()",  "φU()", "φI()",   "Z()",    "Rs()",  "Xs()",
                                      "Rp()", "Xp()", "Uhdf()", "Ihdf()", "Phdf()"};
const char* const kIecItems[] = {"HrmU", "HrmI", "Up100", "Ip100", "IhrmU", "IhrmI", "IUp100", "IIp100"};

} // namespace

CHarmCfgRecord::CHarmCfgRecord(int family)
{
    m_check = AddItem(std::make_unique<CReportItemCheck>());
    m_item = AddItem(std::make_unique<CReportItemCombox>());
    const auto fill = [this](const auto& texts) {
        int value = 0;
        for (const char* text : texts)
            m_item->AddComboItem(QString::fromUtf8(text), value++);
    };
    // A family other than 1 or 2 leaves the item list empty.
    if (family == 1)
        fill(kHarmonicItems);
    else if (family == 2)
        fill(kIecItems);
    m_item->ShowComboButton();
    m_unit = AddItem(std::make_unique<CReportItemCombox>());
    for (auto& order : m_orders)
        order = AddItem(std::make_unique<CReportItemCombox>());
}

void CHarmCfgRecord::BindOrderCombos(ItemChangeInfo& start, IComboChangedNotify* listener)
{
    for (CReportItemCombox* order : m_orders) {
        // With start.kind 10 the combos get 10 to 15 and the caller is left with 16, ready for the
        // next row's call.
        order->SetTarget(start.kind++, start.row, listener);
        order->SetSelectedValue(start.value);
    }
}

} // namespace compat::ui

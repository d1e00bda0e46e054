/*
 * Paints a list of orders and their values that scrolls under a fixed title. SetValues replaces
 * the rows, OnKey moves m_scroll, and paintEvent draws from that row downwards, so both writers
 * keep the index inside the list.
 */
#include "terminal/Binstack/HarmNumChart.h"

#include "terminal/ValueText.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kRowHeight = 24;

} // namespace

CHarmNumChart::CHarmNumChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CHarmNumChart::SetValues(const std::vector<histogram::ListEntry>& entries, const std::string& unit)
{
    m_entries = entries;
    m_unit = unit;
    // The reader's place survives an update but stays inside the new list: row 7 becomes 2 when
    // three entries arrive and 0 when none do.
    m_scroll = std::min(m_scroll, std::max(0, static_cast<int>(m_entries.size()) - 1));
}

// Returns 1 for its keys even when the list already stands at an end. Scrolling down stops with
// the last entry in the top row.
int CHarmNumChart::OnKey(int key)
{
    switch (key) {
    case 7:
    case 10:
    case 272:
    case 275:
        m_scroll = std::max(0, m_scroll - 1);
        update();
        return 1;
    case 8:
    case 9:
    case 273:
    case 274:
        m_scroll = std::min(m_scroll + 1, std::max(0, static_cast<int>(m_entries.size()) - 1));
        update();
        return 1;
    default:
        return 0;
    }
}

void CHarmNumChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // WA_OpaquePaintEvent stops Qt from erasing the background, so the whole widget has to be
    // filled before anything else is drawn.
    p.fillRect(rect(), Qt::black);
    if (m_border) {
        p.setPen(QColor(100, 100, 100));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QFont font = p.font();
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 4, width() - 16, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(m_title));
    p.setPen(QColor(100, 100, 100));
    p.drawLine(6, kRowHeight + 6, width() - 6, kRowHeight + 6);
    int y = kRowHeight + 10;
    // Rows start at y 34 and step by 24, and the last may be cut by the lower edge: a height of
    // 100 shows three, at 34, 58 and 82.
    for (std::size_t k = static_cast<std::size_t>(m_scroll); k < m_entries.size() && y < height(); ++k) {
        const histogram::ListEntry& e = m_entries[k];
        p.setPen(QColor(200, 200, 200));
        p.drawText(QRect(8, y, 60, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, QString::number(e.order));
        const std::string value =
            terminal::FormatPrefixedValue(e.value, true, terminal::ValueStyle::ReadOut) + m_unit;
        p.setPen(Qt::white);
        p.drawText(QRect(60, y, width() - 68, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(value));
        y += kRowHeight;
    }
}

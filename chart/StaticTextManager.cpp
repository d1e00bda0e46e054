/*
 * Places up to ten lines of text in each cell of a three by three grid over a rectangle and paints
 * them. Positions 0 to 8 run left to right, then down; the setters take 9 to mean every item. Draw
 * asks LineRects for one rectangle per line, and LineRects starts from CellRect and measures with
 * the same font that Draw paints with. Nothing is cached, so a setter's change shows at the next
 * Draw.
 */
#include "chart/StaticTextManager.h"

#include "chart/Painting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cwchar>

namespace chart {

namespace {

QFont textFont(const StaticTextItem& item)
{
    // fontPx raises a size below 1 to 1 pixel.
    return detail::fontPx(QStringLiteral("宋体"), item.fontSize);
}

QString lineText(const StaticTextLines& text, int k)
{
    return QString::fromWCharArray(text.lines[k], int(wcsnlen(text.lines[k], 100)));
}

} // namespace

CStaticTextManager::CStaticTextManager()
{
    for (int p = 0; p < 9; ++p)
        m_items[p] = StaticTextItem{};
}

StaticTextItem& CStaticTextManager::item(int position)
{
    // A single item has to be returned, so 9 stands for item 0 here rather than for all.
    return m_items[position == 9 ? 0 : position];
}

template <class F> void CStaticTextManager::apply(int position, F f)
{
    if (position == 9) {
        for (auto& [key, value] : m_items)
            f(value);
    } else {
        f(m_items[position]);
    }
}

void CStaticTextManager::SetText(StaticTextLines text, int position)
{
    // The by-value copy is bounded before it is stored, so that LineRects and Draw can index lines
    // by lineCount without checking it again.
    text.lineCount = std::clamp(text.lineCount, 0, 10);
    for (auto& line : text.lines)
        line[99] = 0;
    apply(position, [&](StaticTextItem& i) { i.text = text; });
}

void CStaticTextManager::SetVisible(int position, int visible)
{
    apply(position, [&](StaticTextItem& i) { i.visible = visible; });
}

void CStaticTextManager::SetAlignment(int position, int alignment)
{
    apply(position, [&](StaticTextItem& i) { i.alignment = alignment; });
}

void CStaticTextManager::SetColor(int position, COLORREF colour)
{
    apply(position, [&](StaticTextItem& i) { i.colour = colour; });
}

void CStaticTextManager::SetFontSize(int position, int pixels)
{
    apply(position, [&](StaticTextItem& i) { i.fontSize = pixels; });
}

RECT CStaticTextManager::CellRect(int position, const RECT& r)
{
    // In a rectangle 340 wide and 310 high at the origin, position 5 is column 2, row 1. Columns
    // step by 110 and rows by 100, so the cell runs from (230, 110) to (330, 200), with 10 pixels
    // between cells and at the edges. Below 40 pixels the size stays at zero instead of turning
    // negative.
    const int column = position % 3, row = position / 3;
    const double w = r.width(), h = r.height();
    RECT cell;
    cell.left = int(r.left + 10 + (w - 10) / 3 * column);
    cell.top = int(r.top + 10 + (h - 10) / 3 * row);
    cell.right = int(cell.left + std::max(0.0, (w - 40) / 3));
    cell.bottom = int(cell.top + std::max(0.0, (h - 40) / 3));
    return cell;
}

std::vector<QRect> CStaticTextManager::LineRects(int position, const RECT& r)
{
    std::vector<QRect> rects;
    if (position < 0 || position > 8)
        return rects;
    const StaticTextItem& it = m_items[position];
    if (!it.visible || it.text.lineCount <= 0)
        return rects;
    const QFontMetricsF fm(textFont(it));
    double W = 0, H = 0;
    // Empty lines keep their place, so rectangle k belongs to line k, which Draw relies on.
    for (int k = 0; k < it.text.lineCount; ++k) {
        const QString line = lineText(it.text, k);
        W = std::max(W, fm.horizontalAdvance(line));
        H = std::max(H, fm.height());
    }
    const int column = position % 3, row = position / 3;
    const RECT cell = CellRect(position, r);
    double left = cell.left, right = cell.right;
    const double cw = cell.right - cell.left;
    // Text wider than its cell grows away from the nearer side edge, or both ways in the middle
    // column: 160 in a cell of 100 adds 30 on each side there.
    if (W > cw) {
        if (column == 0)
            right = left + W;
        else if (column == 1)
            left -= (W - cw) / 2, right += (W - cw) / 2;
        else
            left = right - W;
    }
    const int count = it.text.lineCount;
    // The top row grows down from its cell, the middle row spreads about the centre and the bottom
    // row ends at the cell's lower edge. Height is not limited to the cell.
    double start = cell.top;
    if (row == 1)
        start = (cell.top + cell.bottom) / 2.0 - count * H / 2;
    else if (row == 2)
        start = cell.bottom - count * H;
    for (int k = 0; k < count; ++k)
        rects.emplace_back(int(left), int(start + k * H), int(right - left), int(H));
    return rects;
}

void CStaticTextManager::Draw(const RECT& rect, QPainter* dc)
{
    if (!dc)
        return;
    for (int p = 0; p < 9; ++p) {
        const std::vector<QRect> rects = LineRects(p, rect);
        if (rects.empty())
            continue;
        const StaticTextItem& it = m_items[p];
        // Alignment 3 follows the column: left, centre, right for 0, 1, 2. Values other than 1 and
        // 2 then fall to left.
        const int alignment = it.alignment == 3 ? p % 3 : it.alignment;
        const Qt::Alignment flags = (alignment == 1   ? Qt::AlignHCenter
                                     : alignment == 2 ? Qt::AlignRight
                                                      : Qt::AlignLeft) |
                                    Qt::AlignVCenter;
        dc->save();
        dc->setFont(textFont(it));
        dc->setPen(detail::toQColor(it.colour));
        for (int k = 0; k < int(rects.size()); ++k)
            dc->drawText(rects[std::size_t(k)], flags | Qt::TextSingleLine, lineText(it.text, k));
        dc->restore();
    }
}

} // namespace chart

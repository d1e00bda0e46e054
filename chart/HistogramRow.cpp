/*
 * Lays out, paints and edits the bars of a row. Draw and DrawAxis map values to pixels through the
 * range m_min to m_max, which panning, zooming and UpdateScale change. Methods that alter the
 * picture store the change and mostly call Redraw, which paints nothing itself but messages the
 * chart window; some setters skip it, and their change shows at the next paint. While the row is
 * frozen, Draw stops at the last bar present when SetFrozen was called, and bars cannot be
 * removed.
 */
#include "chart/HistogramRow.h"

#include "chart/Painting.h"
#include "chart/RangeTracker.h"
#include "chart/RowSupport.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>

namespace chart {

using detail::toQColor;

CHistogramRow::CHistogramRow(const wchar_t* name, QWidget* chartWindow, const wchar_t* unit,
                             int cursorsEnabled)
    : m_chartWindow(chartWindow), m_cursorsEnabled(cursorsEnabled)
{
    detail::copyText(m_name, 260, name);
    detail::copyText(m_unit, 100, unit);
}

void CHistogramRow::GetXRange(double* min, double* max)
{
    if (min)
        *min = m_min;
    if (max)
        *max = m_max;
}

void CHistogramRow::OnLButtonDown(const MouseInfo* info)
{
    if (!info)
        return;
    // Pan works from m_minAtPress, so a press has to come before the first Pan of a drag.
    m_pressPoint = info->point;
    m_minAtPress = m_min;
    if (m_sink)
        m_sink->OnLeftDown(&info->point);
}

void CHistogramRow::OnLButtonUp(const MouseInfo* info)
{
    if (!info)
        return;
    // Only a release on the very pixel of the press counts as a click and moves cursor A; after a
    // drag the cursor stays put.
    if (info->point == m_pressPoint)
        m_cursorA = RowCursor{info->x, 1};
    if (m_sink)
        m_sink->OnLeftUp(&info->point);
}

void CHistogramRow::OnRButtonDown(const MouseInfo* info)
{
    if (!info)
        return;
    m_cursorB = RowCursor{info->x, 1};
    if (m_sink)
        m_sink->OnRightDown(&info->point);
}

void CHistogramRow::OnRButtonUp(const MouseInfo* info)
{
    if (info && m_sink)
        m_sink->OnRightUp(&info->point);
}

void CHistogramRow::Redraw()
{
    detail::sendToChart(m_chartWindow, WM_CHART_ROW_CHANGED, this);
}

void CHistogramRow::SetMode(int mode)
{
    m_mode = mode;
    Redraw();
}

int CHistogramRow::SetEventSink(IChartEventSink* sink)
{
    // One sink at a time: a second one is refused with 0 until ClearEventSink has been called.
    if (m_sink)
        return 0;
    m_sink = sink;
    return 1;
}

void CHistogramRow::Pan(double position, double positionAtPress)
{
    const double span = m_max - m_min;
    // Starts from the minimum at the press, so repeated calls during a drag do not add up. With
    // -100 to 100 at the press and a move from 0.5 to 0.6, the new range is -120 to 80. No redraw
    // is requested here.
    m_min = m_minAtPress - span * (position - positionAtPress);
    m_max = m_min + span;
}

void CHistogramRow::Zoom(double centre, double factor)
{
    if (detail::zoomRange(m_min, m_max, centre, factor))
        Redraw();
}

void CHistogramRow::UpdateScale()
{
    if (m_bars.empty())
        return;
    // The extremes start reversed so that the first bar replaces both. Bars of -5 to 12 and 10 to
    // 30 give lo -5 and hi 30; a bar still without values counts as 0 to 0.
    double hi = -DBL_MAX, lo = DBL_MAX;
    for (const HistogramBar& bar : m_bars) {
        hi = std::max(hi, bar.top);
        lo = std::min(lo, bar.bottom);
    }
    RangeTracker tracker(8, [this](double a, double b) { SetXRange(a, b); });
    tracker.Check(m_min, m_max, lo, hi);
    Redraw();
}

void CHistogramRow::SetFrozen(int frozen)
{
    m_frozen = frozen;
    // With three bars the mark is 2. A bar added later gets index 3: Draw leaves it out until the
    // row is unfrozen, yet SetBarValues accepts it. The mark is read only while m_frozen is set.
    m_lastFrozenBar = int(m_bars.size()) - 1;
}

int CHistogramRow::GetAxisWidth(int rowHeight)
{
    return detail::axisWidthFor(m_min, m_max, rowHeight);
}

void CHistogramRow::drawGrid(QPainter& p, const RECT& r, const std::vector<double>& ticks, int height) const
{
    if (m_mode == 0) {
        p.setPen(detail::cosmeticPen(m_gridColour, 1, Qt::DotLine));
        for (double v : ticks) {
            const int y = int(r.bottom - (v - m_min) * height / (m_max - m_min));
            if (y >= r.top && y <= r.bottom)
                p.drawLine(r.left, y, r.right, y);
        }
    } else if (m_mode == 1) {
        detail::drawCentreCross(p, r, m_gridColour);
    }
}

void CHistogramRow::DrawAxis(QPainter* dc, const RECT* band, const RECT* rowRect, int bandShown)
{
    if (!dc || !band || !rowRect || !(m_max > m_min))
        return;
    QPainter& p = *dc;
    p.save();
    // Without a band only the grid is drawn, with ticks spaced by the row's height. This exit
    // needs its own restore to balance the save.
    if (!bandShown) {
        const int h = rowRect->height();
        drawGrid(p, *rowRect, detail::tickValues(m_min, m_max, detail::tickStep(m_max - m_min, h)), h);
        p.restore();
        return;
    }
    const int h = band->height();
    const double step = detail::tickStep(m_max - m_min, h);
    const std::vector<double> ticks = detail::tickValues(m_min, m_max, step);
    const QPen axisPen = detail::cosmeticPen(m_axisColour, 1);
    p.setPen(axisPen);
    p.setFont(detail::axisFont());
    p.drawLine(band->right, band->top, band->right, band->bottom);
    detail::drawRotatedTitle(p, *band, detail::fromWide(m_name));
    // Also places the grid lines drawn in the row, so band and rowRect need the same top and
    // bottom for the lines to agree with the bars.
    auto yOf = [&](double v) { return int(band->bottom - (v - m_min) * h / (m_max - m_min)); };
    const QFontMetrics fm(p.font());
    for (double v : ticks) {
        const int y = yOf(v);
        if (y >= band->top && y <= band->bottom) {
            p.setPen(axisPen);
            p.drawLine(band->right, y, band->right - 8, y);
            const QString text = detail::formatG("%g", v) + detail::fromWide(m_unit);
            p.drawText(QRect(band->left, y - fm.height() / 2, band->width() - 10, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, text);
            if (m_mode == 0) {
                p.setPen(detail::cosmeticPen(m_gridColour, 1, Qt::DotLine));
                p.drawLine(rowRect->left, y, rowRect->right, y);
            }
        }
        p.setPen(axisPen);
        // Pixels to the next main tick, split in five. It is negative as y grows downwards: a tick
        // 50 pixels higher gives -10 and minor marks at y - 10 to y - 40. A main tick outside the
        // band may still have minor marks inside it.
        const double d = (yOf(v + step) - y) / 5.0;
        for (int k = 1; k <= 4; ++k) {
            const int ym = int(y + k * d);
            if (ym >= band->top && ym <= band->bottom)
                p.drawLine(band->right, ym, band->right - 4, ym);
        }
    }
    if (m_mode == 1)
        detail::drawCentreCross(p, *rowRect, m_gridColour);
    p.restore();
}

void CHistogramRow::Draw(QPainter* dc, const RECT* rowRect, double xMin, double xMax)
{
    if (!dc || !rowRect || !(xMax > xMin) || !(m_max > m_min))
        return;
    QPainter& p = *dc;
    const RECT& r = *rowRect;
    const int h = r.height();
    // Pixels of values far outside the ranges (a deep zoom) are held 1e8 pixels off the row: far enough
    // to look the same through the clip, near enough that a bar's height and its label's offsets stay
    // representable.
    auto held = [](double v) { return std::isnan(v) ? -1e8 : std::clamp(v, -1e8, 1e8); };
    auto pixelY = [&](double v) { return int(held(r.bottom - (v - m_min) * h / (m_max - m_min))); };
    // The x range sets where x = 0 falls, not how wide a bar is: 0 to 100 puts it on the left
    // edge, -50 to 50 in the middle. Zooming x therefore moves the bars without stretching them,
    // unless room runs short.
    const int x0 = int(held(r.left + (0 - xMin) * r.width() / (xMax - xMin)));
    p.save();
    const int y0 = pixelY(0);
    if (y0 >= r.top && y0 < r.bottom) {
        p.setPen(detail::cosmeticPen(m_gridColour, 1));
        p.drawLine(r.left, y0, r.right, y0);
    }
    const int last = m_frozen ? m_lastFrozenBar : int(m_bars.size()) - 1;
    // Bars keep their pixel widths while they fit between the zero of the x axis and the row's right
    // edge. A row too narrow for them narrows every bar and gap alike instead, so that no bar is lost
    // past the edge (fifty orders in a pane that holds twenty-seven at full width).
    long long total = 0;
    // The gap after the last bar is not counted: three bars of 20 with gaps of 5 need 70 pixels.
    // The sum is 64-bit because int widths could overflow an int total.
    for (int i = 0; i <= last && i < int(m_bars.size()); ++i)
        total += (long long)m_bars[std::size_t(i)].width + (i < last ? m_bars[std::size_t(i)].gap : 0);
    const long long room = (long long)r.right - x0;
    // A total of 2000 in a room of 1000 gives 0.5; the font would then be 7 pixels but is held at
    // 8. With no room, x = 0 lies at or past the right edge, and the factor stays 1.
    const double fit = total > room && room > 0 ? double(room) / double(total) : 1.0;
    const QFont font = detail::fontPx(QStringLiteral("Arial"), fit < 1 ? std::max(8, int(14 * fit)) : 14);
    p.setFont(font);
    const QFontMetrics fm(font);
    long long labelEnd = LLONG_MIN; // a narrowed row leaves out a label that would run into the one before
    double offset = 0;
    for (int i = 0; i <= last && i < int(m_bars.size()); ++i) {
        const HistogramBar& bar = m_bars[std::size_t(i)];
        // Both edges come from the unscaled offset, so rounding does not build up and neighbours
        // without a gap still touch: widths of 5 at 0.5 give 0-2, 2-5 and 5-7.
        const long long x = x0 + (long long)std::floor(offset * fit);
        // A bar with a positive width keeps at least one pixel, however much the row is narrowed.
        const long long t =
            std::max(x + (bar.width > 0 ? 1 : 0), x0 + (long long)std::floor((offset + bar.width) * fit));
        if (r.left < t && x < r.right) {
            const int topPx = pixelY(bar.top), bottomPx = pixelY(bar.bottom);
            if (r.top < bottomPx && topPx < r.bottom) {
                const QColor colour = toQColor(bar.colour);
                p.fillRect(QRect(int(x), topPx, int(t - x), bottomPx - topPx), colour);
                const QString label = detail::fromWide(bar.label);
                const QRect wide(int(x) - 2, topPx - 1, int(t - x) + 4, bottomPx - topPx + 2);
                const QSize size(fm.horizontalAdvance(label), fm.height());
                QRect box(wide.center().x() - size.width() / 2, 0, size.width(), size.height());
                if (bar.labelPosition == 0)
                    box.moveBottom(wide.top() - 1);
                else if (bar.labelPosition == 2)
                    box.moveTop(wide.bottom() + 1);
                else
                    box.moveTop(wide.center().y() - size.height() / 2);
                // Labels may overlap at full width. Once narrowed, only a drawn, non-empty label
                // moves labelEnd, so one that was left out does not block the next.
                if (fit == 1.0 || box.left() > labelEnd) {
                    p.setPen(colour);
                    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, label);
                    if (!label.isEmpty())
                        labelEnd = box.right();
                }
            }
        }
        offset += double(bar.width) + double(bar.gap);
    }
    p.restore();
}

void CHistogramRow::SetCursors(double a, double b)
{
    m_cursorA = RowCursor{a, 1};
    m_cursorB = RowCursor{b, 1};
    Redraw();
}

void CHistogramRow::EnableCursors(int enable)
{
    m_cursorsEnabled = enable;
    Redraw();
}

int CHistogramRow::SetRangeText(const wchar_t* text, unsigned length)
{
    if (!text || length >= 100)
        return 0;
    detail::copyText(m_rangeText, 99, text);
    return 1;
}

void CHistogramRow::RemoveAllChannels()
{
    if (m_frozen)
        return;
    m_bars.clear();
    Redraw();
}

void CHistogramRow::ClearAllData()
{
    if (m_frozen)
        return;
    // Keeps the bars with their widths, colours and labels and zeroes the values;
    // RemoveAllChannels drops the bars themselves.
    for (HistogramBar& bar : m_bars)
        bar.top = bar.bottom = 0;
    Redraw();
}

int CHistogramRow::SetChannelColor(int index, COLORREF colour)
{
    if (!valid(index))
        return 0;
    m_bars[std::size_t(index)].colour = colour;
    return 1;
}

COLORREF CHistogramRow::GetChannelColor(int index)
{
    return valid(index) ? m_bars[std::size_t(index)].colour : 0xFFFFFF;
}

void CHistogramRow::SetUnit(const wchar_t* unit)
{
    detail::copyText(m_unit, 100, unit);
}

wchar_t* CHistogramRow::GetUnit(wchar_t* buffer, unsigned length)
{
    return detail::copyIfFits(buffer, length, m_unit);
}

void CHistogramRow::HideCursors()
{
    m_cursorA = RowCursor{};
    m_cursorB = RowCursor{};
    Redraw();
}

wchar_t* CHistogramRow::GetChannelName(int index, wchar_t* buffer, unsigned size)
{
    if (!valid(index) || !buffer || size == 0)
        return nullptr;
    detail::copyText(buffer, size, m_bars[std::size_t(index)].label);
    return buffer;
}

int CHistogramRow::SetChannelName(int index, const wchar_t* name)
{
    if (!valid(index))
        return 0;
    detail::copyText(m_bars[std::size_t(index)].label, 50, name);
    Redraw();
    return 1;
}

void CHistogramRow::SetAllChannelsRange(double min, double max)
{
    // The order is not checked; Draw and DrawAxis paint nothing until max is above min.
    m_min = min;
    m_max = max;
    Redraw();
}

void CHistogramRow::ShowLegend(int show)
{
    m_legend = show;
    Redraw();
}

void CHistogramRow::SetTitle(const wchar_t* title)
{
    detail::copyText(m_name, 260, title);
}

void CHistogramRow::SetVisible(int visible)
{
    // Reduced to 0 or 1 before it is stored in an unsigned char, where 256 would become 0.
    m_visible = visible ? 1 : 0;
    detail::sendToChart(m_chartWindow, WM_CHART_RELAYOUT, this);
}

int CHistogramRow::AddBar(int width, int gap, COLORREF colour, const wchar_t* label, int labelPosition)
{
    HistogramBar bar;
    bar.width = width;
    bar.gap = gap;
    bar.colour = colour;
    bar.labelPosition = labelPosition;
    detail::copyText(bar.label, 50, label);
    try {
        // The bar starts with both values 0 and no redraw is sent; SetBarValues gives it a height.
        m_bars.push_back(bar);
    } catch (...) {
        return -1; // out of memory: no bar
    }
    return int(m_bars.size()) - 1;
}

int CHistogramRow::RemoveBar(unsigned index)
{
    if (m_frozen || !valid(index))
        return 0;
    // Later bars move down by one: after removing index 1 of four, the old 2 and 3 are 1 and 2, so
    // indices a caller has kept must be adjusted.
    m_bars.erase(m_bars.begin() + index);
    Redraw();
    return 1;
}

int CHistogramRow::SetBarValues(unsigned index, double a, double b, int repaint)
{
    if (!valid(index) || (m_frozen && int(index) <= m_lastFrozenBar))
        return 0;
    HistogramBar& bar = m_bars[index];
    // Sorting here keeps top at or above bottom, which Draw and UpdateScale rely on. Passing 0 for
    // repaint lets a caller set many bars and redraw once.
    bar.top = std::max(a, b);
    bar.bottom = std::min(a, b);
    if (repaint)
        Redraw();
    return 1;
}

int CHistogramRow::GetBarValues(unsigned index, double* top, double* bottom)
{
    if (!valid(index))
        return 0;
    if (top)
        *top = m_bars[index].top;
    if (bottom)
        *bottom = m_bars[index].bottom;
    return 1;
}

int CHistogramRow::SetBarLabelPosition(unsigned index, int position)
{
    if (!valid(index))
        return 0;
    m_bars[index].labelPosition = position;
    Redraw();
    return 1;
}

} // namespace chart

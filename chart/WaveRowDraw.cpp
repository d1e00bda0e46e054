// What a wave row paints: its value axis or grid, and in its plot the channels, cursors, range marker,
// legend, hot point, static texts and labels.
#include "chart/WaveRow.h"

#include "chart/Painting.h"
#include "chart/RowSupport.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace chart {

namespace {

// Pixel coordinates are computed in double and brought into a range the painter handles before they
// become integers; segment ends are clipped to the plot enlarged by 10 pixels anyway. An infinite value
// lies at the far end of that range; a value that is not a number has no pixel, and its sample is not
// drawn (a trace breaks around it).
double heldPixel(double v)
{
    return std::clamp(v, -1e8, 1e8);
}

int toPixel(double v)
{
    // The conversion truncates toward zero, so 12.9 gives 12 and -0.5 gives 0. Holding the value
    // to 1e8 first keeps it within the range of int; a value that is not a number passes through
    // the hold unchanged, which is why the channel drawers test for it beforehand.
    return int(heldPixel(v));
}

// Moves the ends of a segment that lie outside r onto r's border (Liang-Barsky); false when the segment
// misses r.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top, double right,
                 double bottom)
{
    // t0 and t1 bound the part of the segment still inside, as fractions of its length; each of
    // the four borders can only narrow that part.
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    // p tells how fast the segment moves outward across each border and q how far inside that
    // border it starts, so it crosses at q / p. From x 0 to 100 with left at 20, p is -100 and q
    // is -20, so t is 0.2 and the start moves to x 20.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to a border never crosses it: it is either wholly outside or not
        // limited by this border. This also keeps zero out of the division below.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters through this border and so limits the start; a
        // positive one means it leaves and limits the end.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // Both new ends are measured from the old start, which has to be kept before x1 and y1 are
    // overwritten.
    const double ox = x1, oy = y1;
    x1 = ox + t0 * dx, y1 = oy + t0 * dy;
    x2 = ox + t1 * dx, y2 = oy + t1 * dy;
    return true;
}

// The walk both channel drawers share: from the first visible sample in steps of the stride, up to the
// freeze when the row is frozen, ending with the first sample right of the plot so that the trace
// reaches the edge. f receives each sample with its pixel position.
template <class F>
void walkSamples(const WaveChannel& ch, int first, bool frozen, const RECT& plot, double xMin, double xMax,
                 F f)
{
    const int n = ch.data ? ch.data->GetCount() : 0;
    // Both scales divide by a span, so xMax must exceed xMin and hi must exceed lo; the two
    // channel drawers return early when they do not.
    const double xScale = (plot.right - plot.left) / (xMax - xMin);
    const double yScale = (plot.bottom - plot.top) / (ch.hi - ch.lo);
    // A stride of zero or less would keep the walk from ever advancing.
    const int stride = std::max(1, ch.stride);
    // The index is wider than int so that adding a large stride near the end of the data cannot
    // overflow.
    for (long long i = first; i < n; i += stride) {
        const WaveSample s = ch.data->GetAt(unsigned(i));
        if (frozen && s.x > ch.freezeX)
            break;
        // With a plot from 100 to 300 and x running from 0 to 10, the scale is 20 and x 2.5 lands
        // on pixel 150. The y pixel is subtracted from the bottom because pixel rows grow
        // downward.
        const double pxf = plot.left + (s.x - xMin) * xScale;
        f(s, pxf, plot.bottom - (s.y - ch.lo) * yScale);
        // Testing after the call is what hands f the first sample beyond the edge. A position that
        // is not a number compares false here, so the walk goes on past it.
        if (pxf > plot.right)
            break;
    }
}

} // namespace

void CWaveRow::axisRange(bool forAxis, double* lo, double* hi)
{
    WaveChannel* ch = nullptr;
    // The axis channel is consulted only on behalf of the axis; if it is unset or not found, the
    // first channel supplies the range, and with no channels the last stored range stays in force.
    if (forAxis && m_axisChannel != 0)
        ch = channel(m_axisChannel);
    if (!ch && !m_channels.empty())
        ch = &m_channels.front();
    // The range is also stored in the row, so this lookup has a side effect: OnLButtonDown later
    // takes the row's pan anchor from m_rowLo.
    if (ch)
        m_rowLo = ch->lo, m_rowHi = ch->hi;
    *lo = m_rowLo;
    *hi = m_rowHi;
}

int CWaveRow::GetAxisWidth(int plotHeight)
{
    double lo = 0, hi = 0;
    axisRange(false, &lo, &hi);
    return detail::axisWidthFor(lo, hi, plotHeight);
}

void CWaveRow::DrawAxis(QPainter* dc, const RECT* band, const RECT* plot, int withAxis)
{
    if (!dc || !plot)
        return;
    dc->save();
    // Without a band there is nowhere to put the axis, so the call falls back to the grid alone.
    if (withAxis && band)
        DrawValueAxis(*dc, *band, *plot);
    else
        DrawValueGrid(*dc, *plot);
    dc->restore();
}

void CWaveRow::DrawFixedGrid(QPainter& p, const RECT& plot)
{
    p.setPen(detail::cosmeticPen(m_gridColour, 1, Qt::DotLine));
    // Whole-pixel steps leave any remainder at the top: a height of 205 gives a step of 20, and
    // the tenth line lies 5 pixels below the plot's top.
    const int step = plot.height() / 10;
    for (int k = 1; k <= 10; ++k) {
        const int y = plot.bottom - k * step;
        p.drawLine(plot.left, y, plot.right, y);
    }
}

void CWaveRow::DrawValueAxis(QPainter& p, const RECT& band, const RECT& plot)
{
    double lo = 0, hi = 0;
    axisRange(true, &lo, &hi);
    const int h = band.height();
    // Written as a negated comparison so that a limit that is not a number is rejected as well.
    // Everything below divides by the range or the height.
    if (!(hi > lo) || h <= 0)
        return;
    const double step = detail::tickStep(hi - lo, h);
    // Value units per pixel: a range of 0 to 50 over 200 pixels gives 0.25, which puts the value
    // 10 at 40 pixels above the bottom.
    const double upp = (hi - lo) / h;
    const QPen axisPen = detail::cosmeticPen(m_axisColour, 1);
    const QPen gridPen = detail::cosmeticPen(m_gridColour, 1, Qt::DotLine);
    p.setPen(axisPen);
    p.setFont(detail::axisFont());
    p.drawLine(band.right, band.top, band.right, band.bottom);
    detail::drawRotatedTitle(p, band, detail::fromWide(m_title));
    const QFontMetrics fm(p.font());
    const QString unit = detail::fromWide(m_unit);
    for (double v : detail::tickValues(lo, hi, step)) {
        const double yf = band.bottom - (v - lo) / upp;
        const int y = toPixel(yf);
        // Only the major tick is dropped when it falls outside the band; its minor ticks are
        // tested one by one further down, because part of the interval may still be inside.
        if (y >= band.top && y <= band.bottom) {
            p.setPen(axisPen);
            p.drawLine(band.right, y, band.right - 8, y);
            // The text box ends 10 pixels left of the axis line, which keeps the label clear of
            // the 8 pixel tick.
            p.drawText(QRect(band.left, y - fm.height() / 2, band.width() - 10, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, detail::formatG("%g", v) + unit);
            // Grid lines reuse the tick's y and therefore line up with the labels. The other modes
            // and the fixed grid draw their own pattern after the loop or none.
            if (!m_fixedGrid && m_mode == 0) {
                p.setPen(gridPen);
                p.drawLine(plot.left, y, plot.right, y);
            }
        }
        // The grid line above may have left the dotted pen selected.
        p.setPen(axisPen);
        // One fifth of the way to the next major tick, negative because larger values lie higher.
        // A step of 10 at 0.25 units per pixel spans 40 pixels, so the minor ticks sit 8, 16, 24
        // and 32 pixels above this one.
        const double d = ((band.bottom - (v + step - lo) / upp) - yf) / 5;
        for (int k = 1; k <= 4; ++k) {
            const int ym = toPixel(yf + k * d);
            if (ym >= band.top && ym <= band.bottom)
                p.drawLine(band.right, ym, band.right - 4, ym);
        }
    }
    if (m_fixedGrid)
        DrawFixedGrid(p, plot);
    if (m_mode == 1)
        detail::drawCentreCross(p, plot, m_gridColour);
}

void CWaveRow::DrawValueGrid(QPainter& p, const RECT& plot)
{
    double lo = 0, hi = 0;
    // Fetched before the mode is looked at, so the row's stored range is refreshed even when no
    // grid is drawn.
    axisRange(false, &lo, &hi);
    if (m_mode == 2)
        return;
    if (m_mode == 1) {
        detail::drawCentreCross(p, plot, m_gridColour);
        return;
    }
    if (m_mode != 0)
        return;
    if (m_fixedGrid) {
        DrawFixedGrid(p, plot);
        return;
    }
    const int h = plot.height();
    if (!(hi > lo) || h <= 0)
        return;
    p.setPen(detail::cosmeticPen(m_gridColour, 1, Qt::DotLine));
    for (double v : detail::tickValues(lo, hi, detail::tickStep(hi - lo, h))) {
        const int y = toPixel(plot.bottom - (v - lo) * h / (hi - lo));
        if (y >= plot.top && y <= plot.bottom)
            p.drawLine(plot.left, y, plot.right, y);
    }
}

int CWaveRow::firstVisibleSample(WaveChannel& ch, double xMin)
{
    const int n = count(ch);
    if (n <= 0)
        return 0;
    // With a fixed x step the index is computed instead of searched. For a first x of 0, a step of
    // 0.5 and xMin 10.2, 20.4 truncates to 20, the sample at x 10 just left of the edge.
    if (xStepSet()) {
        const double x0 = ch.data->GetAt(0).x;
        if (x0 > xMin)
            return 0;
        const double k = std::trunc((xMin - x0) / m_xStep);
        // The limits are applied while k is still a double, because a far-off xMin could give a
        // value no int can hold. Returning n makes the walk end before its first sample.
        return k >= n ? n : k < 0 ? 0 : int(k);
    }
    // Short data is simply walked from the start. Otherwise the walk begins one sample before the
    // first one at or after xMin, so that the segment crossing the left edge is drawn.
    if (n > 10) {
        const int k = lowerBound(ch, n, xMin);
        return k > 0 ? k - 1 : 0;
    }
    return 0;
}

void CWaveRow::DrawChannelLines(QPainter& p, int index, const RECT& plot, double xMin, double xMax)
{
    WaveChannel& ch = m_channels[std::size_t(index)];
    if (!ch.visible || count(ch) <= 0 || !(xMax > xMin) || !(ch.hi > ch.lo))
        return;
    const int r = ch.lineWidth / 2;
    p.setPen(detail::cosmeticPen(ch.colour, ch.lineWidth));
    p.setBrush(detail::toQColor(ch.colour));
    std::vector<QLine> lines;
    std::vector<QRect> markers;
    const double el = plot.left - 10, et = plot.top - 10, er = plot.right + 10, eb = plot.bottom + 10;
    bool havePrevious = false;
    double prevX = 0, prevY = 0;
    walkSamples(ch, firstVisibleSample(ch, xMin), m_frozen, plot, xMin, xMax,
                [&](const WaveSample& s, double pxf, double pyf) {
                    if (std::isnan(pxf) || std::isnan(pyf)) {
                        havePrevious = false;
                        return;
                    }
                    pxf = heldPixel(pxf), pyf = heldPixel(pyf);
                    // Style 0 draws points only: returning here leaves havePrevious false, so no
                    // segment is ever formed.
                    if (m_drawStyle == 0) {
                        markers.emplace_back(toPixel(pxf) - 2 + r, toPixel(pyf) - 2 + r, 3, 3);
                        return;
                    }
                    if (havePrevious) {
                        double x1 = prevX, y1 = prevY, x2 = pxf, y2 = pyf;
                        // A cheap rejection for segments with both ends beyond the same side. One
                        // that passes a corner diagonally gets through and is left to clipSegment.
                        const bool skip =
                            (x1 < plot.left && x2 < plot.left) || (x1 > plot.right && x2 > plot.right) ||
                            (y1 < plot.top && y2 < plot.top) || (y1 > plot.bottom && y2 > plot.bottom);
                        if (!skip && clipSegment(x1, y1, x2, y2, el, et, er, eb)) {
                            lines.emplace_back(int(x1), int(y1), int(x2), int(y2));
                            // The marker belongs to the segment's end, so a sample that starts a
                            // trace or whose segment was skipped gets none.
                            if (ch.selected)
                                markers.emplace_back(toPixel(pxf) - 2 + r, toPixel(pyf) - 2 + r, 4, 4);
                        }
                    }
                    // The valid flag governs the segment after a sample, not the one before: an
                    // invalid sample still ends the line from its predecessor, and the next sample
                    // starts a new one.
                    havePrevious = s.valid != 0;
                    prevX = pxf, prevY = pyf;
                });
    // Lines go out in one call and the markers afterwards, which keeps the markers on top of the
    // trace.
    if (!lines.empty())
        p.drawLines(lines.data(), int(lines.size()));
    for (const QRect& m : markers)
        p.drawEllipse(m);
}

void CWaveRow::DrawChannelStems(QPainter& p, int index, const RECT& plot, double xMin, double xMax)
{
    WaveChannel& ch = m_channels[std::size_t(index)];
    if (!ch.visible || count(ch) <= 0 || !(xMax > xMin) || !(ch.hi > ch.lo))
        return;
    const int r = ch.lineWidth / 2;
    p.setPen(detail::cosmeticPen(ch.colour, ch.lineWidth));
    p.setBrush(detail::toQColor(ch.colour));
    // The baseline is the pixel of value 0, not clamped into the plot; it is held a little outside it,
    // which the painter's clip makes look the same.
    const double y0f = plot.bottom - (0 - ch.lo) * (plot.bottom - plot.top) / (ch.hi - ch.lo);
    // With a plot from 0 to 200 and a range of -5 to 5 the baseline is pixel 100; with 10 to 20 it
    // would be 400 and is held at 210.
    const int y0 = toPixel(std::clamp(y0f, plot.top - 10.0, plot.bottom + 10.0));
    std::vector<QLine> lines;
    walkSamples(ch, firstVisibleSample(ch, xMin), m_frozen, plot, xMin, xMax,
                [&](const WaveSample&, double pxf, double pyf) {
                    if (std::isnan(pxf) || std::isnan(pyf))
                        return;
                    const int px = toPixel(pxf);
                    if (m_drawStyle == 0) {
                        p.drawEllipse(QRect(px - 2 + r, toPixel(pyf) - 2 + r, 3, 3));
                    } else if (px >= plot.left) {
                        // Clamping the end lets a value beyond the range, even an infinite one,
                        // show as a stem reaching the plot's border.
                        double end = std::clamp(pyf, double(plot.top), double(plot.bottom));
                        if (std::fabs(end) < 1e-9)
                            end = 1;
                        lines.emplace_back(px, y0, px, int(end));
                    }
                });
    if (!lines.empty())
        p.drawLines(lines.data(), int(lines.size()));
}

void CWaveRow::DrawCursors(QPainter& p, const RECT& plot, double xMin, double xMax)
{
    p.setPen(detail::cosmeticPen(RGB(0xFF, 0xC8, 0xFF), 1, Qt::DashDotDotLine));
    for (const RowCursor& c : {m_cursorA, m_cursorB}) {
        if (!c.shown)
            continue;
        // A cursor outside the visible x range is left out rather than pinned to the border, where
        // it would mark a wrong position.
        const int x = toPixel(plot.left + (c.x - xMin) * (plot.right - plot.left) / (xMax - xMin));
        if (x >= plot.left && x <= plot.right)
            p.drawLine(x, plot.top, x, plot.bottom);
    }
}

void CWaveRow::DrawRangeMarker(QPainter& p, const RECT& plot, double xMin, double xMax)
{
    if (!m_rangeText[0] || !m_cursorA.shown || !m_cursorB.shown)
        return;
    auto pixel = [&](double x) {
        return toPixel(plot.left + (x - xMin) * (plot.right - plot.left) / (xMax - xMin));
    };
    // The cursors are placed independently, so either may be the left one.
    const double lo = std::min(m_cursorA.x, m_cursorB.x), hi = std::max(m_cursorA.x, m_cursorB.x);
    const int pa = pixel(lo), pb = pixel(hi);
    const int a = pa + 1, b = pb - 1;
    const QString text = detail::fromWide(m_rangeText);
    const QFontMetrics fm(p.font());
    // Only the size of this rectangle matters, since it is moved below; the generous area keeps
    // the text from being wrapped.
    QRect box = fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, text);
    box.adjust(-2, -1, 2, 1);
    const int tw = box.width(), th = box.height();
    const int y = plot.top + th / 2 + 50;
    box.moveCenter(QPoint((a + b) / 2, y));
    const QPen markerPen = detail::cosmeticPen(m_rangeMarkerColour, 1);
    p.setPen(markerPen);
    // The arrows need room for the box and 3 pixels on each side. With a at 101, b at 199 and a
    // box 40 wide, each line is 29 long and they stop at 130 and 170, where the box begins and
    // ends. In a tighter gap only the box is drawn.
    if (b - a >= tw + 6) {
        p.drawLine(a + 2, y - 2, a, y);
        p.drawLine(a, y, a + 3, y + 3);
        p.drawLine(b - 2, y - 2, b, y);
        p.drawLine(b, y, b - 3, y + 3);
        const int len = (b - a - tw) / 2;
        const int from = pa < plot.left ? plot.left : a;
        const int to = pb > plot.right ? plot.right : b;
        p.drawLine(from, y, from + len, y);
        p.drawLine(to - len, y, to, y);
    }
    QPainterPath path;
    path.addRoundedRect(box, 2, 2);
    // The fill hides the traces behind the text and has to precede the outline and the text.
    p.fillPath(path, Qt::black);
    p.drawPath(path);
    p.setPen(detail::toQColor(RGB(0xFF, 0xC8, 0xFF)));
    p.drawText(box, Qt::AlignCenter, text);
}

void CWaveRow::DrawLegend(QPainter& p, const RECT& plot)
{
    p.setFont(detail::fontPx(QStringLiteral("宋体"), 13, 600));
    // Each name gets a box 20 pixels high ending at bottom: the first covers 10 to 30 below the
    // plot's top, the second 40 to 60. Hidden channels take up no line.
    int bottom = plot.top + 30;
    for (const WaveChannel& ch : m_channels) {
        if (!ch.visible)
            continue;
        p.setPen(detail::toQColor(ch.colour));
        p.drawText(QRect(plot.left + 20, bottom - 20, plot.right - plot.left - 20, 20),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, detail::fromWide(ch.name));
        bottom += 30;
    }
}

void CWaveRow::DrawHotPoint(QPainter& p, const RECT& plot, double xMin, double xMax)
{
    // The index was stored by an earlier mouse release, so it is checked against the channels the
    // row has now.
    if (m_hotPoint.channel < 0 || m_hotPoint.channel >= int(m_channels.size()))
        return;
    const WaveChannel& ch = m_channels[std::size_t(m_hotPoint.channel)];
    if (!(ch.hi > ch.lo))
        return;
    const int px = toPixel(plot.left + (m_hotPoint.x - xMin) * (plot.right - plot.left) / (xMax - xMin));
    const int py = toPixel(plot.bottom - (m_hotPoint.y - ch.lo) * (plot.bottom - plot.top) / (ch.hi - ch.lo));
    const QColor colour = detail::toQColor(ch.colour);
    p.setPen(colour);
    p.setBrush(colour);
    p.drawEllipse(QRect(px - 4, py - 4, 8, 8));
    char buf[256];
    const QByteArray format = QString::fromWCharArray(m_hotPointFormat).toUtf8();
    std::snprintf(buf, sizeof buf, format.constData(), m_hotPoint.x, m_hotPoint.y);
    const QString text = QString::fromUtf8(buf);
    const QFontMetrics fm(p.font());
    const int tw = fm.horizontalAdvance(text) + 6, th = fm.height();
    const QRect box(px + 1, py - th / 2, tw, th);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 2, 2);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void CWaveRow::Draw(QPainter* dc, const RECT* plotRect, double xMin, double xMax)
{
    if (!dc || !plotRect || !(xMax > xMin))
        return;
    QPainter& p = *dc;
    const RECT& plot = *plotRect;
    p.save();
    const int top =
        m_topChannelOn && m_topChannel >= 0 && m_topChannel < int(m_channels.size()) ? m_topChannel : -1;
    // The extra last pass draws the top channel over the others. With three channels and channel 1
    // on top, the order is 0, 2, 1; without a top channel the last pass does nothing.
    for (int i = 0; i <= int(m_channels.size()); ++i) {
        const int index = i < int(m_channels.size()) ? i : top;
        if (index < 0 || (i < int(m_channels.size()) && index == top))
            continue;
        if (m_drawMode == 1)
            DrawChannelStems(p, index, plot, xMin, xMax);
        else
            DrawChannelLines(p, index, plot, xMin, xMax);
    }
    // The channel drawers leave their solid brush and their pen on the shared painter.
    p.setBrush(Qt::NoBrush);
    p.setFont(detail::axisFont());
    if (m_cursorsEnabled) {
        DrawCursors(p, plot, xMin, xMax);
        DrawRangeMarker(p, plot, xMin, xMax);
    }
    if (m_legend)
        DrawLegend(p, plot);
    // DrawLegend switches the font, and DrawHotPoint measures and draws its text with whatever
    // font is current.
    p.setFont(detail::axisFont());
    if (m_hotPointDisplay && m_hotPoint.present)
        DrawHotPoint(p, plot, xMin, xMax);
    // Texts and labels get the painter back in the state the caller supplied, so nothing set above
    // leaks into them.
    p.restore();
    m_texts.Draw(plot, dc);
    DrawInfo info;
    info.hdc = dc;
    info.plot = plot;
    info.xMin = xMin;
    info.xMax = xMax;
    // Labels are placed on the first channel's scale, the same one infoEx uses to turn mouse
    // positions into values.
    if (!m_channels.empty())
        info.yMin = m_channels.front().lo, info.yMax = m_channels.front().hi;
    m_labels.Draw(info);
}

} // namespace chart

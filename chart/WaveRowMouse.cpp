// The wave row's mouse handling, cursors, hot point, click selection and the hit tests that serve its
// labels.
#include "chart/WaveRow.h"

#include "chart/RowSupport.h"

#include <algorithm>
#include <cmath>

namespace chart {

namespace {

// The point of the line through two samples nearest in x to the ellipse's centre, inside the ellipse.
bool IntersectSegmentEllipse(const WaveSample& p1, const WaveSample& p2, double a, double b, double xc,
                             double yc, double* hx, double* hy)
{
    // A segment with equal x values has no slope and cannot be written as the line used below.
    if (!(a > 0) || !(b > 0) || p1.x == p2.x)
        return false;
    // Putting y = s * x + t into the ellipse's equation leaves a quadratic in x whose roots bound
    // the part of the line inside. For the flat line y = 0, centre 0,0, a = 4 and b = 2, the roots
    // are -4 and 4.
    const double s = (p2.y - p1.y) / (p2.x - p1.x);
    const double t = p1.y - s * p1.x;
    const double A = 1 / (a * a) + s * s / (b * b);
    const double B = -2 * xc / (a * a) + 2 * s * (t - yc) / (b * b);
    const double C = xc * xc / (a * a) + (t - yc) * (t - yc) / (b * b) - 1;
    const double disc = B * B - 4 * A * C;
    if (disc < 0)
        return false;
    const double root = std::sqrt(disc);
    const double x1 = (-B - root) / (2 * A), x2 = (-B + root) / (2 * A);
    const double lo = std::min(p1.x, p2.x), hi = std::max(p1.x, p2.x);
    // The segment must share some x with that part: it either spans all of it or has at least one
    // end within it.
    const bool overlap = (lo <= x1 && hi >= x2) || (lo >= x1 && lo <= x2) || (hi >= x1 && hi <= x2);
    if (!overlap)
        return false;
    *hx = std::clamp(xc, x1, x2);
    *hy = s * *hx + t;
    return true;
}

} // namespace

int CWaveRow::lowerBound(const WaveChannel& ch, int n, double x)
{
    // The result n means that no sample lies at or after x. Callers must handle it before reading,
    // as there is no sample with that index.
    return std::clamp(ch.data->LowerBound(0, unsigned(n), x), 0, n);
}

_InfoEx CWaveRow::infoEx(const MouseInfo& info) const
{
    _InfoEx ex;
    // The result points at the caller's mouse info and must not be kept longer than that object
    // lives.
    ex.mouse = &info;
    ex.pressPoint = m_leftPress;
    const RECT& plot = info.rowRect;
    // With no channel or no height there is no scale, and the division below would be by zero, so
    // fixed values stand in.
    if (m_channels.empty() || plot.bottom == plot.top) {
        ex.y = 0;
        ex.yPerPixel = -1;
        return ex;
    }
    const WaveChannel& ch = m_channels.front();
    // For a range of 0 to 50 over 200 pixels this is 0.25, and a mouse 40 pixels above the bottom
    // reads as 10.
    ex.yPerPixel = (ch.hi - ch.lo) / (plot.bottom - plot.top);
    ex.y = ch.lo + (plot.bottom - info.point.y) * ex.yPerPixel;
    return ex;
}

void CWaveRow::OnLButtonDown(const MouseInfo* info)
{
    if (!info)
        return;
    // Stored before infoEx is called, which copies it, and kept for the release to tell a click
    // from a drag.
    m_leftPress = info->point;
    // The anchors record each channel's lower limit at the press, even if the press is not over
    // this row.
    for (WaveChannel& ch : m_channels)
        ch.panAnchor = ch.lo;
    m_rowPanAnchor = m_rowLo;
    if (!info->overRow)
        return;
    m_labels.OnLButtonDown(infoEx(*info));
    // The labels get the press first; the sink hears of it only if none of them captured it.
    if (!m_labels.IsCaptured() && m_sink)
        m_sink->OnLeftDown(&info->point);
}

void CWaveRow::OnLButtonUp(const MouseInfo* info)
{
    if (!info)
        return;
    // The capture is read before the labels receive the release, so letting go of a held label
    // does not move the cursor, the selection or the hot point.
    if (!m_labels.IsCaptured()) {
        // Only a release on the very pixel of the press counts as a click. After a drag, cursor A
        // and the selection stay, but the hot point is still searched for.
        if (info->point == m_leftPress) {
            m_cursorA = RowCursor{info->x, 1};
            if (m_selectMode != 0)
                SelectByClick(*info);
        }
        if (m_hotPointDisplay)
            FindHotPoint(*info);
    }
    m_labels.OnLButtonUp(infoEx(*info));
    if (m_sink)
        m_sink->OnLeftUp(&info->point);
    Redraw();
}

void CWaveRow::OnRButtonDown(const MouseInfo* info)
{
    if (!info)
        return;
    m_rightPress = info->point;
    m_labels.OnRButtonDown(infoEx(*info));
    if (m_sink)
        m_sink->OnRightDown(&info->point);
}

void CWaveRow::OnRButtonUp(const MouseInfo* info)
{
    if (!info)
        return;
    // The right button places cursor B under the same rule: a drag leaves it where it was.
    if (info->point == m_rightPress)
        m_cursorB = RowCursor{info->x, 1};
    m_labels.OnRButtonUp(infoEx(*info));
    if (m_sink)
        m_sink->OnRightUp(&info->point);
    Redraw();
}

void CWaveRow::OnMouseMove(const MouseInfo* info)
{
    if (info && m_labels.OnMouseMove(infoEx(*info)))
        Redraw();
}

void CWaveRow::OnLButtonDblClk(const MouseInfo* info)
{
    if (!info)
        return;
    m_labels.OnLButtonDblClk(infoEx(*info));
    Redraw();
}

int CWaveRow::GetCursorKind(const MouseInfo* info)
{
    return info ? m_labels.GetCursorKind(infoEx(*info)) : 0;
}

void CWaveRow::FindHotPoint(const MouseInfo& info)
{
    RowLayout layout;
    detail::sendToChart(m_chartWindow, WM_CHART_GET_ROW_LAYOUT, this, &layout);
    // Cleared before the layout is examined, so an unusable layout leaves no old point on display.
    m_hotPoint.present = 0;
    const RECT& plot = layout.rowRect;
    if (!(layout.xMax > layout.xMin) || plot.width() <= 0 || plot.height() <= 0)
        return;
    const double pxPerX = plot.width() / (layout.xMax - layout.xMin);
    // The search window is 20 pixels to either side, converted to x units: at 40 pixels per unit
    // it is 0.5.
    const double left = info.x - 20 / pxPerX, right = info.x + 20 / pxPerX;
    // The starting value doubles as the limit, so a sample 10 pixels away or more never wins. Of
    // equally near samples the first one found is kept.
    double best = 10;
    bool found = false;
    HotPoint winner;
    for (int c = 0; c < int(m_channels.size()); ++c) {
        const WaveChannel& ch = m_channels[std::size_t(c)];
        const int n = count(ch);
        if (n <= 0 || !(ch.hi > ch.lo))
            continue;
        // This rejection and the breaks in the loop rely on samples being in ascending x.
        if (ch.data->GetAt(0).x > right || ch.data->GetAt(unsigned(n - 1)).x < left)
            continue;
        const double yScale = plot.height() / (ch.hi - ch.lo);
        bool havePrevious = false;
        double prevPx = 0, prevPy = 0;
        for (int i = 0; i < n; ++i) {
            const WaveSample s = ch.data->GetAt(unsigned(i));
            if (m_frozen && s.x > ch.freezeX)
                break;
            if (s.x >= right)
                break;
            if (s.x < left)
                continue;
            const double px = plot.left + (s.x - layout.xMin) * pxPerX;
            const double py = plot.bottom - (s.y - ch.lo) * yScale;
            if (std::fabs(py - info.point.y) > 10)
                continue;
            // Neighbouring samples often fall on the same pixel position; a repeat of the last
            // candidate cannot be nearer.
            if (havePrevious && px == prevPx && py == prevPy)
                continue;
            havePrevious = true;
            prevPx = px, prevPy = py;
            const double d = std::hypot(px - info.point.x, py - info.point.y);
            if (d < best) {
                best = d;
                // The hot point keeps the channel's index, not its id, because DrawHotPoint uses
                // it to index the channel list.
                winner = HotPoint{s.y, s.x, c, 1};
                found = true;
            }
        }
    }
    if (found) {
        m_hotPoint = winner;
        Redraw();
    } else {
        m_hotPoint = HotPoint{};
    }
}

void CWaveRow::SelectByClick(const MouseInfo& info)
{
    DotValues hit;
    // The strict test is used, so a click on the line between two samples selects the channel too.
    if (!HitTest(info, &hit, 1))
        return;
    // This is the channel's id as reported by HitTest, not its position in the list.
    const int c = hit.channel;
    // Mode 1 replaces the selection with the clicked channel; mode 2 toggles it, so a second click
    // on the same channel removes it again.
    if (m_selectMode == 1) {
        m_selected.assign(1, c);
        SetChannelSelected(-1, 0);
        SetChannelSelected(c, 1);
    } else if (m_selectMode == 2) {
        const auto it = std::find(m_selected.begin(), m_selected.end(), c);
        if (it != m_selected.end()) {
            m_selected.erase(it);
            SetChannelSelected(c, 0);
        } else {
            m_selected.push_back(c);
            SetChannelSelected(c, 1);
        }
    }
    if (m_sink)
        m_sink->OnOther(static_cast<IWaveRow*>(this));
}

int CWaveRow::HitTest(const MouseInfo& info, DotValues* out, int strict)
{
    const RECT& plot = info.rowRect;
    if (plot.height() <= 0)
        return 0;
    const double xTol = 4 * info.xPerPixel;
    const double left = info.x - xTol, right = info.x + xTol;
    // Channels are tried in list order and the first hit is returned, so where traces overlap the
    // earlier channel wins.
    for (int c = 0; c < int(m_channels.size()); ++c) {
        const WaveChannel& ch = m_channels[std::size_t(c)];
        const int n = count(ch);
        if (!ch.visible || n <= 0)
            continue;
        // Value units per pixel, which turn the mouse row into a value of this channel: 50 units
        // over 200 pixels give 0.25, and the 4 pixel tolerance becomes 1.
        const double u = (ch.hi - ch.lo) / plot.height();
        const double v = ch.lo + (plot.bottom - info.point.y) * u;
        const double yTol = 4 * std::fabs(u);
        int k = lowerBound(ch, n, info.x);
        // To the right of all samples the search starts from the last one, which may still be
        // within tolerance.
        if (k >= n)
            k = n - 1;
        auto report = [&](double x, double y) {
            if (out)
                *out = DotValues{GetChannelId(c), ch.colour, x, y};
            return 1;
        };
        auto pointHit = [&](const WaveSample& s) {
            return s.x >= left && s.x <= right && std::fabs(s.y - v) <= yTol &&
                   (!strict || std::fabs(s.x - info.x) <= 1e-6);
        };
        // The search runs outward from k in both directions at once. The prev indexes hold the
        // samples of the round before; at -1 there is none, so the first round tests no segment.
        int b = k, f = k, prevB = -1, prevF = -1;
        while (true) {
            const bool backOk = b >= 0;
            const bool foreOk = f < n;
            WaveSample sb, sf;
            if (backOk) {
                sb = ch.data->GetAt(unsigned(b));
                if (pointHit(sb))
                    return report(sb.x, sb.y);
            }
            if (foreOk) {
                sf = ch.data->GetAt(unsigned(f));
                if (pointHit(sf))
                    return report(sf.x, sf.y);
            }
            if (strict) {
                double hx = 0, hy = 0;
                if (backOk && prevB >= 0) {
                    const WaveSample later = ch.data->GetAt(unsigned(prevB));
                    // As in DrawChannelLines, the earlier sample's flag decides whether the
                    // segment exists. Walking back, the earlier one is the sample just read.
                    if (sb.x != later.x && sb.valid &&
                        IntersectSegmentEllipse(sb, later, xTol, yTol, info.x, v, &hx, &hy))
                        return report(hx, hy);
                }
                if (foreOk && prevF >= 0) {
                    const WaveSample earlier = ch.data->GetAt(unsigned(prevF));
                    if (earlier.x != sf.x && earlier.valid &&
                        IntersectSegmentEllipse(earlier, sf, xTol, yTol, info.x, v, &hx, &hy))
                        return report(hx, hy);
                }
            }
            // Each direction goes on until it has read a sample outside the window, so wide
            // segments are found. With samples at 0 and 100, the mouse at 50 and a tolerance of 2,
            // the first round reads 100 on both sides and the second tests the segment from 0 to
            // 100.
            const bool more = (backOk && sb.x >= left) || (foreOk && sf.x <= right);
            if (!more)
                break;
            prevB = backOk ? b : -1;
            prevF = foreOk ? f : -1;
            --b;
            ++f;
        }
    }
    return 0;
}

int CWaveRow::GetNearestSample(int id, double x, double* sx, double* sy)
{
    WaveChannel* ch = channel(id);
    const int n = ch ? count(*ch) : 0;
    if (n <= 0)
        return 0;
    const int k = lowerBound(*ch, n, x);
    if (k >= n)
        return 0;
    const WaveSample at = ch->data->GetAt(unsigned(k));
    if (k == 0 && x < at.x)
        return 0;
    WaveSample pick = at;
    if (k > 0) {
        const WaveSample before = ch->data->GetAt(unsigned(k - 1));
        // A tie goes to the later sample: halfway between 1 and 3, the one at 3 is returned.
        if (x - before.x < at.x - x)
            pick = before;
    }
    if (sx)
        *sx = pick.x;
    if (sy)
        *sy = pick.y;
    return 1;
}

void CWaveRow::CollectChannelValues(double x, std::vector<ChannelValue>& out)
{
    out.clear();
    for (int c = 0; c < int(m_channels.size()); ++c) {
        const WaveChannel& ch = m_channels[std::size_t(c)];
        if (!ch.visible)
            continue;
        const int n = count(ch);
        const int k = n > 0 ? lowerBound(ch, n, x) : 0;
        if (k >= n)
            return;
        const WaveSample at = ch.data->GetAt(unsigned(k));
        double value = at.y;
        // Between samples the value is interpolated: from (1, 10) and (3, 20), x 1.5 gives 12.5.
        // The earlier sample lies below x and the later one above it, so the divisor is not zero.
        if (at.x != x) {
            if (k == 0)
                return;
            const WaveSample before = ch.data->GetAt(unsigned(k - 1));
            value = before.y + (at.y - before.y) * (x - before.x) / (at.x - before.x);
        }
        out.push_back(ChannelValue{GetChannelId(c), value, ch.colour});
    }
}

int CWaveRow::IsPointOnChannel(int id, double x, double y)
{
    WaveChannel* ch = channel(id);
    const int n = ch ? count(*ch) : 0;
    if (n <= 0 || x > ch->data->GetAt(unsigned(n - 1)).x)
        return 0;
    const int k = lowerBound(*ch, n, x);
    if (k >= n)
        return 0;
    const WaveSample at = ch->data->GetAt(unsigned(k));
    double error = 0;
    // Close to a sample its own value is compared, which also lets the first sample match without
    // a predecessor.
    if (std::fabs(at.x - x) <= 1e-6) {
        error = y - at.y;
    } else {
        if (k == 0)
            return 0;
        const WaveSample before = ch->data->GetAt(unsigned(k - 1));
        error = y - (before.y + (at.y - before.y) * (x - before.x) / (at.x - before.x));
    }
    // The tolerance is in value units, independent of the zoom, unlike the pixel tolerance of
    // HitTest.
    return std::fabs(error) < 1e-6 ? 1 : 0;
}

int CWaveRow::IsChannelPresent(int id)
{
    return indexOf(id) >= 0 ? 1 : 0;
}

} // namespace chart

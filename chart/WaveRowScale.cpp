// Value ranges of the wave row: tracking, pan, zoom, and the decimation stride that keeps dense
// channels cheap to draw.
#include "chart/WaveRow.h"

#include "chart/RowSupport.h"

#include <cmath>

namespace chart {

// Works from the stored anchor, not from the current low end, so repeated calls during one drag do
// not add up. The difference d is a fraction of the span: anchor 0, span 10 and d 0.1 give -1..9.
void CWaveRow::Pan(double now, double atPress)
{
    const double d = now - atPress;
    if (m_channels.empty()) {
        const double span = m_rowHi - m_rowLo;
        m_rowLo = m_rowPanAnchor - span * d;
        m_rowHi = m_rowLo + span;
        return;
    }
    for (WaveChannel& ch : m_channels) {
        const double span = ch.hi - ch.lo;
        ch.lo = ch.panAnchor - span * d;
        ch.hi = ch.lo + span;
    }
}

void CWaveRow::Zoom(double fraction, double factor)
{
    if (m_channels.empty()) {
        detail::zoomRange(m_rowLo, m_rowHi, fraction, factor);
    } else {
        for (int i = 0; i < int(m_channels.size()); ++i) {
            const int id = GetChannelId(i);
            double lo = 0, hi = 0;
            if (!GetChannelRange(id, &lo, &hi))
                continue;
            if (detail::zoomRange(lo, hi, fraction, factor))
                SetChannelRange(id, lo, hi);
        }
    }
    Redraw();
}

void CWaveRow::OnXRangeChanged(double xMin, double xMax)
{
    const double span = xMax - xMin;
    for (WaveChannel& ch : m_channels) {
        const int n = count(ch);
        if (n <= 20000) {
            ch.stride = 1;
            continue;
        }
        const double duration = ch.data->GetAt(unsigned(n - 1)).x - ch.data->GetAt(0).x;
        // All the data fits in the view, so the stride comes from the full count: 50000 samples
        // give 5, about 10000 drawn.
        if (duration < span) {
            ch.stride = n / 10000;
            continue;
        }
        const double visible = span / duration * n;
        // The bounds are tested before the cast because converting NaN or a too large double to an
        // integer is undefined; such values become 0 and so stride 1. With 1000000 samples over 10
        // units and a span of 1, 100000 are visible and the stride is 10.
        const long long shown = visible >= 0 && visible < 9e18 ? (long long)visible : 0;
        ch.stride = shown > 15000 ? int(shown / 10000) : 1;
        if (ch.stride < 1)
            ch.stride = 1;
    }
}

void CWaveRow::UpdateScale()
{
    double lo = m_rowLo, hi = m_rowHi;
    if (!m_channels.empty())
        lo = m_channels.front().lo, hi = m_channels.front().hi;
    m_tracker.Check(lo, hi, 0, -1);
}

// Gives 0 only for an unknown id; a channel without data still gives 1.
int CWaveRow::FitChannel(int id)
{
    WaveChannel* ch = channel(id);
    if (!ch)
        return 0;
    const double dataLo = ch->data ? ch->data->GetMinY() : -1.0;
    const double dataHi = ch->data ? ch->data->GetMaxY() : -1.0;
    m_tracker.Check(ch->lo, ch->hi, dataLo, dataHi);
    return 1;
}

} // namespace chart

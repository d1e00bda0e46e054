/*
 * Keeps a data extent per entry and calls back with a new range when the one on screen no longer
 * fits. Extend grows an entry, Reset empties it, and Check merges the entries when its caller
 * gives no extent. Check remembers nothing, so the callback repeats until the caller passes a
 * range within the band.
 */
#include "chart/RangeTracker.h"

#include <algorithm>
#include <cmath>

namespace chart {

void RangeTracker::RemoveEntry(int index)
{
    if (index < 0)
        m_entries.clear();
    else if (index < count())
        m_entries.erase(m_entries.begin() + index);
}

void RangeTracker::Reset(int index)
{
    if (index < 0)
        std::fill(m_entries.begin(), m_entries.end(), kEmpty);
    else if (index < count())
        m_entries[std::size_t(index)] = kEmpty;
}

void RangeTracker::Extend(int index, double value)
{
    if (index < 0 || index >= count())
        return;
    Extent& e = m_entries[std::size_t(index)];
    // Minimum above maximum marks an empty entry, so the first value sets both ends.
    if (e.second < e.first) {
        e = {value, value};
        return;
    }
    e.first = std::min(e.first, value);
    e.second = std::max(e.second, value);
}

void RangeTracker::Check(double a, double b, double lo, double hi) const
{
    if (!m_apply)
        return;
    if (lo > hi) {
        if (m_entries.empty())
            return;
        lo = DBL_MAX;
        hi = -DBL_MAX;
        for (const Extent& e : m_entries) {
            lo = std::min(lo, e.first);
            hi = std::max(hi, e.second);
        }
    }
    const bool hiInfinite = std::fabs(hi) == DBL_MAX;
    const bool loInfinite = std::fabs(lo) == DBL_MAX;
    if (hiInfinite && loInfinite)
        return;
    if (hiInfinite)
        hi = lo;
    else if (loInfinite)
        lo = hi;
    // With divisor 10 and data 0 to 100, m is 10: a from -15 to -5 with b from 105 to 115 is kept,
    // anything else becomes -10 to 110.
    double m = (hi - lo) / double(m_divisor);
    if (m == 0)
        m = double(m_divisor);
    const bool topInBand = b >= hi + 0.5 * m && b <= hi + 1.5 * m;
    const bool bottomInBand = a >= lo - 1.5 * m && a <= lo - 0.5 * m;
    if (topInBand && bottomInBand)
        return;
    m_apply(lo - m, hi + m);
}

} // namespace chart

/*
 * Serves a wave view's samples and interval statistics, and supplies the callbacks that fill the
 * cache behind them. During a parse the installed sinks append raw samples to the cache and set
 * each curve's interval and end time; later reads turn times into sample indices from those
 * values. Point curves bypass the cache and are measured from their own stores. Cache and curve
 * list are borrowed by reference, so both must outlive this object.
 */
#include "views/lvrt/testviews/WaveDataAccess.h"

#include "views/lvrt/analysis/LvrtDataSet.h"

#include <algorithm>

namespace lvrt {

bool WaveDataAccess::GetSample(const WaveShowItem& curve, uint32_t index, double* value)
{
    return m_cache.ReadSample(&curve, index, value);
}

bool WaveDataAccess::GetMinMax(const WaveShowItem& curve, uint32_t first, uint32_t last, double* minimum,
                               double* maximum)
{
    double v = 0;
    if (!m_cache.ReadSample(&curve, first, &v))
        return false;
    double lo = v, hi = v;
    bool whole = true;
    for (uint32_t i = first + 1; i <= last; ++i) {
        if (!m_cache.ReadSample(&curve, i, &v)) {
            whole = false;
            break;
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    *minimum = lo;
    *maximum = hi;
    return whole;
}

WaveStatistics WaveDataAccess::GetMeasure(int curveId, double t1, double t2)
{
    const WaveStatistics zero{0, 0, 0, 0};
    // A reversed interval gives the zero result, as do an unknown curve and an interval that holds
    // no points.
    if (t2 - t1 < 0)
        return zero;
    auto it = std::find_if(m_curves.begin(), m_curves.end(),
                           [&](const WaveShowItem& c) { return c.id == curveId; });
    if (it == m_curves.end())
        return zero;
    const WaveShowItem& c = *it;
    if (IsSampledKind(c.kind)) {
        const double dt = c.sampleInterval;
        if (dt == 0)
            return zero;
        // With an interval of 0.5, times 1 to 3 give indices 3 to 6: the sample lying on t1 is
        // passed over, and only a negative t1 starts at index 0. Capping t2 at the end time keeps
        // the last index from running past the recording.
        const long long first = t1 < 0 ? 0 : static_cast<long long>(t1 / dt + 1);
        const long long last = static_cast<long long>(std::min(t2, c.endTime) / dt);
        if (last < first || first < 0)
            return zero;
        return m_cache.GetStatistics(&c, static_cast<uint32_t>(first), static_cast<uint32_t>(last));
    }
    if (!c.full || c.full->IsEmpty())
        return zero;
    CVectorWaveData& s = *c.full;
    const int n = s.GetCount();
    if (t1 > c.endTime || t2 < s.GetAt(0).x)
        return zero;
    // The index just before the first point at or after x; -1 when there is none or it is the first.
    auto before = [&](double x) {
        const int k = s.LowerBound(0, static_cast<unsigned>(n), x);
        return k >= n ? -1 : k - 1;
    };
    // From here the range is half-open, first to last - 1. For points at 0, 10, 20 and 30, times 5
    // to 25 give first = 1 and last = 3, which averages the points at 10 and 20.
    const int first = t1 < 0 ? 0 : before(t1) + 1;
    int k = 0;
    // Past the final point the search finds nothing and would give -1, so the index is taken from
    // the final point itself, which is then included.
    if (t2 > s.GetAt(static_cast<unsigned>(n - 1)).x) {
        k = before(s.GetAt(static_cast<unsigned>(n - 1)).x) + 1;
    } else {
        k = before(t2);
        if (k == -1)
            return zero;
    }
    if (k < first)
        return zero;
    const int last = std::min(k + 1, n);
    if (last < first || first >= n)
        return zero;
    WaveStatistics r;
    r.valid = 1;
    r.maximum = r.minimum = s.GetAt(static_cast<unsigned>(first)).y;
    double sum = 0;
    for (int i = first; i < last; ++i) {
        const double v = s.GetAt(static_cast<unsigned>(i)).y;
        r.maximum = std::max(r.maximum, v);
        r.minimum = std::min(r.minimum, v);
        sum += v;
    }
    r.mean = sum / (last - first);
    return r;
}

void WaveDataAccess::InstallWaveSinks(CLVRTDataSet& dataSet)
{
    m_refused = false;
    for (WaveShowItem& c : m_curves) {
        int slot = -1;
        if (c.kind == kKindDcVoltageWave)
            slot = 12;
        else if (c.kind == kKindVoltageWave)
            slot = 3 * c.group + c.phase - 3;
        else if (c.kind == kKindCurrentWave)
            slot = 3 * c.group + c.phase + 3;
        if (slot < 0)
            continue;
        // The sink keeps this pointer into the vector, so the curve list must not be rebuilt or
        // resized while the data set can still call it.
        WaveShowItem* curve = &c;
        dataSet.SetWaveSink(slot, [this, curve](const double* samples, int count, double interval) {
            uint32_t total = 0;
            if (count <= 0 || !m_cache.AppendSamples(curve, samples, static_cast<uint32_t>(count), &total)) {
                if (count > 0)
                    m_refused = true;
                total = 0;
            }
            curve->sampleInterval = interval;
            curve->startTime = 0;
            // After a refused or empty append total is 0, and the curve keeps its earlier end
            // time.
            if (interval * total != 0)
                curve->endTime = interval * total;
        });
    }
}

} // namespace lvrt

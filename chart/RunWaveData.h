#pragma once
// A dense sample store for traces that come as runs of samples at known times, as an instrument's frames
// do: the x values of a run are read from a table of times that the channels of one frame share (each
// time may serve several consecutive samples), only a run's last samples break the trace, and the y
// values are kept as floats. A frame's channel costs four bytes a sample instead of a whole WaveSample, so
// a load writes a sixth of the memory.
//
// It reads as any other store, and it holds what any store holds: a sample appended one at a time makes
// (or extends) a run on a table of the store's own, and the first y a float cannot hold exactly turns the
// values into doubles. Filled on one thread and handed to a row whole; afterwards read and written on the
// chart window's thread only (searches and reads keep a hint of the run last read).
//
// Header-only, so that a view compiles its filler beside its own code: the store holds no process-wide
// state and crosses the library boundary as an IWaveData.
#include "chart/IWaveData.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace chart {

// The smallest and largest y of a run of samples; +inf and -inf when it has no number.
struct RunExtents {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
};

namespace detail {

// The extremes of n floats as the loop `lo = v < lo ? v : lo` (and its mirror) over them in order finds
// them: NaN is passed over, and of equal values the first met stays, which matters only for 0 and -0.
// Eight lanes at a time: a single running minimum waits on itself at every value.
inline RunExtents FloatExtents(const float* v, std::size_t n)
{
    using Lanes = float __attribute__((vector_size(16)));
    constexpr float inf = std::numeric_limits<float>::infinity();
    float lo = inf, hi = -inf;
    std::size_t i = 0;
    if (n >= 8) {
        Lanes lo0 = {inf, inf, inf, inf}, lo1 = lo0, hi0 = -lo0, hi1 = hi0;
        for (; i + 8 <= n; i += 8) {
            Lanes a, b;
            std::memcpy(&a, v + i, sizeof a);
            std::memcpy(&b, v + i + 4, sizeof b);
            lo0 = a < lo0 ? a : lo0;
            lo1 = b < lo1 ? b : lo1;
            hi0 = hi0 < a ? a : hi0;
            hi1 = hi1 < b ? b : hi1;
        }
        for (int k = 0; k < 4; ++k) {
            lo = std::min({lo, lo0[k], lo1[k]});
            hi = std::max({hi, hi0[k], hi1[k]});
        }
    }
    for (; i < n; ++i) {
        lo = v[i] < lo ? v[i] : lo;
        hi = hi < v[i] ? v[i] : hi;
    }
    // The lanes see the values out of order: a zero extreme takes the sign of the first zero met.
    if (lo == 0 || hi == 0)
        for (std::size_t k = 0; k < n; ++k)
            if (v[k] == 0) {
                lo = lo == 0 ? v[k] : lo;
                hi = hi == 0 ? v[k] : hi;
                break;
            }
    return {lo, hi};
}

} // namespace detail

class RunWaveData final : public IWaveData {
public:
    // A table of times, ascending, that runs read their x values from; shared, never changed once made.
    using Times = std::shared_ptr<const std::vector<double>>;

    // Appends count samples: sample k has y ys[k], x (*times)[first + k / perX] and breaks the trace when
    // it is one of the last `breaks`. perX is 1, 2, 4 or 8. Returns the run's extents (also when it adds
    // nothing); a run whose times fall outside the table, or with breaks above count, is refused and adds
    // nothing.
    RunExtents AppendRun(const Times& times, std::size_t first, unsigned perX, const float* ys,
                         std::size_t count, unsigned breaks)
    {
        const unsigned shift = perX == 1 ? 0 : perX == 2 ? 1 : perX == 4 ? 2 : perX == 8 ? 3 : 4;
        if (count == 0 || !times || shift > 3 || breaks > count || first > times->size() ||
            ((count - 1) >> shift) >= times->size() - first)
            return {};
        const RunExtents e = extend(ys, count);
        const Run run{m_count, count, times->data() + first, first, tableOf(times), shift, breaks};
        m_runs.push_back(run);
        m_count += count;
        return e;
    }

    // Room for samples and runs, so that a load fills without growing.
    void Reserve(std::size_t samples, std::size_t runs)
    {
        if (m_wide)
            m_yd.reserve(samples);
        else
            m_yf.reserve(samples);
        m_runs.reserve(runs);
    }

    int GetCount() override { return static_cast<int>(m_count); }
    int IsEmpty() override { return m_count == 0 ? 1 : 0; }
    void Clear() override
    {
        m_runs.clear();
        m_tables.clear();
        m_yf.clear();
        m_yd.clear();
        m_wide = false;
        m_own.reset();
        m_ownTable = SIZE_MAX;
        m_count = 0;
        m_hint = 0;
        m_min = DBL_MAX, m_max = -DBL_MAX;
    }
    void Append(WaveSample sample) override
    {
        const float narrow = static_cast<float>(sample.y);
        if (!m_wide && std::bit_cast<std::uint64_t>(double(narrow)) != std::bit_cast<std::uint64_t>(sample.y))
            widen();
        if (m_wide)
            m_yd.push_back(sample.y);
        else
            m_yf.push_back(narrow);
        m_min = sample.y < m_min ? sample.y : m_min;
        m_max = m_max < sample.y ? sample.y : m_max;
        appendTime(sample.x, sample.valid == 0);
    }
    // Plain binary searches over the sample indexes: clang 14 cannot take libstdc++'s ranges algorithms over
    // an iota view, and the fuzz tree builds with it.
    int LowerBound(unsigned first, unsigned last, double x) override
    {
        auto [f, l] = bounds(first, last);
        while (f < l) {
            const std::size_t mid = f + (l - f) / 2;
            if (xAt(mid) < x)
                f = mid + 1;
            else
                l = mid;
        }
        return static_cast<int>(f);
    }
    int UpperBound(unsigned first, unsigned last, double x) override
    {
        auto [f, l] = bounds(first, last);
        while (f < l) {
            const std::size_t mid = f + (l - f) / 2;
            if (x < xAt(mid))
                l = mid;
            else
                f = mid + 1;
        }
        return static_cast<int>(f);
    }
    double GetMinY() override { return m_count == 0 ? -1.0 : m_min; }
    double GetMaxY() override { return m_count == 0 ? -1.0 : m_max; }
    WaveSample GetAt(unsigned index) override
    {
        const Run& r = runAt(index);
        const std::size_t k = index - r.start;
        return WaveSample{m_wide ? m_yd[index] : double(m_yf[index]), r.times[k >> r.shift],
                          static_cast<std::uint8_t>(k + r.breaks >= r.count ? 0 : 1)};
    }

private:
    struct Run {
        std::size_t start;   // index of the run's first sample in the store
        std::size_t count;   // samples
        const double* times; // the run's first time
        std::size_t first;   // index of that time in its table
        std::size_t table;   // index into m_tables
        unsigned shift;      // each time serves 1 << shift samples
        unsigned breaks;     // the last samples that break the trace
    };

    std::pair<std::size_t, std::size_t> bounds(unsigned first, unsigned last) const
    {
        const std::size_t l = std::min<std::size_t>(last, m_count);
        return {std::min<std::size_t>(first, l), l};
    }

    double xAt(std::size_t index)
    {
        const Run& r = runAt(index);
        return r.times[(index - r.start) >> r.shift];
    }

    // Draws and searches read in order or near the last read: the hint finds the run without a search.
    const Run& runAt(std::size_t index)
    {
        if (m_hint < m_runs.size()) {
            const Run& h = m_runs[m_hint];
            if (index - h.start < h.count)
                return h;
            if (m_hint + 1 < m_runs.size() && index - m_runs[m_hint + 1].start < m_runs[m_hint + 1].count)
                return m_runs[++m_hint];
        }
        const auto at = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                                         [](std::size_t i, const Run& r) { return i < r.start; });
        m_hint = static_cast<std::size_t>(at - m_runs.begin()) - 1;
        return m_runs[m_hint];
    }

    RunExtents extend(const float* ys, std::size_t count)
    {
        if (m_wide)
            m_yd.insert(m_yd.end(), ys, ys + count);
        else
            m_yf.insert(m_yf.end(), ys, ys + count);
        const RunExtents out = detail::FloatExtents(ys, count);
        m_min = out.lo < m_min ? out.lo : m_min;
        m_max = m_max < out.hi ? out.hi : m_max;
        return out;
    }

    std::size_t tableOf(const Times& times)
    {
        if (m_tables.empty() || m_tables.back() != times)
            m_tables.push_back(times);
        return m_tables.size() - 1;
    }

    // A sample appended alone extends the last run when that run is the tail of the store's own table and
    // does not break yet; otherwise it starts a run of its own.
    void appendTime(double x, bool breaks)
    {
        if (!m_own) {
            m_own = std::make_shared<std::vector<double>>();
            m_tables.push_back(m_own);
            m_ownTable = m_tables.size() - 1;
        }
        const double* before = m_own->data();
        m_own->push_back(x);
        if (m_own->data() != before)
            for (Run& r : m_runs)
                if (r.table == m_ownTable)
                    r.times = m_own->data() + r.first;
        const bool extends = !m_runs.empty() && m_runs.back().table == m_ownTable &&
                             m_runs.back().breaks == 0 &&
                             m_runs.back().first + m_runs.back().count == m_own->size() - 1;
        if (extends)
            ++m_runs.back().count;
        else
            m_runs.push_back(
                Run{m_count, 1, m_own->data() + m_own->size() - 1, m_own->size() - 1, m_ownTable, 0, 0});
        m_runs.back().breaks = breaks ? 1 : 0;
        ++m_count;
    }

    void widen()
    {
        m_yd.assign(m_yf.begin(), m_yf.end());
        m_yf.clear();
        m_wide = true;
    }

    std::vector<Run> m_runs;
    std::vector<Times> m_tables;
    std::vector<float> m_yf;
    std::vector<double> m_yd;
    bool m_wide = false;
    std::shared_ptr<std::vector<double>> m_own;
    std::size_t m_ownTable = SIZE_MAX;
    std::size_t m_count = 0;
    std::size_t m_hint = 0;
    double m_min = DBL_MAX, m_max = -DBL_MAX;
};

} // namespace chart

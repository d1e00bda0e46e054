/*
 * Searches and scans a sample array held in memory. Both bound searches clamp the caller's range
 * and then search by halves, so they rely on x not falling within that range, while the extent
 * scans read the whole array in any order. A search result is a position in the whole store, not
 * an offset from first.
 */
#include "chart/VectorWaveData.h"

#include <algorithm>

namespace chart {

namespace {

// Clamps the search bounds into the store, so a caller's range past the end cannot read outside it.
std::pair<std::size_t, std::size_t> bounds(std::size_t count, unsigned first, unsigned last)
{
    // Last is clamped first, then first against it: 5 samples with first 9 and last 7 give the
    // empty range 5 to 5.
    const std::size_t l = std::min<std::size_t>(last, count);
    return {std::min<std::size_t>(first, l), l};
}

} // namespace

int VectorWaveData::LowerBound(unsigned first, unsigned last, double x)
{
    const auto [f, l] = bounds(m_samples.size(), first, last);
    const auto it =
        std::lower_bound(m_samples.begin() + std::ptrdiff_t(f), m_samples.begin() + std::ptrdiff_t(l), x,
                         [](const WaveSample& s, double v) { return s.x < v; });
    return int(it - m_samples.begin());
}

// Over x values 1, 2, 2, 3 a search for 2 gives 3 here and 1 from LowerBound.
int VectorWaveData::UpperBound(unsigned first, unsigned last, double x)
{
    const auto [f, l] = bounds(m_samples.size(), first, last);
    const auto it =
        std::upper_bound(m_samples.begin() + std::ptrdiff_t(f), m_samples.begin() + std::ptrdiff_t(l), x,
                         [](double v, const WaveSample& s) { return v < s.x; });
    return int(it - m_samples.begin());
}

double VectorWaveData::GetMinY()
{
    if (m_samples.empty())
        return -1.0;
    double m = m_samples.front().y;
    for (const WaveSample& s : m_samples)
        m = std::min(m, s.y);
    return m;
}

double VectorWaveData::GetMaxY()
{
    if (m_samples.empty())
        return -1.0;
    double m = m_samples.front().y;
    for (const WaveSample& s : m_samples)
        m = std::max(m, s.y);
    return m;
}

WaveDataPtr MakeVectorWaveData()
{
    return std::make_shared<VectorWaveData>();
}

} // namespace chart

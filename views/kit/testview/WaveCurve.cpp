/*
 * Holds the samples of a curve in memory, searches them by x and finds their lowest and highest y,
 * and hands out curve colours from a fixed table. Both searches are binary, so samples must be
 * appended in ascending x; Append does not check this.
 */
#include "views/kit/testview/WaveCurve.h"

#include "base/Random15.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<COLORREF, kCurveColourCount> kCurveColours = {
    RGB(255, 255, 255), RGB(255, 128, 0),   RGB(255, 128, 0),   RGB(50, 249, 255),  RGB(255, 30, 128),
    RGB(222, 245, 100), RGB(255, 255, 128), RGB(189, 166, 70),  RGB(183, 213, 214), RGB(116, 186, 209),
    RGB(172, 206, 230), RGB(158, 173, 236), RGB(126, 107, 201), RGB(190, 255, 120), RGB(6, 230, 11),
    RGB(218, 31, 140),  RGB(235, 100, 27),  RGB(0, 190, 120),   RGB(71, 200, 120),  RGB(125, 200, 200),
    RGB(204, 71, 255),  RGB(255, 111, 97),  RGB(255, 149, 62),  RGB(248, 189, 82)};

} // namespace

// Drops NaN and infinite y values, so the vector can hold fewer samples than were handed in, and
// the comparisons for minimum and maximum meet only finite numbers.
void CVectorWaveData::Append(chart::WaveSample sample)
{
    if (std::isfinite(sample.y))
        m_samples.push_back(sample);
}

// Returns an index into the whole vector, not relative to first: for x values 1, 2, 2, 3 a search
// for 2 gives 1, where UpperBound gives 3. Limits past the end are cut to the sample count.
int CVectorWaveData::LowerBound(unsigned first, unsigned last, double x)
{
    last = std::min<unsigned>(last, static_cast<unsigned>(m_samples.size()));
    first = std::min(first, last);
    auto it = std::lower_bound(m_samples.begin() + first, m_samples.begin() + last, x,
                               [](const chart::WaveSample& s, double t) { return s.x < t; });
    return static_cast<int>(it - m_samples.begin());
}

int CVectorWaveData::UpperBound(unsigned first, unsigned last, double x)
{
    last = std::min<unsigned>(last, static_cast<unsigned>(m_samples.size()));
    first = std::min(first, last);
    auto it = std::upper_bound(m_samples.begin() + first, m_samples.begin() + last, x,
                               [](double t, const chart::WaveSample& s) { return t < s.x; });
    return static_cast<int>(it - m_samples.begin());
}

// An empty curve gives -1.0, which a real sample can also have.
double CVectorWaveData::GetMinY()
{
    if (m_samples.empty())
        return -1.0;
    double v = m_samples.front().y;
    for (const auto& s : m_samples)
        if (s.y < v)
            v = s.y;
    return v;
}

double CVectorWaveData::GetMaxY()
{
    if (m_samples.empty())
        return -1.0;
    double v = m_samples.front().y;
    for (const auto& s : m_samples)
        if (s.y > v)
            v = s.y;
    return v;
}

void CVectorWaveData::Truncate(std::size_t n)
{
    if (n < m_samples.size())
        m_samples.resize(n);
}

// An index outside the table takes the nearest end: -1 gives entry 0, and 30 gives entry 23.
COLORREF CurveColourAt(int index)
{
    return kCurveColours[static_cast<std::size_t>(std::clamp(index, 0, kCurveColourCount - 1))];
}

COLORREF RandomCurveColour()
{
    // Rand15 runs 0..32767, so the index runs 0..23.
    return CurveColourAt(Utility::Rand15() * kCurveColourCount / (Utility::kRand15Max + 1));
}

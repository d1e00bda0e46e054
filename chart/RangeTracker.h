#pragma once
// Decides when an automatically scaled range must change: only when the range on screen has drifted out
// of a tolerance band around the data extent, so that a live chart does not rescale at every sample.
#include <cfloat>
#include <functional>
#include <utility>
#include <vector>

namespace chart {

class RangeTracker {
public:
    using Extent = std::pair<double, double>; // (minimum, maximum)
    static constexpr Extent kEmpty{DBL_MAX, -DBL_MAX};

    RangeTracker(unsigned divisor, std::function<void(double, double)> apply)
        : m_apply(std::move(apply)), m_divisor(divisor)
    {
    }

    void AddEntry(Extent entry) { m_entries.push_back(entry); }
    // A negative index removes all; an index past the end does nothing.
    void RemoveEntry(int index);
    void Reset(int index);
    void Extend(int index, double value);
    // Checks the current range (a, b) against the data extent (lo, hi); lo > hi takes the extent from
    // the entries. Applies (lo - m, hi + m) when the range left the band.
    void Check(double a, double b, double lo, double hi) const;

    int count() const { return int(m_entries.size()); }
    Extent entry(int index) const { return m_entries.at(std::size_t(index)); }

private:
    std::vector<Extent> m_entries;
    std::function<void(double, double)> m_apply;
    unsigned m_divisor;
};

} // namespace chart

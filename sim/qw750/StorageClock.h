#pragma once

#include <chrono>
#include <cstdint>

namespace sim::qw750 {

// The instrument stores every update while its storage runs, whether or not anybody reads the updates
// over the link: update k of a run is made k update intervals after the run's start. The storage asks the
// clock how many updates have been made by now, and lays out and stores those it has not stored yet, each
// with its own record time.
class StorageClock {
public:
    using Steady = std::chrono::steady_clock;

    void start(std::chrono::milliseconds interval)
    {
        m_start = Steady::now();
        m_wallStart = std::chrono::system_clock::now();
        m_interval = interval.count() > 0 ? interval : std::chrono::milliseconds(500);
        m_stored = 0;
    }
    // Updates made from the run's start up to `now`, the one at the start included.
    std::uint64_t made(Steady::time_point now) const
    {
        if (now < m_start)
            return 0;
        return static_cast<std::uint64_t>((now - m_start) / m_interval) + 1;
    }
    std::uint64_t stored() const { return m_stored; }
    void countStored() { ++m_stored; }
    // The record time of the next update to store, on the instrument's wall clock.
    std::chrono::system_clock::time_point nextTime() const
    {
        return m_wallStart + m_interval * static_cast<std::int64_t>(m_stored);
    }

private:
    Steady::time_point m_start;
    std::chrono::system_clock::time_point m_wallStart;
    std::chrono::milliseconds m_interval{500};
    std::uint64_t m_stored = 0;
};

} // namespace sim::qw750

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace sim::analyser {

// Where the QW760 family's scenario stands. Its zero is the last :RATE setting (every grid-code test sends
// one when it starts), else the first update. Its time is the update clock since the zero (each update one
// update interval after the one before) or, with a time scale n, the wall clock since the zero n times
// over, so that a suite running its tick n times faster meets the scenario where its own tick stands. Its
// frames are the extended blocks served since the zero.
class ScenarioClock {
public:
    using WallClock = std::chrono::steady_clock;

    // 0: the update clock; n >= 1: the wall clock times n.
    explicit ScenarioClock(unsigned timeScale) : m_timeScale(timeScale) {}

    // A :RATE setting: the next update is at time 0 and frame 0.
    void Zero(std::uint64_t updateClockMs, std::uint32_t blocksServed, WallClock::time_point now);
    // The time (seconds) and frame of an update that begins at updateClockMs of the update clock.
    double Seconds(std::uint64_t updateClockMs, WallClock::time_point now);
    std::uint32_t Frames(std::uint32_t blocksServed) const { return blocksServed - m_blocksAtZero; }
    unsigned timeScale() const { return m_timeScale; }

private:
    unsigned m_timeScale;
    std::uint64_t m_updateClockAtZero = 0;
    std::uint32_t m_blocksAtZero = 0;
    std::optional<WallClock::time_point> m_wallAtZero;
};

} // namespace sim::analyser

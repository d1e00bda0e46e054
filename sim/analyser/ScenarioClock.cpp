/*
 * Turns update-clock and wall-clock readings into scenario seconds since the last zero; a time
 * scale of 0 selects the update clock, any other the wall clock.
 */
#include "sim/analyser/ScenarioClock.h"

namespace sim::analyser {

void ScenarioClock::Zero(std::uint64_t updateClockMs, std::uint32_t blocksServed, WallClock::time_point now)
{
    m_updateClockAtZero = updateClockMs;
    m_blocksAtZero = blocksServed;
    m_wallAtZero = now;
}

double ScenarioClock::Seconds(std::uint64_t updateClockMs, WallClock::time_point now)
{
    // A reading before the zero gives 0.0, since the unsigned subtraction would wrap.
    if (m_timeScale == 0)
        return updateClockMs >= m_updateClockAtZero
                   ? static_cast<double>(updateClockMs - m_updateClockAtZero) / 1000.0
                   : 0.0;
    // Without a :RATE setting the first update is the zero.
    if (!m_wallAtZero)
        m_wallAtZero = now;
    const double wall = std::chrono::duration<double>(now - *m_wallAtZero).count();
    return wall > 0 ? wall * m_timeScale : 0.0;
}

} // namespace sim::analyser

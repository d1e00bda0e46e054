/*
 * Keeps the trigger settings, passes changes of source, slope and level on to the host and decides
 * for each waveform block whether it is taken. The setters of these three and of the mode ignore a
 * value already held; a new one goes through Rearm, which clears the latched trigger and restarts
 * the time that Check compares with the hold-off. Check sets the latch at the first event.
 */
#include "terminal/HardwareTrigger.h"

#include <algorithm>
#include <cmath>
#include <chrono>

CQwHardwareTrigger::CQwHardwareTrigger(const DisplayHostTable* host, Clock clock)
    : m_host(FirstNineEntries(host)), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] {
            using namespace std::chrono;
            // The cast keeps the low 32 bits, so the count wraps about every 49.7 days; Check
            // allows for that.
            return static_cast<std::uint32_t>(
                duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
}

void CQwHardwareTrigger::Rearm()
{
    m_triggered = 0;
    m_lastTick = m_clock();
}

void CQwHardwareTrigger::sendLevel()
{
    CallRequest(m_host.Request, displayrequest::kTriggerLevel, &m_level);
}

int CQwHardwareTrigger::SetMode(std::int32_t mode)
{
    if (mode == m_mode)
        return 1;
    m_mode = mode;
    Rearm();
    return 1;
}

int CQwHardwareTrigger::SetSource(std::uint32_t source)
{
    if (source == m_source)
        return 1;
    m_source = source;
    Rearm();
    if (m_host.Request) {
        // The host's code: 0 for the external input, else the element number (from 1) in the low word and
        // 1 in bit 16 for a current.
        const std::intptr_t code =
            source == kExternalInput
                ? 0
                : static_cast<std::intptr_t>(((source / 2 + 1) & 0xFFFF) | ((source & 1) << 16));
        // Source 0 goes out as 1, source 3 as 0x10002 (element 2, current).
        m_host.Request(displayrequest::kTriggerSource, DisplayRequestValue(code));
        sendLevel();
    }
    return 1;
}

int CQwHardwareTrigger::SetSlope(std::int32_t slope)
{
    if (slope == m_slope)
        return 1;
    m_slope = slope;
    Rearm();
    CallRequest(m_host.Request, displayrequest::kTriggerSlope, DisplayRequestValue(slope));
    return 1;
}

int CQwHardwareTrigger::SetLevel(float level)
{
    // A level that is no number (a damaged stored setting) would reach the instrument as one and never
    // trigger: the level stays as it was.
    if (std::isnan(level))
        return 0;
    if (level == m_level)
        return 1;
    m_level = std::clamp(level, -1.0f, 1.0f);
    Rearm();
    sendLevel();
    return 1;
}

int CQwHardwareTrigger::SetHoldOff(std::int32_t milliseconds)
{
    m_holdOff = milliseconds;
    return 1;
}

int CQwHardwareTrigger::Check(const TriggerBlock* block, std::int32_t* position)
{
    if (!block || !block->samples)
        return 0;
    if (position)
        *position = -1;
    if (m_triggered)
        return 2;
    const std::uint32_t now = m_clock();
    // Unsigned subtraction stays right across a wrap: from 0xFFFFFF00 to 0x300 is 1024 ms, past a
    // hold-off of 1000.
    const bool holdOffOver = static_cast<std::uint32_t>(m_holdOff) < now - m_lastTick;
    if (holdOffOver)
        m_lastTick = now;
    if (position)
        *position = block->position;
    if (block->event) {
        m_triggered = 1;
        return 2;
    }
    // Without an event only automatic mode takes a block, at most one per hold-off time.
    return m_mode == 0 && holdOffOver ? 1 : 0;
}

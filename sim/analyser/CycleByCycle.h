#pragma once

#include "sim/CommandTable.h"
#include "sim/analyser/Blocks.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace sim::analyser {

// The cycle-by-cycle measurement of a QW760-family analyser. ":CBCYcle:STARt" moves it from reset to
// running; it measures the configured count (":CBCYcle:COUNt", 10 to 4000) of consecutive cycles of its
// 50 Hz signal and is then complete; timed out when an element reported the time-out status bit, or in
// the frequency error when it reported a frequency bit. An element that delivers too few cycles leaves
// the run complete: the update's counts tell the display. ":CBCYcle:RESet" returns it to reset
// from any state; a start outside reset is ignored, as on the instrument.
//
// The simulator's own ":SIMulator:CBCYcle:FAULt" arms a fault for the following runs:
//   NONE                 every element delivers the count with status 0 (the default)
//   SHORT,<element>      that element (from 1) delivers one cycle less (the display times out on it)
//   STATUS,<element>,<n> that element reports status n (bit 0 time-out, bit 1 frequency low, bit 2 high)
// and its query answers the armed fault in that form.
//
// Thread-safe: the server thread answers the commands and the block queries of one link at a time, and an
// in-process test may read the state beside it.
class CycleRun {
public:
    using Clock = std::chrono::steady_clock;
    enum class State { Reset, Running, Complete, TimedOut, FrequencyError };

    explicit CycleRun(int elements) : m_elements(elements) {}

    void start(std::uint32_t count);
    void reset();
    State state();
    // What the cycle section of an update carries now: the run's count with the armed fault while a run
    // is under way or done, no results in reset.
    CycleContent content();
    bool arm(const std::string& args);
    std::string fault() const;

    // The state as the instrument's query answers it.
    static const char* StateText(State state);

private:
    State advance(Clock::time_point now);

    mutable std::mutex m_lock;
    const int m_elements;
    State m_state = State::Reset;
    Clock::time_point m_startedAt;
    std::uint32_t m_count = 0;
    int m_shortElement = -1;
    int m_statusElement = -1;
    std::uint32_t m_status = 0;
};

// Registers ":CBCYcle:STARt", ":CBCYcle:RESet", ":CBCYcle:STATe?" and the fault command over run; the count
// is read through the table's ":CBCYcle:COUNt?" at each start.
void AddCycleCommands(CommandTable& table, CycleRun& run);

} // namespace sim::analyser

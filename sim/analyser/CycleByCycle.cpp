/*
 * Times a simulated cycle-by-cycle run against the steady clock and answers its commands. No timer
 * drives it: start() records the time, and the private advance() moves the state on only when
 * state() or content() is asked. The faults that arm() stores are kept apart from the state, so
 * they outlast a reset and decide how a run ends. One mutex guards the state, the count and the
 * faults.
 */
#include "sim/analyser/CycleByCycle.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace sim::analyser {

namespace {

// The signal's period: every element of the simulator measures 50 Hz.
constexpr auto kPeriod = std::chrono::milliseconds(20);
constexpr std::uint32_t kMinCount = 10;
constexpr std::uint32_t kMaxCount = 4000;

} // namespace

const char* CycleRun::StateText(State state)
{
    switch (state) {
    case State::Running:
        return "START";
    case State::Complete:
        return "COMPLETE";
    case State::TimedOut:
        return "TIMEOUT";
    case State::FrequencyError:
        return "ERRFREQ";
    case State::Reset:
        break;
    }
    return "RESET";
}

void CycleRun::start(std::uint32_t count)
{
    std::scoped_lock lock(m_lock);
    if (m_state != State::Reset)
        return;
    // A count outside the limits is bent to the nearer one, so 0 gives a run of 10 cycles, which
    // lasts 200 ms.
    m_count = std::clamp(count, kMinCount, kMaxCount);
    m_startedAt = Clock::now();
    m_state = State::Running;
}

void CycleRun::reset()
{
    std::scoped_lock lock(m_lock);
    m_state = State::Reset;
}

// The caller must hold m_lock, as the mutex is not recursive and cannot be taken again here. A
// count of 200 ends 4 s after the start. The fault is read when the end is noticed, not when the
// run starts. Bit 0 wins over bits 1 and 2: status 3 ends as TimedOut, while status 8 matches
// neither test and ends as Complete.
CycleRun::State CycleRun::advance(Clock::time_point now)
{
    if (m_state == State::Running && now - m_startedAt >= kPeriod * m_count) {
        // A short element is the display's to find (its count falls short); a status the instrument
        // reports itself.
        if (m_statusElement >= 0 && (m_status & 1u) != 0)
            m_state = State::TimedOut;
        else if (m_statusElement >= 0 && (m_status & 6u) != 0)
            m_state = State::FrequencyError;
        else
            m_state = State::Complete;
    }
    return m_state;
}

CycleRun::State CycleRun::state()
{
    std::scoped_lock lock(m_lock);
    return advance(Clock::now());
}

CycleContent CycleRun::content()
{
    std::scoped_lock lock(m_lock);
    if (advance(Clock::now()) == State::Reset)
        return CycleContent{0, -1, -1, 0};
    return CycleContent{m_count, m_shortElement, m_statusElement, m_status};
}

bool CycleRun::arm(const std::string& args)
{
    const auto number = [](const char*& p, long& out) {
        char* end = nullptr;
        out = std::strtol(p, &end, 10);
        if (end == p)
            return false;
        p = end;
        return true;
    };
    std::scoped_lock lock(m_lock);
    if (strcasecmp(args.c_str(), "NONE") == 0) {
        m_shortElement = m_statusElement = -1;
        m_status = 0;
        return true;
    }
    const bool isShort = strncasecmp(args.c_str(), "SHORT,", 6) == 0;
    const bool isStatus = strncasecmp(args.c_str(), "STATUS,", 7) == 0;
    if (!isShort && !isStatus)
        return false;
    const char* p = args.c_str() + (isShort ? 6 : 7);
    // The fields are written only after the whole text has passed, so a refused argument leaves
    // the armed fault as it was. "STATUS,2,6" stores index 1 and status 6.
    long element = 0, status = 0;
    if (!number(p, element) || element < 1 || element > m_elements)
        return false;
    if (isStatus && (*p++ != ',' || !number(p, status) || status < 0 || status > 0xffff))
        return false;
    if (*p != '\0')
        return false;
    // Arming one kind keeps the other, so both can be armed at once until NONE clears them.
    if (isShort) {
        m_shortElement = static_cast<int>(element - 1);
    } else {
        m_statusElement = static_cast<int>(element - 1);
        m_status = static_cast<std::uint32_t>(status);
    }
    return true;
}

std::string CycleRun::fault() const
{
    std::scoped_lock lock(m_lock);
    // With both kinds armed the answer joins them, as in "SHORT,1;STATUS,2,6".
    std::string out;
    if (m_shortElement >= 0)
        out = "SHORT," + std::to_string(m_shortElement + 1);
    if (m_statusElement >= 0)
        out += (out.empty() ? "" : ";") + std::string("STATUS,") + std::to_string(m_statusElement + 1) + "," +
               std::to_string(m_status);
    return out.empty() ? "NONE" : out;
}

// The handlers hold references, so table and run must outlive every dispatch of these commands.
void AddCycleCommands(CommandTable& table, CycleRun& run)
{
    table.add(":CBCYcle:STARt", "cbcycle.start", [&table, &run](const Request&) {
        // The count as the instrument's own query answers it (the settings rows keep their values).
        const std::optional<CommandTable::Match> count = table.dispatch(ParseCommand(":CBCYcle:COUNt?"));
        const long cycles = count ? std::atol(count->reply.text.c_str()) : 0;
        // Clamping before the cast keeps a negative count from wrapping to a huge unsigned one: -5
        // becomes 0, which start() raises to 10.
        run.start(static_cast<std::uint32_t>(std::clamp(cycles, 0L, 100000L)));
        return Reply::none();
    });
    table.add(":CBCYcle:RESet", "cbcycle.reset", [&run](const Request&) {
        run.reset();
        return Reply::none();
    });
    table.add(":CBCYcle:STATe?", "cbcycle.state",
              [&run](const Request&) { return Reply::withText(CycleRun::StateText(run.state())); });
    table.add(":SIMulator:CBCYcle:FAULt", "sim.cbcycle.fault", [&run](const Request& r) {
        run.arm(r.command.args);
        return Reply::none();
    });
    table.add(":SIMulator:CBCYcle:FAULt?", "sim.cbcycle.fault",
              [&run](const Request&) { return Reply::withText(run.fault()); });
}

} // namespace sim::analyser

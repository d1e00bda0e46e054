/*
 * Runs one integration state machine per element and ties it to the command table. Nothing ticks
 * in the background: each operation on an element first calls advance, which adds the time since
 * the last call, multiplied by the current rates, and applies the timer and mode read from the
 * table's settings. The command handlers and the returned totals share one Machine, so a query
 * sees what the commands did. Since a whole stretch is counted at the rates found when it is
 * settled, advanceAll has to run before those rates change.
 */
#include "sim/analyser/Integration.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

namespace sim::analyser {

namespace {

using Clock = std::chrono::steady_clock;

enum class State { Reset, Start, Stop, TimeUp };

const char* StateText(State s)
{
    switch (s) {
    case State::Start:
        return "START";
    case State::Stop:
        return "STOP";
    case State::TimeUp:
        return "TIMEUP";
    case State::Reset:
        break;
    }
    return "RESET";
}

// The modes in long form; the instrument answers the upper-case head.
constexpr std::array<std::pair<const char*, const char*>, 4> kModes = {
    {{"NORMAL", "NORM"}, {"CONTINUOUS", "CONT"}, {"RNORMAL", "RNOR"}, {"RCONTINUOUS", "RCON"}}};

// Takes either form in any case but stores the short one, so "Continuous" becomes "CONT"; advance
// compares the setting with these short upper-case words.
std::optional<std::string> ModeKeyword(std::string_view arg)
{
    const std::string a(arg);
    for (const auto& [longForm, shortForm] : kModes)
        if (strcasecmp(a.c_str(), longForm) == 0 || strcasecmp(a.c_str(), shortForm) == 0)
            return std::string(shortForm);
    return std::nullopt;
}

// "h,m,s": three non-negative integers, minutes and seconds below 60.
std::optional<std::string> TimerText(std::string_view arg)
{
    std::array<long, 3> v{};
    std::string rest(arg);
    const char* p = rest.c_str();
    for (size_t i = 0; i < 3; ++i) {
        char* end = nullptr;
        v[i] = std::strtol(p, &end, 10);
        // strtol leaves end at p when a field holds no number, which refuses "1,,0"; hours have
        // their own limit below.
        if (end == p || v[i] < 0 || (i > 0 && v[i] > 59))
            return std::nullopt;
        p = end;
        if (i < 2) {
            if (*p != ',')
                return std::nullopt;
            ++p;
        }
    }
    if (*p != '\0' || v[0] > 10000)
        return std::nullopt;
    // Rebuilding the text from the numbers drops padding: "01,05,0" is stored as "1,5,0".
    return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
}

// Expects text in the form TimerText makes: "1,30,15" gives 3600 + 1800 + 15 = 5415 seconds. Parts
// that cannot be read count as 0.
double TimerSeconds(const std::string& text)
{
    long h = 0, m = 0, s = 0;
    std::sscanf(text.c_str(), "%ld,%ld,%ld", &h, &m, &s);
    return 3600.0 * static_cast<double>(h) + 60.0 * static_cast<double>(m) + static_cast<double>(s);
}

// One element's integration. The field since matters only in state Start: start sets it and
// advance moves it on, so that no stretch is counted twice.
struct Element {
    State state = State::Reset;
    double seconds = 0; // integrated time up to `since`
    IntegrationFields totals{};
    double since = 0; // seconds of the machine's clock
};

// The fields that add up over time; the rest (the maximum power, the efficiencies) are taken as they stand.
constexpr std::size_t kSummedFields = layout::p_max;

// Elements are numbered from 1 outside and stored from 0; at does the conversion without a range
// check, so numbers from a command go through targets first. The clock and rates are called on
// demand, and the table is held by reference, so it must outlive the machine.
class Machine : public IntegrationTotals {
public:
    Machine(CommandTable& table, int elements, IntegrationRates rates, IntegrationClock clock)
        : m_table(table), m_elements(static_cast<size_t>(std::max(elements, 1))), m_rates(std::move(rates)),
          m_clock(std::move(clock))
    {
    }

    void advanceAll() override
    {
        for (size_t e = 1; e <= m_elements.size(); ++e)
            advance(static_cast<int>(e));
    }
    double seconds(int e) override
    {
        advance(e);
        return at(e).seconds;
    }
    IntegrationFields values(int e) override
    {
        advance(e);
        return at(e).totals;
    }

    // The elements an argument names (1-based), all for none; nullopt when it names one not fitted.
    std::optional<std::vector<int>> targets(const std::string& args) const
    {
        std::vector<int> out;
        if (args.empty()) {
            for (size_t e = 1; e <= m_elements.size(); ++e)
                out.push_back(static_cast<int>(e));
            return out;
        }
        const char* p = args.c_str();
        // Spaces are allowed around numbers and a repeated element stays in the list twice. With
        // four elements "1, 3" gives 1 and 3, while "1,9" and "1," give nullopt, so no part of a
        // bad list is acted on.
        while (true) {
            char* end = nullptr;
            const long e = std::strtol(p, &end, 10);
            if (end == p || e < 1 || e > static_cast<long>(m_elements.size()))
                return std::nullopt;
            out.push_back(static_cast<int>(e));
            while (*end == ' ')
                ++end;
            if (*end == '\0')
                return out;
            if (*end != ',')
                return std::nullopt;
            p = end + 1;
        }
    }

    void start(int e)
    {
        Element& el = at(e);
        advance(e);
        // A timed-up element is left as it is until a reset. Setting since here keeps the time
        // spent stopped out of the integration, while seconds and totals carry on from where they
        // were held.
        if (el.state == State::Reset || el.state == State::Stop) {
            el.state = State::Start;
            el.since = now();
        }
    }
    void stop(int e)
    {
        advance(e);
        if (at(e).state == State::Start)
            at(e).state = State::Stop;
    }
    // Leaves a running element untouched, which is why the reset command calls stop first.
    void reset(int e)
    {
        advance(e);
        if (at(e).state != State::Start)
            at(e) = Element{};
    }
    State state(int e)
    {
        advance(e);
        return at(e).state;
    }
    State common()
    {
        bool stopped = false, timedUp = false;
        for (size_t e = 1; e <= m_elements.size(); ++e) {
            const State s = state(static_cast<int>(e));
            // One running element decides the answer; the other states can be ranked only after
            // all elements have been seen.
            if (s == State::Start)
                return State::Start;
            stopped = stopped || s == State::Stop;
            timedUp = timedUp || s == State::TimeUp;
        }
        return stopped ? State::Stop : timedUp ? State::TimeUp : State::Reset;
    }

private:
    Element& at(int e) { return m_elements[static_cast<size_t>(e - 1)]; }
    double now() const
    {
        if (m_clock)
            return m_clock();
        return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    }

    // Brings a running element's time up to now: at its timer it times up, or starts over in the
    // continuous modes.
    void advance(int e)
    {
        Element& el = at(e);
        if (el.state != State::Start)
            return;
        const double at = now();
        // A clock that steps back counts as no time rather than taking some away.
        double dt = std::max(0.0, at - el.since);
        el.since = at;
        const double timer = TimerSeconds(m_table.settingValue(":INTEGrate:TIMer#", {e}).value_or("0,0,0"));
        // A timer of 0 sets no limit. With a timer of 60, 50 seconds counted and 75 more passed, a
        // continuous mode keeps 125 mod 60 = 5 seconds for the new run, while the other modes
        // count just 10 and time up at 60.
        if (timer > 0 && el.seconds + dt >= timer) {
            const std::string mode = m_table.settingValue(":INTEGrate:MODE").value_or("NORM");
            if (mode == "CONT" || mode == "RCON") {
                // It starts over at the timer: what ran past it belongs to the new run.
                dt = std::fmod(el.seconds + dt, timer);
                // Cleared only after the remainder is taken, as that needs the old seconds.
                el.seconds = 0;
                el.totals = {};
            } else {
                dt = timer - el.seconds;
                el.state = State::TimeUp;
            }
        }
        el.seconds += dt;
        // Without rates the time and states still move on, and the totals stay 0.
        if (!m_rates)
            return;
        const IntegrationFields rate = m_rates(e);
        // A rate of 0.5 over 10 seconds adds 5 to a summed field; from p_max on, the field is
        // overwritten with the latest value.
        for (std::size_t k = 0; k < rate.size(); ++k)
            el.totals[k] = k < kSummedFields ? el.totals[k] + rate[k] * dt : rate[k];
    }

    CommandTable& m_table;
    std::vector<Element> m_elements;
    IntegrationRates m_rates;
    IntegrationClock m_clock;
};

} // namespace

// Each handler holds the machine by shared pointer, so it lives as long as any of them or the
// returned totals do.
std::shared_ptr<IntegrationTotals> AddIntegrationCommands(CommandTable& t, int elements,
                                                          IntegrationRates rates, IntegrationClock clock)
{
    auto machine = std::make_shared<Machine>(t, elements, std::move(rates), std::move(clock));
    t.addSetting(":INTEGrate:MODE", "integrate.mode", "NORM", ModeKeyword);
    // The timer without a number is the whole instrument's: it sets every element's.
    t.addSetting(":INTEGrate:TIMer#", "integrate.timer", "0,0,0", TimerText,
                 [&t, elements](const std::string& value, const std::vector<int>& suffixes) {
                     // A missing number and 0 both mean the whole instrument. The value is copied
                     // to every element because advance reads the numbered timers alone.
                     if (!suffixes.empty() && suffixes[0] != 0)
                         return;
                     for (int e = 1; e <= elements; ++e)
                         t.setSettingValue(":INTEGrate:TIMer#", value, {e});
                 });
    using Action = void (Machine::*)(int);
    // A named pair, not a structured binding: the fuzz build's clang cannot capture a binding in a lambda.
    for (const std::pair<const char*, Action>& command :
         {std::pair<const char*, Action>{":INTEGrate:STARt", &Machine::start},
          {":INTEGrate:STOP", &Machine::stop}}) {
        const Action action = command.second;
        t.add(command.first, "integrate.control", [machine, action](const Request& r) {
            // A refused list changes nothing, and the client gets the same empty reply as after a
            // success.
            if (auto list = machine->targets(r.command.args))
                for (int e : *list)
                    ((*machine).*action)(e);
            return Reply::none();
        });
    }
    // A running integration is stopped before it is cleared.
    t.add(":INTEGrate:RESet", "integrate.control", [machine](const Request& r) {
        if (auto list = machine->targets(r.command.args))
            for (int e : *list) {
                // After stop the element cannot be running, so reset clears it; for a timed-up
                // element stop does nothing and reset still applies.
                machine->stop(e);
                machine->reset(e);
            }
        return Reply::none();
    });
    t.add(":INTEGrate:STATe?", "integrate.state", [machine](const Request& r) {
        if (r.command.args.empty())
            return Reply::withText(StateText(machine->common()));
        auto list = machine->targets(r.command.args);
        // An argument must name exactly one fitted element; "1,2" or an unknown number answers
        // "ERROR".
        if (!list || list->size() != 1)
            return Reply::withText("ERROR");
        return Reply::withText(StateText(machine->state(list->front())));
    });
    return machine;
}

} // namespace sim::analyser

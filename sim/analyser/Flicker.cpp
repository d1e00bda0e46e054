/*
 * Plays a flicker measurement whose values come from an optional text profile. Parse() turns the
 * profile's lines into per-element, per-period values, and FlickerRun steps through its states by
 * counting calls of beginUpdate(), not by a clock. Each call first fills the content of every
 * element and then advances the state, so an update that ends a period already carries that
 * period's Pst. FlickerCurves() separately derives a waveform and its cumulative distribution from
 * one Pst.
 */
#include "sim/analyser/Flicker.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace sim::analyser {

std::optional<FlickerProfile> FlickerProfile::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the flicker profile " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

// Elements are written from 1 and stored from 0, while periods count from 0 in both: a line
// starting "2 0" fills key {1, 0}. A repeated key takes the later line's values. The first bad
// line ends the parse with its number in error; empty text gives a profile of defaults.
std::optional<FlickerProfile> FlickerProfile::Parse(const std::string& text, std::string& error)
{
    FlickerProfile p;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto whole = [](double v, double lo, double hi) {
        return std::isfinite(v) && v == std::floor(v) && v >= lo && v <= hi;
    };
    while (std::getline(lines, line)) {
        ++number;
        // Without a '#', find() returns npos and substr() keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string first;
        if (!(words >> first))
            continue;
        auto bad = [&] {
            error = "flicker profile line " + std::to_string(number) + ": \"" + line + "\"";
            return std::nullopt;
        };
        std::vector<double> values;
        double v;
        while (words >> v)
            values.push_back(v);
        // Reading stops at the end of the line or at a word that is no number; only the first sets
        // eof, so trailing text is refused.
        if (!words.eof() ||
            std::any_of(values.begin(), values.end(), [](double x) { return !std::isfinite(x); }))
            return bad();
        if (first == "plt") {
            if (values.size() != 2 || !whole(values[0], 1, 7))
                return bad();
            p.m_plt[static_cast<std::uint32_t>(values[0]) - 1] = values[1];
            continue;
        }
        char* end = nullptr;
        const double element = std::strtod(first.c_str(), &end);
        if (*end != '\0' || !whole(element, 1, 7) || values.size() != 5 || !whole(values[0], 0, 1e6))
            return bad();
        p.m_periods[{static_cast<std::uint32_t>(element) - 1, static_cast<std::uint32_t>(values[0])}] =
            FlickerPeriodValues{values[1], values[2], values[3], values[4]};
    }
    return p;
}

FlickerPeriodValues FlickerProfile::at(std::uint32_t element, std::uint32_t period) const
{
    const auto it = m_periods.find({element, period});
    return it == m_periods.end() ? FlickerPeriodValues{} : it->second;
}

double FlickerProfile::plt(std::uint32_t element) const
{
    const auto it = m_plt.find(element);
    return it == m_plt.end() ? 0.4 : it->second;
}

FlickerRun::FlickerRun(std::uint32_t initUpdates, std::uint32_t periodUpdates,
                       std::optional<FlickerProfile> profile)
    : m_initUpdates(initUpdates), m_periodUpdatesOption(periodUpdates), m_profile(std::move(profile))
{
}

void FlickerRun::begin(std::uint32_t periodCount, std::uint32_t pltN, std::uint32_t intervalSeconds)
{
    m_periodCount = std::max<std::uint32_t>(periodCount, 1);
    m_pltN = std::max<std::uint32_t>(pltN, 1);
    // An option of 0 leaves the period's length to the interval, counted as one update per second.
    m_periodUpdates =
        m_periodUpdatesOption ? m_periodUpdatesOption : std::max<std::uint32_t>(intervalSeconds, 1);
    m_state = Initialize;
    m_initLeft = m_initUpdates;
    m_synchronised = false;
    m_inPeriod = 0;
    m_completed = 0;
    // Emptied so that the resize in beginUpdate() refills it with 0, and no Pst of an earlier run
    // shows.
    m_lastPst.clear();
}

// From Ready the arguments are ignored and the run goes on with its completed count, last Pst and
// synchronisation. Any other state starts over with initialisation.
void FlickerRun::start(bool dmaxTest, std::uint32_t periodCount, std::uint32_t pltN,
                       std::uint32_t intervalSeconds)
{
    if (m_state == Ready) { // the dmax test's next switching
        m_state = Start;
        m_inPeriod = 0;
        return;
    }
    m_dmax = dmaxTest;
    begin(periodCount, pltN, intervalSeconds);
}

void FlickerRun::initialize(std::uint32_t periodCount, std::uint32_t pltN, std::uint32_t intervalSeconds)
{
    m_dmax = true;
    begin(periodCount, pltN, intervalSeconds);
}

void FlickerRun::reset()
{
    m_state = Reset;
    m_inPeriod = 0;
    m_completed = 0;
}

const char* FlickerRun::stateKeyword() const
{
    switch (m_state) {
    case Initialize:
        return "INITIALIZE";
    case Ready:
        return "READY";
    case Start:
        return "START";
    case Complete:
        return "COMPLETE";
    case Reset:
        break;
    }
    return "RESET";
}

std::uint32_t FlickerRun::currentCount() const
{
    // Once synchronised, the period under way counts too: with 2 completed, the answer is 3.
    return m_state == Start && m_synchronised ? m_completed + 1 : m_completed;
}

// With 2 initial updates, 3 per period and 2 periods, updates 1 and 2 initialise, 3 synchronises,
// 4 to 6 make the first period and 7 to 9 the second, after which the state is Complete.
void FlickerRun::beginUpdate(std::uint32_t elements)
{
    m_lastPst.resize(elements, 0.0);
    m_content.assign(elements, FlickerElementContent{});
    // Taken before m_completed is raised below, so the Pst at a period's end is looked up for the
    // period that just ended.
    const std::uint32_t period = m_completed;
    for (std::uint32_t e = 0; e < elements; ++e) {
        const FlickerPeriodValues v = m_profile ? m_profile->at(e, period) : FlickerPeriodValues{};
        auto& c = m_content[e];
        c.dc = v.dc;
        c.dmax = v.dmax;
        c.dt = v.dt;
        c.pst = m_lastPst[e];
        c.plt = m_profile ? m_profile->plt(e) : 0.4;
    }
    switch (m_state) {
    case Initialize:
        // The test keeps the unsigned counter from wrapping when no initial updates are set; such
        // a run still spends one update here.
        if (m_initLeft > 0)
            --m_initLeft;
        if (m_initLeft == 0)
            m_state = Start; // the next update is the measurement's first
        return;
    case Start:
        break;
    default:
        return;
    }
    // The first update after initialisation only synchronises and is not counted into the period.
    // A dmax test resumed from Ready skips this, as the flag stays set.
    if (!m_synchronised) {
        m_synchronised = true;
        return;
    }
    ++m_inPeriod;
    if (m_inPeriod < m_periodUpdates)
        return;
    // The period ends with this update: its Pst, and a Plt every Plt-count periods.
    ++m_completed;
    m_inPeriod = 0;
    for (std::uint32_t e = 0; e < elements; ++e) {
        auto& c = m_content[e];
        c.pst = m_lastPst[e] = m_profile ? m_profile->at(e, period).pst : FlickerPeriodValues{}.pst;
        c.pstNew = true;
        c.pltNew = !m_dmax && m_completed % m_pltN == 0;
    }
    // A dmax test pauses after each period whatever the period count, and waits in Ready for the
    // next start().
    if (m_dmax)
        m_state = Ready;
    else if (m_completed >= m_periodCount)
        m_state = Complete;
}

// The caller provides room for 4800 floats in ifs and 2048 in cpf, which holds pairs of level and
// percentage of samples above it.
void FlickerCurves(double pst, float* ifs, float* cpf)
{
    constexpr int kRamp = 480, kSamples = 4800, kPairs = 1024;
    // The constant part keeps the ramp rising even for a Pst of 0, which the binary search below
    // relies on. A Pst of 0.4 gives a peak of 0.9.
    const double amplitude = 0.1 + 2.0 * std::max(0.0, pst);
    float ramp[kRamp];
    for (int m = 0; m < kRamp; ++m)
        ramp[m] = static_cast<float>(amplitude * (m + 1) / kRamp);
    for (int k = 0; k < kSamples; ++k)
        ifs[k] = ramp[k % kRamp];
    for (int j = 0; j < kPairs; ++j) {
        // The levels are spaced logarithmically over six decades, from 0.01 at j = 0 to 10000 at j
        // = 1023.
        const auto level = static_cast<float>(0.01 * std::pow(10.0, 6.0 * j / (kPairs - 1)));
        // The ramp rises, so the samples above a level are those after its last sample at or below it.
        const auto above = static_cast<int>(ramp + kRamp - std::upper_bound(ramp, ramp + kRamp, level));
        cpf[2 * j] = level;
        // The ramp fits 10 times into the samples, so counting one ramp is enough. At a peak of
        // 0.9 and level 0.01, 475 of 480 steps lie above, giving about 98.96 percent.
        cpf[2 * j + 1] = static_cast<float>(100.0 * above * (kSamples / kRamp) / kSamples);
    }
}

} // namespace sim::analyser

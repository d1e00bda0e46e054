#pragma once

// The flicker measurement of the QW760 family: the state the analyser reports, the observation periods it
// counts on the update clock and the values each update's flicker section carries.
//
// :FLICker:STARt (from RESET) and :FLICker:INITialize begin the initialisation (INITIALIZE); after the
// initialisation updates the measurement runs (START). Its first update synchronises; the observation
// periods count from the next one, each `periodUpdates` long. The last update of a period carries the
// period's Pst (its flag set for that update only), and every Plt-count periods a Plt. A flicker test
// ends in COMPLETE after its period count; the dmax test (:FLICker:MEASurement DMAX) waits in READY after
// each period until the next :FLICker:STARt. :FLICker:RESet ends either at once.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim::analyser {

// What one element reports in one period: the profile's values (or their defaults).
struct FlickerPeriodValues {
    double pst = 0.3, dc = 0.5, dmax = 1.0, dt = 0.0;
};

// A test's profile: lines "element period pst dc dmax dt" (element from 1, period from 0) and
// "plt element value"; '#' begins a comment. Values not named keep their defaults.
class FlickerProfile {
public:
    static std::optional<FlickerProfile> Load(const std::string& path, std::string& error);
    static std::optional<FlickerProfile> Parse(const std::string& text, std::string& error);
    FlickerPeriodValues at(std::uint32_t element, std::uint32_t period) const;
    double plt(std::uint32_t element) const;

private:
    std::map<std::pair<std::uint32_t, std::uint32_t>, FlickerPeriodValues> m_periods;
    std::map<std::uint32_t, double> m_plt;
};

// The instantaneous flicker sensation (IFS) samples and cumulative probability (CPF) points that an update
// carries for an element whose Pst reads pst, in a closed form a test predicts: the samples are ten rising
// ramps A × m / 480 (m = 1 … 480, in single precision) with A = 0.1 + 2 × pst; the levels are 0.01 ×
// 10^(6 j / 1023) (j = 0 … 1023, 0.01 to 10000), each with the exact share in percent of the samples above
// it. ifs holds 4800 samples, cpf 1024 (level, percent) pairs one after the other.
void FlickerCurves(double pst, float* ifs, float* cpf);

// The flicker section's content of one update, per element.
struct FlickerElementContent {
    double dc = 0, dmax = 0, dt = 0, pst = 0, plt = 0;
    bool pstNew = false, pltNew = false;
};

class FlickerRun {
public:
    enum State : std::uint32_t { Reset = 0, Initialize = 1, Ready = 2, Start = 3, Complete = 4 };

    FlickerRun(std::uint32_t initUpdates, std::uint32_t periodUpdates, std::optional<FlickerProfile> profile);

    // Commands; `dmaxTest` is :FLICker:MEASurement DMAX, `periodCount` :FLICker:COUNt, `pltN`
    // :FLICker:PLT:NVALue, `intervalSeconds` :FLICker:INTerval in seconds (the period's updates when
    // --flicker-period-updates is not given, at one update a second).
    void start(bool dmaxTest, std::uint32_t periodCount, std::uint32_t pltN, std::uint32_t intervalSeconds);
    void initialize(std::uint32_t periodCount, std::uint32_t pltN, std::uint32_t intervalSeconds);
    void reset();

    // One update begins: the state moves on and the update's section content is made.
    void beginUpdate(std::uint32_t elements);

    State state() const { return m_state; }
    const char* stateKeyword() const;
    std::uint32_t completed() const { return m_completed; }
    // The running period, from 1 (the completed count while none runs).
    std::uint32_t currentCount() const;
    // Updates into the running period.
    std::uint32_t periodTime() const { return m_inPeriod; }
    const std::vector<FlickerElementContent>& content() const { return m_content; }

private:
    void begin(std::uint32_t periodCount, std::uint32_t pltN, std::uint32_t intervalSeconds);

    std::uint32_t m_initUpdates;
    std::uint32_t m_periodUpdatesOption; // 0: the interval's seconds
    std::optional<FlickerProfile> m_profile;
    State m_state = Reset;
    bool m_dmax = false;
    bool m_synchronised = false;
    std::uint32_t m_periodUpdates = 60, m_periodCount = 12, m_pltN = 12;
    std::uint32_t m_initLeft = 0, m_inPeriod = 0, m_completed = 0;
    std::vector<FlickerElementContent> m_content;
    std::vector<double> m_lastPst;
};

} // namespace sim::analyser

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim::qw750 {

// A voltage dip on the supply of a three-phase wiring group, as a ride-through test makes one: the three
// phase voltages fall to a residual share for a while, the unit under test feeds reactive current after a
// delay while the voltage is low, and its active power falls with the voltage and comes back at a ramp.
struct DipPlan {
    double start = 0;      // s from the model's time 0 (the first update after it starts)
    double length = 0;     // s; 0: no dip (the steady supply)
    double residual = 100; // % of the voltage during the dip
    double iq = 0;         // A (rms, each phase) of reactive current during the dip
    double qDelayMs = 0;   // the reactive current begins this long after the dip's start
    double pRamp = 0;      // %/s of the power before the dip at which it comes back; 0: at once (to kRampEnd)
    bool dips() const { return length > 0; }
};

// "<start s>,<length s>,<residual %>" (start >= 0, length > 0, residual 0 to 100) into the plan's dip;
// false (the plan unchanged) otherwise.
bool ParseDipText(std::string_view text, DipPlan& plan);
// The dip model's command-line options (--dip, --dip-iq, --dip-q-delay, --p-ramp): true when name is
// one of them; error is set when its value is refused.
bool ParseDipOption(const std::string& name, const std::string& value, DipPlan& plan, std::string& error);
// The plan as ":SIMulator:DIP?" answers it: "<start>,<length>,<residual>,<iq>,<q delay ms>,<ramp>".
std::string DipText(const DipPlan& plan);

// The signal of the dip model: phase k (0, 1, 2) of the group at 0, -120 and -240 degrees of a 50 Hz
// supply of kPhaseVolts, its current kActiveAmps in phase with the voltage plus the reactive current a
// quarter period behind it; the element after the group measures the DC link of kDcLinkVolts, its current
// the active power over the link voltage. Time t in seconds from the model's time 0.
class DipModel {
public:
    static constexpr double kPhaseVolts = 230.0;
    static constexpr double kActiveAmps = 10.0;
    static constexpr double kDcLinkVolts = 650.0;
    static constexpr double kFrequency = 50.0;
    // The power settles this share above the power before the dip at the end of its ramp (or at once
    // without a ramp), as a unit whose set point lies a little over it does, so that the return to that
    // power is always reached.
    static constexpr double kRampEnd = 1.005;

    // firstElement: the group's first element (the group is three elements, the DC link the fourth).
    explicit DipModel(DipPlan plan, std::uint32_t firstElement = 0) : m_plan(plan), m_first(firstElement) {}

    const DipPlan& plan() const { return m_plan; }
    std::uint32_t firstElement() const { return m_first; }

    // The share of the voltage at t (residual / 100 inside the dip, else 1).
    double voltageShare(double t) const;
    // The rms active and reactive current of each phase at t.
    double activeAmps(double t) const;
    double reactiveAmps(double t) const;

    double voltage(int phase, double t) const;
    double current(int phase, double t) const;

    // The samples of element e at t when the model drives it (the group's three elements and the DC
    // link behind them); false leaves u and i alone.
    bool sample(std::uint32_t e, double t, double& u, double& i) const;

    // What the instrument computes for a raw-wave row at t: the positive-sequence line voltage, the
    // total active, reactive and apparent power, the active and reactive current of a phase, the power
    // factor.
    struct Computed {
        double u = 0, p = 0, q = 0, ip = 0, iq = 0, pf = 0, s = 0;
    };
    Computed computed(double t) const;

private:
    DipPlan m_plan;
    std::uint32_t m_first;
};

// The raw-wave CSV of the instrument for seconds of the model, a row every 20 us: three title lines
// (the names quoted, CR LF line ends), "PointCount", the start, the channels, the frequency,
// "SampleInterval", the offset, "Data", then one row per sample: the time, CH1 to CH6 (the first phase's
// voltage, the third's, the second's, then their currents in that order, as the instrument stores them)
// and U, P, Q, IP, IQ, PF, S. The instrument's computed columns are 0 in the first row (nothing is
// computed yet). The rows are the samples of a 20 ms recording of 500 points a record, their times reckoned
// as the records reckon theirs. The file is written under a hidden name and renamed when complete; false
// with a message.
bool WriteRawWave(const std::string& path, const DipModel& model, double seconds, std::string& error);

// The raw-wave file's row interval.
inline constexpr double kRawWaveInterval = 2e-5;

} // namespace sim::qw750

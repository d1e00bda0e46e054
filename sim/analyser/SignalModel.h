#pragma once

#include "sim/analyser/Scenario.h"

#include <complex>
#include <optional>
#include <cstdint>
#include <vector>

namespace sim::analyser {

// The signal the simulated analyser measures: a 50 Hz three-phase supply feeding a non-linear load.
// Element e sits on phase e mod 3 (0, -120, -240 degrees); each element differs a little in amplitude
// and load angle, so that a reader that mixes up elements shows it. Voltages carry a few per cent of odd
// harmonics, currents more; both have a small DC offset. With a motor input the extra trace is the shaft
// torque with a ripple at the sixth harmonic.
class SignalModel {
public:
    static constexpr double kFrequency = 50.0;
    static constexpr double kSpeedRpm = 1480.0;
    static constexpr double kSyncSpeedRpm = 1500.0;
    static constexpr double kTorqueNm = 12.5;
    static constexpr double kTorqueRipple = 0.4; // peak, at 6 x the supply frequency

    struct Component {
        int order;
        std::complex<double> phasor; // rms magnitude, phase of the sine
    };

    // load scales every current and turns it by (load - 1) x 100 degrees more lag: 1 is the steady load
    // the tests reckon with; the run command's simulators let it wander so that live values move.
    explicit SignalModel(std::uint32_t elements, double load = 1.0);
    // A scenario's signal: element e on phase e mod 3 carries a pure sine of U volts and a current whose
    // fundamental is P / (U |lambda|), lagging by acos |lambda| (leading for a negative lambda, turned
    // by half a period for a negative P), with the harmonic currents of harm at n times the
    // fundamental's phase; no DC.
    SignalModel(std::uint32_t elements, const std::vector<ElementSignal>& perElement);

    // Sets the rms magnitude of one current order (n >= 2) of an element; an order it lacks is added at n
    // times the fundamental's phase. Element or order out of range: nothing happens.
    void setCurrentMagnitude(std::uint32_t element, int order, double amps);

    std::uint32_t elements() const { return m_elements; }
    double voltage(std::uint32_t element, double t) const;
    double current(std::uint32_t element, double t) const;
    double torque(double t) const;

    // Phasor (rms) of one harmonic order; order 0 gives the DC value as a real number.
    std::complex<double> voltageAt(std::uint32_t element, int order) const;
    std::complex<double> currentAt(std::uint32_t element, int order) const;
    int highestOrder() const { return m_highestOrder; }

    // What a scenario's element reports as given in place of what its waveform measures: freqU and freqI,
    // Uthd and CfU. Absent for the built-in signal.
    struct Reported {
        double frequency = kFrequency;
        double uThd = 0;
        double uCf = 0;
    };
    const std::optional<Reported>& reported(std::uint32_t element) const;

private:
    struct Element {
        double uDc = 0;
        double iDc = 0;
        std::vector<Component> u;
        std::vector<Component> i;
    };
    static double evaluate(double dc, const std::vector<Component>& components, double t);
    static std::complex<double> at(double dc, const std::vector<Component>& components, int order);

    std::uint32_t m_elements;
    std::vector<Element> m_model;
    std::vector<std::optional<Reported>> m_reported;
    int m_highestOrder = 13;
};

} // namespace sim::analyser

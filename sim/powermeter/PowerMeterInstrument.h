#pragma once

#include "sim/Faults.h"
#include "sim/Instrument.h"
#include "sim/analyser/Scenario.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::powermeter {

// QW41, QW41H, QW43, QW45, QW46 and QW46H are power meters.
bool IsPowerMeterModel(std::string_view model);
// 1 for QW41 and QW41H, 3 for the others.
unsigned ElementCount(std::string_view model);

// The simulated meter's element values. Deterministic, so that a test can compute what a reply carries.
// element: 1 to 3; function: the numeric-item function number (U 1, I 2, P 3 ...); order: 0 the DC value,
// 1 to 50 the harmonic orders, -1 the total.
// reading: the number of numeric-value replies the meter sent before this one. The supply voltage and the
// load drift slowly with it (VoltageFactor, LoadFactor), so that a live view sees its values move;
// reading 0 is the undisturbed signal.
// The integration values (TIME, WH ... AHM) and the sum element (SIGMA) are not in this model: the meter
// integrates while its integration runs, and gathers the sum from the elements of its wiring group
// (SigmaElements); NormalValue answers NaN for them.
double NormalValue(int function, int element, unsigned reading = 0);
double HarmonicValue(int function, int element, int order, unsigned reading = 0);
// One sampled pair (voltage, current) of an element (1 to 3) at sample s (0 to 1023).
float WaveVoltage(int element, int sample, unsigned reading = 0);
float WaveCurrent(int element, int sample, unsigned reading = 0);
// The voltage swings by 2 % over 40 readings, the load current by 10 % over 64 readings (10 s and 16 s at
// the default rate of 0.25 s); both are 1 at reading 0.
double VoltageFactor(unsigned reading);
double LoadFactor(unsigned reading);
// The elements whose values the sum element gathers under a wiring (":INPut:WIRing" keyword), in order;
// empty when the wiring forms no group (single-phase elements, a one-element meter): the sum then answers
// "------". Elements 1 and 3 for the single-phase three-wire and three-phase three-wire wirings, all three
// for three-phase four-wire and three-voltage three-current, elements 2 and 3 (the three-phase three-wire
// output) for one single-phase input and a three-phase output (I1O3).
std::vector<int> SigmaElements(std::string_view wiring, unsigned elements);

// A power meter on a TCP link: commands and text replies end with a line feed; the wave query answers a
// binary block behind a 4-byte little-endian length. Every setting is kept and read back; the numeric
// value queries answer the configured items from the value model above.
//
// The integration runs in real time: while it is started its time grows, and every element's energies and
// charges grow by the element's power and current of the reading each stretch ends in; stopping holds them,
// resetting sets them to 0. In NORMal mode a timer (":INTEGrate:TIMer h,m,s", 0 = none) stops it when the
// time reaches it (state TIMEUP); in CONTinuous mode it then starts over from 0.
//
// With a scenario (--scenario) every element holds the scenario's U, P, lambda, f, thd and cf steady in
// place of the drifting model: I = P / (U |lambda|), S = U I, Q = sqrt(S^2 - P^2), the voltage peaks +-cf U,
// the current peaks +-sqrt(2) I, both frequencies f and the voltage THD thd (%). The scenario's time is the
// update clock: each numeric reading stands one :RATE interval after the one before, from t = 0.
//
// ":SIMulator:HISTory?" answers the headers received since ":SIMulator:HISTory:CLEar", as the QW750 does.
class PowerMeterInstrument : public Instrument {
public:
    PowerMeterInstrument(std::string model, FaultPlan& faults,
                         std::optional<analyser::Scenario> scenario = std::nullopt);
    void received(const Command& command) override;

    CommandTable& commands() override { return m_table; }
    std::string frame(const Reply& reply) const override;

    bool remote() const { return m_remote; }

private:
    struct Item {
        int function = 0;
        int element = 0;
    };
    struct Integration {
        std::string state = "RESET"; // RESET, START, STOP or TIMEUP
        double seconds = 0;
        double wh[4] = {}; // by element 1 to 3
        double ah[4] = {};
        std::chrono::steady_clock::time_point since; // the start of the stretch not counted yet
    };
    void buildTable(FaultPlan& faults);
    int CrestFactor() const;
    // Counts the running integration up to now at the values of that reading.
    void advanceIntegration(unsigned reading);
    double integrationValue(int function, int element) const;
    double sigmaValue(int function, unsigned reading) const;
    // The value model's value, or the scenario's where it names the function.
    double elementValue(int function, int element, unsigned reading) const;
    std::string normalValues();
    std::string listValues() const;
    std::vector<std::uint8_t> wave() const;

    std::string m_model;
    unsigned m_elements;
    CommandTable m_table;
    std::map<int, Item> m_normalItems;
    std::map<int, Item> m_listItems;
    std::map<std::string, std::string> m_storeItems; // "<function>,<element>" -> "ON"/"OFF"
    Integration m_integration;
    bool m_refuseStore = false;
    std::string m_currentRangeText; // the last current range text taken
    std::mutex m_logLock;
    std::vector<std::string> m_storeLog; // the store items taken, in order
    bool m_remote = true;
    std::optional<analyser::Scenario> m_scenario;
    std::vector<analyser::ElementSignal> m_signal; // the scenario's values of the current reading
    double m_clock = 0;                            // the scenario time of the next reading
    std::vector<std::string> m_history;
    // The next reading's number, and the number of the last one the normal values were sent for: the list
    // values and the wave that follow belong to the same reading. Sessions may run on their own threads.
    std::atomic<unsigned> m_nextReading{0};
    std::atomic<unsigned> m_reading{0};
};

} // namespace sim::powermeter

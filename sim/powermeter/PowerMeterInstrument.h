#pragma once

#include "sim/Faults.h"
#include "sim/Instrument.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sim::powermeter {

// QW41, QW41H, QW43, QW45, QW46 and QW46H are power meters.
bool IsPowerMeterModel(std::string_view model);
// 1 for QW41 and QW41H, 3 for the others.
unsigned ElementCount(std::string_view model);

// The simulated meter's measured values. Deterministic, so that a test can compute what a reply carries.
// element: 1 to 3, 4 the sum group; function: the numeric-item function number (U 1, I 2, P 3 ...);
// order: 0 the DC value, 1 to 50 the harmonic orders, -1 the total.
double NormalValue(int function, int element);
double HarmonicValue(int function, int element, int order);
// One sampled pair (voltage, current) of an element (1 to 3) at sample s (0 to 1023).
float WaveVoltage(int element, int sample);
float WaveCurrent(int element, int sample);

// A power meter on a TCP link: commands and text replies end with a line feed; the wave query answers a
// binary block behind a 4-byte little-endian length. Every setting is kept and read back; the numeric
// value queries answer the configured items from the value model above.
class PowerMeterInstrument : public Instrument {
public:
    PowerMeterInstrument(std::string model, FaultPlan& faults);

    CommandTable& commands() override { return m_table; }
    std::string frame(const Reply& reply) const override;

    bool remote() const { return m_remote; }

private:
    struct Item {
        int function = 0;
        int element = 0;
    };
    void buildTable(FaultPlan& faults);
    std::string normalValues() const;
    std::string listValues() const;
    std::vector<std::uint8_t> wave() const;

    std::string m_model;
    unsigned m_elements;
    CommandTable m_table;
    std::map<int, Item> m_normalItems;
    std::map<int, Item> m_listItems;
    std::map<std::string, std::string> m_storeItems; // "<function>,<element>" -> "ON"/"OFF"
    std::string m_integrateState = "RESET";
    bool m_remote = true;
};

} // namespace sim::powermeter

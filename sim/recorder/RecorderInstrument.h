#pragma once

#include "sim/Faults.h"
#include "sim/Instrument.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim::recorder {

// MXR900 is the data recorder (6 elements, two channels each: voltage, current).
bool IsRecorderModel(std::string_view model);
inline constexpr unsigned kElements = 6;
inline constexpr unsigned kChannels = 2 * kElements;
inline constexpr double kSamplingRate = 200000.0; // samples per second per channel

// The recorder's signal, deterministic so that a test can compute what the samples carry: a 50 Hz supply
// with a DC offset and odd harmonics in the voltage, and a lagging current with its own harmonics; element
// e (0 to 5) differs from the others in amplitude and load angle. Sample k is taken at k / kSamplingRate.
double SignalVoltage(unsigned element, std::uint64_t sample);
double SignalCurrent(unsigned element, std::uint64_t sample);

// The data recorder on a TCP link. Its commands are lower case, carry no terminator and glue the argument
// to the command text (":set:trigger:mode:param:2"); replies end with a line feed. Every setting of the
// recorder's command set is kept and read back: the channel settings per channel (the one selected last),
// the trigger settings once. Besides, the simulator's own ":simulator:samples? <element>,<first>,<count>"
// answers that many samples of the signal as "u,i,u,i,..." with 17 significant digits.
class RecorderInstrument : public Instrument {
public:
    explicit RecorderInstrument(FaultPlan& faults);

    CommandTable& commands() override { return m_table; }
    std::string frame(const Reply& reply) const override;
    // Cuts the bare commands of one receive apart (each starts with ':') and ends each with a line feed;
    // the argument behind ":param:" becomes the command's argument.
    void receivedBytes(std::string& bytes) override;

private:
    struct Channel {
        bool on = true;
        std::string scale = "1000000";
        std::string voltage = "10";
        std::string save = "on";
        std::string lineFilter = "0";
        std::string measureFilter = "0";
    };
    void buildTable(FaultPlan& faults);
    std::string channelList(bool active) const;
    Channel& selected() { return m_channels[m_selected]; }

    CommandTable m_table;
    std::array<Channel, kChannels> m_channels{};
    unsigned m_selected = 0;
    int m_triggerChannel = 1;
    std::string m_triggerMode = "0";
    std::string m_triggerType = "0";
    double m_triggerMax = 10.0;
    double m_triggerMin = -10.0;
};

} // namespace sim::recorder

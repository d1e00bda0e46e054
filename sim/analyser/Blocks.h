#pragma once

#include "sim/analyser/Flicker.h"
#include "sim/analyser/Layout.h"
#include "sim/analyser/Measurements.h"
#include "sim/analyser/SignalModel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace sim::analyser {

// What shapes the blocks: the same values the suite's decoders are given.
struct BlockSettings {
    std::uint32_t elements = 6;
    std::uint32_t groups = 3;
    std::vector<std::uint8_t> channelEnable; // one flag per element; 1 = the element's samples are sent
    bool extraTrace = false;                 // a motor input: its trace follows the channels
    std::uint32_t samples = 2048;            // per channel, at most 4096
    std::size_t groupRecord = layout::kGroupRecord;
    layout::Capacities caps;
};

// What the cycle section of an update carries: `count` results per element, group and motor (at most the
// room of the arrays), with status 0; a fault makes one element deliver one result less (the instrument's
// time-out) or report status bits.
struct CycleContent {
    std::uint32_t count = 200;
    int shortElement = -1;  // element index (from 0) that delivers count - 1 results, -1 none
    int statusElement = -1; // element index that reports `status`, -1 none
    std::uint32_t status = 0;
};

// The waveform trigger the instrument evaluates in every sample block (:DISPlay:WAVE:TRIGger:...): the
// source 2e is U and 2e + 1 is I of element e (counting from 0), -1 the external input, on which the
// simulator has no signal; the slope 0 rising, 1 falling, 2 either; the level a fraction of the source's
// range (between -1 and 1, as the displays set it).
struct WaveTrigger {
    std::int32_t source = 0;
    std::int32_t slope = 0;
    double level = 0;
};

// Where a block's trigger event stands: event 1 and the sample point of the first crossing of the level in
// the slope's direction, or event 0 and position 0 when the block has none.
struct TriggerEvent {
    std::uint32_t event = 0;
    std::uint32_t position = 0;
};

// Encodes the three data blocks of one update from the simulator's own layout tables.
// What the integration section of an update carries when the instrument's integration counts it: the
// integrated time in whole seconds and each element's totals (IntegrationField order); the groups carry
// their members' sums.
struct IntegrationContent {
    std::uint64_t seconds = 0;
    std::vector<std::array<double, layout::kIntegrationFields>> elements;
};

class BlockEncoder {
public:
    // Sample points per second: the default 2048 values of a trace are 1024 points, one period of 50 Hz.
    static constexpr std::uint32_t kSampleRate = 51200;
    static constexpr std::uint32_t kOrderCount = 51; // orders 0 to 50
    // Valid lines of each spectrum: 10000 in kind 128 (20000 FFT points), 100000 in kind 129 (200000);
    // line k stands at k x 100000 / lines Hz.
    static constexpr std::uint32_t FftLines(std::uint32_t modeCode)
    {
        return modeCode == 129 ? 100000 : 10000;
    }
    static constexpr double FftLineHz(std::uint32_t modeCode) { return 100000.0 / FftLines(modeCode); }
    static constexpr std::uint32_t kCycles = 200;   // valid entries of each cycle array
    static constexpr std::uint32_t kIecOrders = 41; // orders 0 to 40
    static constexpr std::uint32_t kIecInterOrders = 40;
    static constexpr double kVoltageRange = 300.0;
    static constexpr double kCurrentRange = 10.0;

    explicit BlockEncoder(BlockSettings settings);

    const BlockSettings& settings() const { return m_settings; }
    const SignalModel& model() const { return m_model; }
    const Measurements& measurements() const { return m_values; }
    layout::Dimensions dimensions() const;
    // Recomputes every value for another load (see SignalModel); the blocks encoded after it carry them.
    void setLoad(double load);
    // Recomputes every value for another signal (a scenario's, or one with changed harmonic currents).
    void setModel(SignalModel model);
    // The entries of every by-order array, orders 0 to count - 1 (the highest measured order + 1), at most
    // the arrays' capacity and at least 1.
    void setOrderCount(std::uint32_t count);
    std::uint32_t orderCount() const { return m_orderCount; }

    // The ranges each element's header reports (by element, from 0); an element without one reports
    // kVoltageRange and kCurrentRange.
    void setRanges(std::vector<double> voltage, std::vector<double> current);
    // The integration section's content; without it the section carries the values of a fixed
    // kIntegrationSeconds run.
    void setIntegration(std::optional<IntegrationContent> content) { m_integration = std::move(content); }
    const std::optional<IntegrationContent>& integration() const { return m_integration; }

    // The number the instrument sends for a reading it cannot give (its display's "INF").
    static constexpr double kInvalidValue = 9.9e37;
    // Readings the processed block carries as kInvalidValue instead of their values: element (from 0) and
    // field of the normal section (NormalField) or the power section (PowerField).
    struct InvalidReadings {
        std::set<std::pair<std::uint32_t, int>> normal, power;
    };
    void setInvalid(InvalidReadings readings) { m_invalid = std::move(readings); }
    const InvalidReadings& invalid() const { return m_invalid; }

    std::vector<std::uint8_t> header(std::uint32_t modeCode) const;
    // The sample block with the trigger event of `trigger` (by default U1 rising through 0).
    std::vector<std::uint8_t> samples(std::uint32_t sequence, const WaveTrigger& trigger = {}) const;
    // The trigger event among the block's points (point k at k / kSampleRate s after the block's start).
    TriggerEvent findTrigger(const WaveTrigger& trigger) const;
    // Empty for a mode code without an extended layout. Group records are cut to 368 bytes only in the
    // modes that allow it.
    std::vector<std::uint8_t> extended(std::uint32_t modeCode) const { return extended(modeCode, {}); }
    // The same with the cycle section's content given (the instrument's cycle-by-cycle run).
    std::vector<std::uint8_t> extended(std::uint32_t modeCode, const CycleContent& cycle) const;
    // The same with the flicker section's content given per element (the instrument's flicker run);
    // elements without an entry report nothing.
    std::vector<std::uint8_t> extended(std::uint32_t modeCode, const CycleContent& cycle,
                                       const std::vector<FlickerElementContent>* flicker) const;

private:
    BlockSettings m_settings;
    std::uint32_t m_orderCount = kOrderCount;
    SignalModel m_model;
    Measurements m_values;
    std::vector<double> m_voltageRanges, m_currentRanges;
    std::optional<IntegrationContent> m_integration;
    InvalidReadings m_invalid;
};

} // namespace sim::analyser

#pragma once

#include "sim/Faults.h"
#include "sim/Instrument.h"
#include "sim/analyser/Blocks.h"
#include "sim/analyser/CycleByCycle.h"
#include "sim/analyser/Flicker.h"
#include "sim/analyser/History.h"
#include "sim/analyser/Integration.h"
#include "sim/analyser/Scenario.h"
#include "sim/analyser/ScenarioClock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::analyser {

struct AnalyserOptions {
    std::string model = "QW760";
    BlockSettings blocks;             // elements, groups, channel-enable, extra trace, samples, group records
    std::uint32_t modeCode = 1;       // measurement-mode code of the updates (100 ms normal measurement)
    std::vector<std::string> cards;   // current rating of each element's card ("5A"); empty: 5A each
    bool wander = false;              // the load drifts from update to update (values move); off: steady
    std::string storeDir;             // QW750 series: the folder its storage writes record files into
    std::uint32_t storeCloseMs = 0;   // QW750 series: how long its storage takes to close a run's files
    std::uint32_t updateMs = 0;       // QW750 series: its update interval at start; 0 keeps its 500 ms
    std::optional<Scenario> scenario; // the signal of --scenario, in place of the built-in one
    unsigned timeScale = 0;           // --time-scale: the scenario runs on the wall clock n times over
    std::uint32_t flickerInitUpdates = 5;         // updates the flicker initialisation takes
    std::uint32_t flickerPeriodUpdates = 0;       // updates per observation period; 0: the period's seconds
    std::optional<FlickerProfile> flickerProfile; // the values a flicker test's periods report
};

// The smallest current range of a card of that current rating ("2A" 3 mA, "5A" 10 mA, "30A" 300 mA,
// "50A" 1 A); nullopt for another rating.
std::optional<double> CardMinimumRange(std::string_view rating);

// Time text of an update interval as the analysers answer it: up to 1000 ms "<n>MS", above "<n>S" in
// whole seconds.
std::string FormatRateText(std::uint32_t ms);
// Reads a rate text: "<x>ms" in milliseconds, otherwise seconds ("1s", "0.5s", "2"); nullopt when it
// holds no number.
std::optional<std::uint32_t> ParseRateText(std::string_view text);
// The highest order of a harmonic order range "<lowest>,<highest>"; nullopt when it names none.
std::optional<std::uint32_t> HighestOrder(std::string_view range);
// The point count of an FFT point setting: a count ("200000") or a count of thousands ("200K").
std::optional<std::uint32_t> FftPointCount(std::string_view points);
// The display mode a keyword names (any case; "Cycle" and "CBC" are one mode); nullopt for another word.
std::optional<std::uint32_t> DisplayModeValue(std::string_view keyword);
// The keyword the analysers answer for a display mode, in upper case ("NWAVE"); "NUMERIC" for an unknown
// one.
std::string_view DisplayModeKeyword(std::uint32_t value);
// Flags as the analysers list them: the numbers separated by commas.
std::string JoinFlags(const std::vector<std::uint8_t>& flags);
// Measurement-mode code of an update interval and a display mode (display-mode values 0 to 22).
std::uint32_t MeasurementModeCode(std::uint32_t intervalMs, std::uint32_t displayMode);
// The load of the update-th update when the load wanders: within 2 % of the steady load, a slow swing of
// 40 updates with a faster ripple on it, never the same twice in a row.
double WanderingLoad(std::uint32_t update);

// A power analyser of the QW760 family on a TCP link: commands end with ';', replies with a line feed,
// binary blocks travel as hex block text. The measurement-mode code follows the display mode and the
// update rate, as on the instrument; the simulator's own :SIMulator:MEASmode sets it directly.
class AnalyserInstrument : public Instrument {
public:
    AnalyserInstrument(AnalyserOptions options, FaultPlan& faults);

    CommandTable& commands() override { return m_table; }
    std::string frame(const Reply& reply) const override;
    void received(const Command& command) override;

    std::uint32_t modeCode() const { return m_modeCode; }
    const BlockEncoder& encoder() const { return m_encoder; }
    CycleRun& cycleRun() { return m_cycle; }
    // The update clock: the time of the next update in ms (each update is one update interval after the
    // one before, from 0 for the first).
    std::uint64_t clockMs() const { return m_clockMs; }

private:
    void buildTable(FaultPlan& faults);
    // The integration's clock: the update clock when the scenario asks for it, else the wall clock.
    IntegrationClock UpdateClock();
    void recomputeModeCode();
    // An update begins (its header block is asked for): the signal of its time, with the harmonic
    // currents and bursts set by command.
    void beginUpdate();
    std::uint32_t intervalMs() const;
    // A flicker setting as last set (its pattern and suffixes), or the fallback.
    std::string flickerSetting(const std::string& pattern, const std::vector<int>& suffixes,
                               const std::string& fallback) const;
    std::string cardText(int card) const;
    // The waveform trigger as :DISPlay:WAVE:TRIGger:SOURce, SLOPe and LEVel set it.
    WaveTrigger waveTrigger() const;
    std::string cardRating(int card) const;
    // What the header and the integration section report for the update being begun: each element's
    // ranges as set, and the integration counted so far.
    void reportSettings();
    double queryNumber(const std::string& query, double fallback);

    AnalyserOptions m_options;
    BlockEncoder m_encoder;
    CycleRun m_cycle;
    FlickerRun m_flicker;
    bool m_flickerRan = false; // a flicker run was started: the flicker section carries its content
    std::map<std::pair<std::string, std::vector<int>>, std::string> m_flickerSettings;
    std::map<std::string, std::string, std::less<>> m_triggerSettings; // :DISPlay:WAVE:TRIGger:... as set
    CommandTable m_table;
    CommandHistory m_history;
    std::uint32_t m_modeCode;
    std::shared_ptr<IntegrationTotals> m_integration;
    std::uint32_t m_fftPoints = 20000; // :DISPlay:FFT:POINt
    std::uint32_t m_sequence = 0;
    std::uint32_t m_updates = 0; // updates begun
    std::uint64_t m_clockMs = 0;

    // :SIMulator:HARMonic:CURRent and :BURSt, by (element index, order).
    struct Burst {
        double factor = 1;
        std::uint32_t on = 0, every = 1;
        std::uint32_t first = 0; // the update its first "on" stretch begins with
    };
    using Key = std::pair<std::uint32_t, int>;
    std::map<Key, double> m_currents;
    std::map<Key, Burst> m_bursts;
    // Which scenario segments had begun at the last update.
    std::vector<bool> m_segmentsBegun;
    ScenarioClock m_scenarioClock;
    std::uint32_t m_blocksServed = 0; // extended blocks served
    std::uint64_t m_commandsVersion = 0, m_builtVersion = ~std::uint64_t{0};
    std::vector<bool> m_burstsOn;
    std::size_t m_builtSegments = ~std::size_t{0};
};

} // namespace sim::analyser

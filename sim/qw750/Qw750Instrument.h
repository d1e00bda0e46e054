#pragma once

#include "sim/Faults.h"
#include "sim/Instrument.h"
#include "sim/analyser/AnalyserInstrument.h"
#include "sim/qw750/DipModel.h"
#include "sim/qw750/FrameEncoder.h"
#include "sim/qw750/RecordWriter.h"
#include "sim/qw750/StorageClock.h"

#include <chrono>
#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim::qw750 {

// True for the models this family plays (QW750, QW780).
bool IsQw750Model(const std::string& model);

// A QW750-series analyser on a TCP link: commands end with ';', replies with a line feed, and each
// update is one raw frame (FrameLayout.h) sent as hex block text for ":SYSTem:QWDAta:HDR?". The settings
// and queries are the analysers' command table; the cards, the wiring and the display mode are its own.
//
// The simulator's own commands besides the fault commands:
//   :SIMulator:HISTory?          the headers received since the last clear, in order, joined by ' '
//   :SIMulator:HISTory:CLEar     forgets them
//   :SIMulator:MODEdelay <n>     the display-mode query answers the previous mode n more times after a
//                                change, as an instrument still switching its screen does
//   :SIMulator:SENDtime?         "<frames>,<microseconds>": frames sent and the time spent laying them out
//                                and encoding them as hex text
//   :SIMulator:DIP <start s>,<length s>,<residual %>[,<iq A>,<q delay ms>,<ramp %/s>]   the dip model's
//                                plan (DipModel.h), run from the next storage start; OFF forgets it and
//                                ends a dip model that runs; :SIMulator:DIP? answers the plan or NONE
//
// At the 20 ms update rate (the ride-through test's) each update's waveform is 10 ms of the supply, one
// update following the other, as the test reads the instrument's records.
//
// Storage (":STORe:STARt" to ":STORe:STOP" or ":STORe:RESet"): with a storage folder (--store-dir), every
// update it lays out while storage runs also goes into the run's record files there, named by
// ":STORe:FILE:NAME", "_" and a four-digit number; a new file starts at the size limit (":STORe:FILE:LIMit
// SIZE", ":STORe:FILE:SIZE" in MiB) or the frame limit (FRAM, ":STORe:COUNt" records). The storage keeps
// every update of the run, also those nobody reads: a data query stores the updates made before the one it
// sends, and the stop those made up to it; while nobody asks, the server's idle calls store them as they
// are made, so that a stop only closes the last file. The storage start starts the dip model of a plan set
// (startDip).
class Qw750Instrument : public Instrument {
public:
    Qw750Instrument(analyser::AnalyserOptions options, FaultPlan& faults);

    CommandTable& commands() override { return m_table; }
    std::string frame(const Reply& reply) const override;
    void received(const Command& command) override;
    // While the storage runs, the updates made so far are stored as time goes, not all at the stop.
    int idleMs() const override { return m_store ? 100 : -1; }
    void idle() override;

    // Writes a recording of updates updates into folder, named name, as the storage does (the frame limit
    // recordsPerFile, 0 for the 50 MiB size limit), the record times interval ms apart from now, the
    // device information naming storageMode (0 normal, 1 FFT, 2 harmonic, 3 IEC harmonic, 4 cycle,
    // 5 flicker); false with a message.
    bool writeRecords(const std::string& folder, const std::string& name, std::uint64_t updates,
                      std::uint32_t recordsPerFile, std::string& error, std::uint8_t storageMode = 0);

    // The dip model's plan (--dip and its options, or :SIMulator:DIP); it runs once startDip is called.
    void setDipPlan(const DipPlan& plan) { m_dipPlan = plan; }
    const std::optional<DipPlan>& dipPlan() const { return m_dipPlan; }
    // Starts the dip model of the plan set (nothing without one): its time 0 is the next update, and it
    // drives the first three-phase wiring group and the element behind it from then on. The storage start
    // calls it, so that a recording's time 0 is its first record; a recording written at once starts it
    // before its first update.
    void startDip();
    bool dipRunning() const { return m_dip != nullptr; }

private:
    void buildTable(FaultPlan& faults);
    void addCheckedSettings(CommandTable& t);
    std::string cardText(int card) const;
    FrameShape shape();
    // windowed: the waveform follows the display's time window, as live updates do (recordings written
    // at once keep the sample-rate waveform).
    std::vector<std::uint8_t> nextFrame(bool windowed = false);
    std::vector<std::uint8_t> deviceInfo(std::uint8_t storageMode = 0);
    std::string query(const std::string& header);
    void startStorage();
    void stopStorage();
    // Lays out and stores the updates made before the `upTo`-th of the run that are not stored yet.
    void storeMade(std::uint64_t upTo);

    analyser::AnalyserOptions m_options;
    FrameEncoder m_encoder;
    CommandTable m_table;
    std::uint32_t m_sequence = 0;
    std::uint32_t m_displayMode = 0;
    std::uint32_t m_shownMode = 0;
    bool m_cycleFrames = false;   // a cycle recording is being written
    bool m_fftFrames = false;     // an FFT recording
    bool m_flickerFrames = false; // a flicker recording
    std::uint32_t m_modeDelay = 0;
    std::uint32_t m_delayLeft = 0;
    std::vector<std::string> m_history;
    std::unique_ptr<RecordWriter> m_store; // while storage runs into the storage folder
    StorageClock m_storeClock;             // the updates of the run under way
    // Frames are laid out in the handler and encoded in frame(): both count as the time to send one.
    mutable std::uint64_t m_frames = 0;
    mutable std::chrono::nanoseconds m_sendTime{0};
    mutable std::chrono::steady_clock::time_point m_frameStart;
    std::optional<DipPlan> m_dipPlan;
    std::unique_ptr<DipModel> m_dip; // while the dip model runs
    std::uint32_t m_dipSequence = 0; // the update at its time 0
    // When the update after the one last sent is complete: a data query before then waits for it.
    std::chrono::steady_clock::time_point m_nextUpdate;
};

} // namespace sim::qw750

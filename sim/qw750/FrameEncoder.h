#pragma once

#include "sim/analyser/SignalModel.h"
#include "sim/qw750/DipModel.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace sim::qw750 {

// What one frame carries.
struct FrameShape {
    std::uint32_t elements = 7;
    std::vector<std::uint8_t> installed;                         // one flag per element
    std::vector<std::pair<std::uint32_t, std::uint32_t>> groups; // wiring groups: first and last element
    bool motor = false;
    std::uint32_t samples = 1024; // sample points per element (a voltage and a current value each)
    // The display shows the IEC harmonics: every element section carries the IEC harmonic blocks too, and
    // the signal runs at the IEC form's fundamental.
    bool iec = false;
    double fundamental = analyser::SignalModel::kFrequency; // Hz
    // A cycle recording: every element, wiring group and motor section carries its cycle-by-cycle results.
    bool cycle = false;
    // An FFT recording: every element and wiring group carries its spectra (ReportBlocks.h).
    bool fft = false;
    // A flicker recording: every element carries its flicker results (ReportBlocks.h).
    bool flicker = false;
    // The waveform display's time window within each update (s): with a length, the samples spread evenly
    // over [start, start + length) of the update, whose updates follow one another interval apart;
    // without one, they are taken at the sample rate from where the previous frame's ended.
    double windowStart = 0;
    double windowLength = 0;
    double interval = 0;
    // The ride-through update rate: each frame holds frameSeconds of the supply, its samples spread evenly
    // over it and one frame following the other (0: the samples are taken at kSampleRate).
    double frameSeconds = 0;
    // The dip model drives the waveforms of its elements; dipTime is its time of the frame's first sample.
    const DipModel* dip = nullptr;
    double dipTime = 0;
};

// Lays out the raw update frame of a normal measurement from the simulated signal: per installed element
// a status, its waveform, its values and its angles; per wiring group its sums; the motor channel when
// there is one; the user values and functions once per frame.
class FrameEncoder {
public:
    // Sample points per second of the waveforms.
    static constexpr double kSampleRate = 51200.0;

    explicit FrameEncoder(std::uint32_t elements) : m_elements(elements), m_model(elements) {}

    std::vector<std::uint8_t> encode(const FrameShape& shape, std::uint32_t sequence) const;
    // The load of the signal model (1 the steady load); every later frame is computed from it.
    void setLoad(double load) { m_model = analyser::SignalModel(m_elements, load); }

private:
    std::uint32_t m_elements;
    analyser::SignalModel m_model;
};

} // namespace sim::qw750

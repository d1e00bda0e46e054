#pragma once

// The blocks a QW750 recording carries besides the normal measurement, from the simulator's own tables:
// the FFT spectra of an FFT recording (block 8 per element, block 25 per wiring group), the flicker
// results of a flicker recording (block 12 the values, block 13 the instantaneous flicker sensation,
// block 14 the cumulative probability function on every kCpfEvery-th update), and the motor channel's
// waveform (block 2 in the motor section). They are appended to the normal frame as sections of their own:
// a section header names the element, group or motor the blocks behind it belong to.

#include "sim/analyser/SignalModel.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace sim::qw750 {

struct FrameShape;

namespace report {

// FFT blocks: payload words 0 and 1 reserved, word 2 the lines per spectrum, word 3 the offset of the
// spectra (floats, one spectrum after the other), then the length of each spectrum: U, I, P, Q for an
// element (words 4 to 7), P, Q for a wiring group (words 6 and 7; 4 and 5 reserved).
inline constexpr std::uint32_t kFftElement = 8, kFftGroup = 25;
inline constexpr std::uint32_t kFftPayloadSize = 32;
// What an FFT recording states in its measurement record: points and sample rate (S/s). A spectrum holds
// points / 2 lines, rate / points Hz apart.
inline constexpr std::uint32_t kFftPoints = 4096;
inline constexpr std::uint32_t kFftRate = 100000;

// Flicker blocks: 12 a record of kFlickerDoubles doubles (word 2 of the payload its offset): reserved, Un
// (V), frequency (Hz), dc (%), dmax (%), d(t) over the limit (ms), Pst, Plt (0.9 Pst); 13 and 14 tables: word
// 2 the count, word 3 the offset of the floats (13: one IFS value each; 14: {level, percentage} pairs).
inline constexpr std::uint32_t kFlickerValues = 12, kFlickerIfs = 13, kFlickerCpf = 14;
inline constexpr std::uint32_t kFlickerDoubles = 8;
inline constexpr std::uint32_t kIfsSamples = 1000;
inline constexpr std::uint32_t kCpfEvery = 4; // updates 0, 4, 8, ... carry the CPF
inline constexpr std::uint32_t kCpfPairs = 32;

// The simulated flicker of element e at update sequence: IFS sample s of kIfsSamples, the short-term
// severity, and CPF pair k (level, percentage). The first CPF class is level 0 (100 %), as an instrument's
// classes start at nothing.
double IfsValue(std::uint32_t e, std::uint32_t sequence, std::uint32_t s);
double PstValue(std::uint32_t e, std::uint32_t sequence);
std::pair<double, double> CpfPair(std::uint32_t e, std::uint32_t k);

// The rms magnitude of FFT line n of element e's voltage (kind 0), current (1), active (2) or reactive
// power (3): a harmonic order's phasor on the line nearest its frequency, nothing elsewhere.
double FftLine(const analyser::SignalModel& model, std::uint32_t e, std::uint32_t kind, std::uint32_t line,
               double fundamental);

// Appends the shape's report sections to a normal frame.
void AppendReportBlocks(std::vector<std::uint8_t>& frame, const FrameShape& shape,
                        const analyser::SignalModel& model, std::uint32_t sequence);

} // namespace report

} // namespace sim::qw750

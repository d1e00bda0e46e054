/*
 * Appends the FFT, flicker and motor waveform parts of an update to a frame's bytes, as the flags
 * in its FrameShape ask. AppendReportBlocks picks the elements and groups, and a writer for each
 * part adds a section header followed by its blocks. Block reserves the space and hands the writer
 * the offsets of payload and values, and the writer fills both in. The numbers come from the
 * signal model or from small formulas of element, update and position, so the same arguments give
 * the same values again.
 */
#include "sim/qw750/ReportBlocks.h"

#include "sim/ByteWriter.h"
#include "sim/qw750/FrameEncoder.h"
#include "sim/qw750/FrameLayout.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

namespace sim::qw750::report {

namespace {

using analyser::SignalModel;

// Returns an offset, not a pointer, because a later resize may move the buffer. The new bytes are
// zero, so header and payload words that no writer sets read as 0.
std::size_t Grow(std::vector<std::uint8_t>& bytes, std::size_t n)
{
    const std::size_t at = bytes.size();
    bytes.resize(at + n, 0);
    return at;
}

void Section(std::vector<std::uint8_t>& bytes, std::uint32_t index, std::uint32_t kind)
{
    const std::size_t at = Grow(bytes, frame::kSectionHeaderSize);
    ByteWriter w(bytes);
    w.u32(at, frame::kSectionMagic);
    w.u32(at + 4, index);
    w.u32(at + 8, kind);
}

// A block of payloadSize bytes followed by `floats` floats; the payload's word 3 (or word 2 for a record)
// points at them. fill writes the payload words and the values.
template <class Fill>
void Block(std::vector<std::uint8_t>& bytes, std::uint32_t id, std::size_t payloadSize, std::size_t tail,
           Fill&& fill)
{
    // payloadSize and tail are both in bytes. Everything is reserved in one step, so fill only
    // writes in place and must not grow the buffer.
    const std::size_t head = Grow(bytes, frame::kBlockHeadSize + payloadSize + tail);
    ByteWriter w(bytes);
    w.u32(head, id);
    // The buffer ends with this block at this point, so its size is the offset just past the
    // block, counted from the start of bytes.
    w.u32(head + 4, static_cast<std::uint32_t>(bytes.size()));
    const std::size_t payload = head + frame::kBlockHeadSize;
    fill(w, payload, payload + payloadSize);
}

// Voltage times the conjugate of the current gives active power as the real part and reactive
// power as the imaginary part, positive when the current lags. For 230 at 0 degrees and 5 at -30
// degrees that is about 996 and 575.
std::complex<double> PowerAt(const SignalModel& model, std::uint32_t e, int order)
{
    return model.voltageAt(e, order) * std::conj(model.currentAt(e, order));
}

void WriteFftElement(std::vector<std::uint8_t>& bytes, const SignalModel& model, std::uint32_t e,
                     double fundamental)
{
    constexpr std::uint32_t lines = kFftPoints / 2;
    Section(bytes, e, frame::kElement);
    // The tail holds four float arrays one after the other: voltage, current, active and reactive
    // power. Line n of array kind sits at 4 * (kind * lines + n) bytes, so the currents start 4 *
    // lines bytes in.
    Block(bytes, kFftElement, kFftPayloadSize, std::size_t{4} * lines * 4,
          [&](ByteWriter& w, std::size_t payload, std::size_t values) {
              w.u32(payload + 8, lines);
              w.u32(payload + 12, static_cast<std::uint32_t>(values));
              for (std::uint32_t kind = 0; kind < 4; ++kind) {
                  w.u32(payload + 16 + 4 * kind, lines);
                  for (std::uint32_t n = 0; n < lines; ++n)
                      w.f32(values + 4 * (std::size_t{kind} * lines + n),
                            static_cast<float>(FftLine(model, e, kind, n, fundamental)));
              }
          });
}

void WriteFftGroup(std::vector<std::uint8_t>& bytes, const SignalModel& model, std::uint32_t g,
                   std::uint32_t first, std::uint32_t last, double fundamental,
                   const std::function<bool(std::uint32_t)>& installed)
{
    constexpr std::uint32_t lines = kFftPoints / 2;
    Section(bytes, g, frame::kGroup);
    Block(bytes, kFftGroup, kFftPayloadSize, std::size_t{2} * lines * 4,
          [&](ByteWriter& w, std::size_t payload, std::size_t values) {
              w.u32(payload + 8, lines);
              w.u32(payload + 12, static_cast<std::uint32_t>(values));
              for (std::uint32_t kind = 0; kind < 2; ++kind) {
                  // A group has only the two power arrays. Their counts go into the words that an
                  // element uses for kinds 2 and 3, and the two words before them stay 0.
                  w.u32(payload + 24 + 4 * kind, lines);
                  for (std::uint32_t n = 0; n < lines; ++n) {
                      double sum = 0;
                      // last is inclusive, and the second bound keeps a group from reading past
                      // the model's elements. Powers add up with their signs, so opposite flows
                      // cancel; elements not installed add nothing.
                      for (std::uint32_t e = first; e <= last && e < model.elements(); ++e)
                          if (installed(e))
                              sum += FftLine(model, e, 2 + kind, n, fundamental);
                      w.f32(values + 4 * (std::size_t{kind} * lines + n), static_cast<float>(sum));
                  }
              }
          });
}

void WriteFlicker(std::vector<std::uint8_t>& bytes, std::uint32_t e, std::uint32_t sequence)
{
    Section(bytes, e, frame::kElement);
    Block(bytes, kFlickerValues, frame::kRecordPayloadSize, kFlickerDoubles * 8,
          [&](ByteWriter& w, std::size_t payload, std::size_t values) {
              // This block keeps its pointer in word 2 and has no count, while the two table
              // blocks below have the count in word 2 and the pointer in word 3.
              w.u32(payload + 8, static_cast<std::uint32_t>(values));
              const double pst = PstValue(e, sequence);
              const double row[kFlickerDoubles] = {0.0, 230.0,    SignalModel::kFrequency, 0.5, 1.2, 20.0,
                                                   pst, pst * 0.9};
              for (std::uint32_t k = 0; k < kFlickerDoubles; ++k)
                  w.f64(values + 8 * k, row[k]);
          });
    Block(bytes, kFlickerIfs, frame::kTablePayloadSize, std::size_t{kIfsSamples} * 4,
          [&](ByteWriter& w, std::size_t payload, std::size_t values) {
              w.u32(payload + 8, kIfsSamples);
              w.u32(payload + 12, static_cast<std::uint32_t>(values));
              for (std::uint32_t s = 0; s < kIfsSamples; ++s)
                  w.f32(values + 4 * s, static_cast<float>(IfsValue(e, sequence, s)));
          });
    // Update 0 and every kCpfEvery-th one after it carry the table; the others end after the
    // sample block.
    if (sequence % kCpfEvery != 0)
        return;
    Block(bytes, kFlickerCpf, frame::kTablePayloadSize, std::size_t{kCpfPairs} * 8,
          [&](ByteWriter& w, std::size_t payload, std::size_t values) {
              w.u32(payload + 8, kCpfPairs);
              w.u32(payload + 12, static_cast<std::uint32_t>(values));
              for (std::uint32_t k = 0; k < kCpfPairs; ++k) {
                  const auto [level, percent] = CpfPair(e, k);
                  w.f32(values + 8 * k, static_cast<float>(level));
                  w.f32(values + 8 * k + 4, static_cast<float>(percent));
              }
          });
}

// The motor's waveform: sample point k is the torque, then the speed, at the element waves' sample rate.
void WriteMotorWave(std::vector<std::uint8_t>& bytes, const SignalModel& model, std::uint32_t samples,
                    std::uint32_t sequence)
{
    Section(bytes, 0, frame::kMotor);
    // The count is in floats, two per sample point, and it follows the pointer here, unlike in the
    // table blocks.
    const std::uint32_t count = samples * 2;
    Block(bytes, frame::kWave, frame::kWavePayloadSize, std::size_t{count} * 4,
          [&](ByteWriter& w, std::size_t payload, std::size_t values) {
              w.u32(payload + 8, static_cast<std::uint32_t>(values));
              w.u32(payload + 12, count);
              for (std::uint32_t k = 0; k < samples; ++k) {
                  // Time runs on from one update to the next: update 1 starts at point samples,
                  // right after the last point of update 0. The product is formed in double
                  // because 32 bits would overflow, with 5000 samples from update 858994 on.
                  const double t = (double(sequence) * samples + k) / FrameEncoder::kSampleRate;
                  w.f32(values + 8 * std::size_t{k}, static_cast<float>(model.torque(t)));
                  w.f32(values + 8 * std::size_t{k} + 4, static_cast<float>(SignalModel::kSpeedRpm));
              }
          });
}

} // namespace

double IfsValue(std::uint32_t e, std::uint32_t sequence, std::uint32_t s)
{
    // A slow swell of the sensation over each update, a little higher for every element and update.
    const double phase = 2.0 * std::numbers::pi * s / kIfsSamples;
    // The update's share repeats every ten updates. Element 2 in update 13 starts at 0.4 + 0.1 +
    // 0.03 + 0.3 * sin(1), about 0.78.
    return 0.4 + 0.05 * e + 0.01 * (sequence % 10) + 0.3 * std::sin(phase + 0.5 * e);
}

double PstValue(std::uint32_t e, std::uint32_t sequence)
{
    // Element 2 in update 13 gives 0.6 + 0.1 + 0.03 = 0.73.
    return 0.6 + 0.05 * e + 0.01 * (sequence % 10);
}

std::pair<double, double> CpfPair(std::uint32_t e, std::uint32_t k)
{
    // The first pair is fixed: level 0 is exceeded all the time. Returning here also keeps the
    // unsigned k - 1 below from wrapping around.
    if (k == 0)
        return {0.0, 100.0};
    // Levels 0.01 to about 1 (log-spaced), the share of time the level was exceeded falling with it.
    const double level = 0.01 * std::pow(10.0, 2.0 * (k - 1) / (kCpfPairs - 2)) * (1.0 + 0.1 * e);
    // For element 0 the pairs run from level 0.01 at 100 % (k = 1) to level 1 at about 5 % (the
    // last k). A higher element scales the levels only, element 3 by 1.3.
    const double percent = 100.0 * std::exp(-3.0 * (k - 1) / (kCpfPairs - 2));
    return {level, percent};
}

double FftLine(const SignalModel& model, std::uint32_t e, std::uint32_t kind, std::uint32_t line,
               double fundamental)
{
    const double spacing = double(kFftRate) / kFftPoints;
    for (int order = 0; order <= model.highestOrder(); ++order) {
        if (std::lround(order * fundamental / spacing) != static_cast<long>(line))
            continue;
        switch (kind) {
        case 0:
            return std::abs(model.voltageAt(e, order));
        case 1:
            return std::abs(model.currentAt(e, order));
        case 2:
            return PowerAt(model, e, order).real();
        default:
            return PowerAt(model, e, order).imag();
        }
    }
    return 0.0;
}

void AppendReportBlocks(std::vector<std::uint8_t>& bytes, const FrameShape& shape, const SignalModel& model,
                        std::uint32_t sequence)
{
    // The smaller of the two counts bounds the element loops, so the model is not asked for an
    // element it lacks.
    const std::uint32_t elements = std::min(shape.elements, model.elements());
    // An element beyond the end of the installed list counts as installed, so an empty list means
    // that all are.
    const std::function<bool(std::uint32_t)> installed = [&](std::uint32_t e) {
        return e >= shape.installed.size() || shape.installed[e];
    };
    if (shape.fft) {
        for (std::uint32_t e = 0; e < elements; ++e)
            if (installed(e))
                WriteFftElement(bytes, model, e, shape.fundamental);
        // A group that starts past the last element is left out, but the others keep their own
        // index in the section header.
        for (std::size_t g = 0; g < shape.groups.size(); ++g)
            if (shape.groups[g].first < elements)
                WriteFftGroup(bytes, model, static_cast<std::uint32_t>(g), shape.groups[g].first,
                              shape.groups[g].second, shape.fundamental, installed);
    }
    if (shape.flicker)
        for (std::uint32_t e = 0; e < elements; ++e)
            if (installed(e))
                WriteFlicker(bytes, e, sequence);
    if (shape.motor)
        WriteMotorWave(bytes, model, shape.samples, sequence);
}

} // namespace sim::qw750::report

/*
 * Builds one binary update of the simulated instrument by appending to a single byte vector: a
 * sequence word, a section for each installed element, the groups, the motor, the user blocks and
 * lastly the report blocks. Offsets in the blocks count from the start of that vector, so it has
 * to start empty and grow in order. An element's values come from the model's harmonic phasors,
 * but where a dip model drives the element they are replaced by sums over the samples just
 * written. The waveform is therefore written before the value records, and the elements before the
 * groups, which add up the values kept for them.
 */
#include "sim/qw750/FrameEncoder.h"

#include "sim/ByteWriter.h"
#include "sim/qw750/FrameLayout.h"
#include "sim/qw750/ReportBlocks.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <numbers>

namespace sim::qw750 {

namespace {

using analyser::SignalModel;

// One element's figures; encode also uses one of these to add up a group.
struct Values {
    double uRms = 0, iRms = 0, uDc = 0, iDc = 0, p = 0, s = 0, q = 0;
};

// Works from the rms phasors instead of samples, so the result is exact and does not depend on the
// waveform's window. Squares of different orders simply add: 3 V DC with a 4 V fundamental gives 5
// V rms.
Values ElementValues(const SignalModel& model, std::uint32_t e)
{
    Values v;
    v.uDc = model.voltageAt(e, 0).real();
    v.iDc = model.currentAt(e, 0).real();
    double u2 = v.uDc * v.uDc, i2 = v.iDc * v.iDc;
    v.p = v.uDc * v.iDc;
    for (int order = 1; order <= model.highestOrder(); ++order) {
        const std::complex<double> u = model.voltageAt(e, order);
        const std::complex<double> i = model.currentAt(e, order);
        u2 += std::norm(u);
        i2 += std::norm(i);
        // The conjugate leaves the angle between voltage and current, so the real part is U * I *
        // cos(phi) for this order. Voltage and current of different orders give no mean power.
        v.p += (u * std::conj(i)).real();
    }
    v.uRms = std::sqrt(u2);
    v.iRms = std::sqrt(i2);
    v.s = v.uRms * v.iRms;
    // With a resistive load s and p are equal but for rounding, and the difference may come out
    // just below 0; max keeps the root from giving NaN. The result has no sign and also holds what
    // the harmonics add to s but not to p.
    v.q = std::sqrt(std::max(0.0, v.s * v.s - v.p * v.p)); // the load lags: inductive
    return v;
}

// Without voltage or current there is no apparent power, and the factor is set to 0, which
// PhiDegrees turns into 90 degrees.
double Lambda(double p, double s)
{
    return s > 0 ? p / s : 0.0;
}

double PhiDegrees(double lambda)
{
    // Rounding can push the factor a little beyond 1, where acos gives NaN, hence the clamp. A
    // factor of 0.5 gives 60 degrees, and a negative one, with the power flowing back, more than
    // 90.
    return std::acos(std::clamp(lambda, -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

// How far the IEC section's values wander from the signal's own at one update: the supply voltage by up to
// 0.2 %, each harmonic current by up to 1 %, each on a slow sine of its own, so that a display shows its
// values moving while every update stays close to the signal.
double VoltageWander(std::uint32_t sequence)
{
    // The angle is in radians, so the sine comes round about every nine updates. The factor is the
    // same for all orders, so the voltage's distortion percentages do not move with it.
    return 1.0 + 0.002 * std::sin(0.7 * sequence);
}
double CurrentWander(std::uint32_t sequence, int order)
{
    // DC and the fundamental stay still, so the harmonic percentages move against a fixed base.
    // Adding the order to the angle keeps the harmonics from rising and falling together.
    return order <= 1 ? 1.0 : 1.0 + 0.01 * std::sin(0.9 * sequence + order);
}

// The harmonic phasors (rms) of one element at one update, orders 0 to kIecHighestOrder.
struct IecSpectrum {
    // The index is the order: element 0 is the DC part and element 1 the fundamental.
    std::vector<std::complex<double>> u, i;
};

IecSpectrum SpectrumOf(const SignalModel& model, std::uint32_t e, std::uint32_t sequence)
{
    IecSpectrum s;
    for (int n = 0; n <= static_cast<int>(frame::kIecHighestOrder); ++n) {
        s.u.push_back(model.voltageAt(e, n) * VoltageWander(sequence));
        s.i.push_back(model.currentAt(e, n) * CurrentWander(sequence, n));
    }
    return s;
}

// The root of the sum of the squared magnitudes of orders first to last (every step-th).
double RootSum(const std::vector<std::complex<double>>& v, int first, int last, int step = 1,
               bool weighted = false)
{
    // With weighted set, each squared magnitude is multiplied by its order once, before the root:
    // 2 A at order 16 counts as sqrt(16 * 4) = 8. An order beyond the spectrum ends the loop, so
    // last may be larger than what is there.
    double sum = 0;
    for (int n = first; n <= last && n < static_cast<int>(v.size()); n += step)
        sum += (weighted ? n : 1) * std::norm(v[static_cast<std::size_t>(n)]);
    return std::sqrt(sum);
}

double Percent(double part, double whole)
{
    // A missing fundamental or a zero total gives 0 %, so no infinity or NaN gets into the frame.
    return whole > 0 ? 100.0 * part / whole : 0.0;
}

// Appends items to the frame and keeps the offsets that the blocks carry.
class Writer {
public:
    // Holds just the reference: positions are taken from the vector's size each time, so other
    // code may append to the same vector between two calls.
    explicit Writer(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}

    void word(std::uint32_t v)
    {
        const std::size_t at = grow(4);
        ByteWriter(m_bytes).u32(at, v);
    }
    // The index counts within its kind: element 0, group 0 and the motor all carry index 0 and are
    // told apart by the kind word.
    void section(std::uint32_t index, std::uint32_t kind)
    {
        word(frame::kSectionMagic);
        word(index);
        word(kind);
    }
    // A block whose payload is written by fill(writer, payload start); the payload is `size` bytes.
    template <class Fill> void block(std::uint32_t id, std::size_t size, Fill&& fill)
    {
        // The whole block is made at once and zeroed, so fill sets the fields it knows and leaves
        // reserved ones at 0. It must stay within the size given and append nothing itself.
        const std::size_t head = grow(frame::kBlockHeadSize + size);
        ByteWriter w(m_bytes);
        w.u32(head, id);
        fill(w, head + frame::kBlockHeadSize);
        // The head's second word is the offset just behind this block, where the next item begins,
        // so a reader can skip a block whose id it does not know.
        w.u32(head + 4, static_cast<std::uint32_t>(m_bytes.size()));
    }
    // A record-form block: the payload's word 2 points at the record right behind it.
    template <class Fill> void record(std::uint32_t id, std::size_t recordSize, Fill&& fill)
    {
        block(id, frame::kRecordPayloadSize + recordSize, [&](ByteWriter& w, std::size_t payload) {
            const std::size_t record = payload + frame::kRecordPayloadSize;
            // Counted from the start of the frame, not from the block.
            w.u32(payload + 8, static_cast<std::uint32_t>(record));
            fill(w, record);
        });
    }

    // A table block: the payload holds the row count and points at the rows right behind it.
    template <class Fill> void table(std::uint32_t id, std::uint32_t rows, std::size_t rowSize, Fill&& fill)
    {
        block(id, frame::kTablePayloadSize + rows * rowSize, [&](ByteWriter& w, std::size_t payload) {
            const std::size_t first = payload + frame::kTablePayloadSize;
            w.u32(payload + 8, rows);
            w.u32(payload + 12, static_cast<std::uint32_t>(first));
            // A row that fill leaves alone stays zero, which the empty IEC tables and lines rely
            // on.
            for (std::uint32_t r = 0; r < rows; ++r)
                fill(w, r, first + r * rowSize);
        });
    }

private:
    // Returns the old size, which is where the new zeroed bytes begin. It is an index and not a
    // pointer, so it stays good when the vector moves its storage.
    std::size_t grow(std::size_t n)
    {
        const std::size_t at = m_bytes.size();
        m_bytes.resize(at + n, 0);
        return at;
    }
    std::vector<std::uint8_t>& m_bytes;
};

// The IEC harmonic blocks of one element. The sub-groups are the harmonic magnitudes (the signal has nothing
// between its harmonics, so each sub-group holds its harmonic alone and the interharmonic sub-groups are 0);
// the indices follow from them over the orders the standard names.
void WriteIecSection(Writer& out, const IecSpectrum& s, double lambda, double fundamental)
{
    constexpr int top = static_cast<int>(frame::kIecHighestOrder);
    // Order 1 is the base of most percentages below, so the spectrum must reach at least that far.
    const double u1 = std::abs(s.u[1]), i1 = std::abs(s.i[1]);
    const double uRms = RootSum(s.u, 0, top), iRms = RootSum(s.i, 0, top);
    out.record(frame::kIecStat, frame::kIecStatDoubles * 8, [&](ByteWriter& w, std::size_t r) {
        namespace f = frame::iecstat;
        constexpr double kReferenceCurrent = 16.0; // the IEC form's rated current (A)
        // The same harmonic content is set against the fundamental here and against the total rms
        // in the next value: 10 V beside a fundamental of 100 V is 10 % here and about 9.95 %
        // there.
        w.f64(r + 8 * f::kUthd, Percent(RootSum(s.u, 2, top), u1));
        w.f64(r + 8 * f::kThdInd, Percent(RootSum(s.u, 2, top), uRms));
        w.f64(r + 8 * f::kThdCmp, Percent(RootSum(s.u, 2, 40), u1));
        // Set against the fixed rated current, so this does not rise when the load is small: 0.8 A
        // of harmonics is 5 % at any fundamental.
        w.f64(r + 8 * f::kItdd, Percent(RootSum(s.i, 2, 40), kReferenceCurrent));
        w.f64(r + 8 * f::kIdin, Percent(RootSum(s.i, 2, top), iRms));
        w.f64(r + 8 * f::kIthd, Percent(RootSum(s.i, 2, 40), i1));
        w.f64(r + 8 * f::kIpwhd, Percent(RootSum(s.i, 14, 40, 1, true), i1));
        w.f64(r + 8 * f::kIthc, RootSum(s.i, 2, 40));
        // The step of 2 from 21 takes the odd orders 21, 23 and so on to 39.
        w.f64(r + 8 * f::kIpohc, RootSum(s.i, 21, 39, 2));
        w.f64(r + 8 * f::kLambda, lambda);
    });
    out.record(frame::kIecInterStat, frame::kIecInterStatDoubles * 8, [&](ByteWriter& w, std::size_t r) {
        namespace f = frame::iecinter;
        // What is left of the rms without the fundamental. Unlike the sums from order 2 above, it
        // includes the DC part: 3 V DC and 4 V of harmonics give 5 V here. max covers a difference
        // just below 0 from rounding.
        const double uContent = std::sqrt(std::max(0.0, uRms * uRms - u1 * u1));
        const double iContent = std::sqrt(std::max(0.0, iRms * iRms - i1 * i1));
        w.f64(r + 8 * f::kUtdc, uContent);
        w.f64(r + 8 * f::kUtdr, Percent(uContent, u1));
        w.f64(r + 8 * f::kItdc, iContent);
        w.f64(r + 8 * f::kItdr, Percent(iContent, i1));
        // Interharmonic and subharmonic distortion: the signal has none.
    });
    // One row per order from 0, so the row number is the order.
    out.table(frame::kIecSubGroups, top + 1, frame::kIecRowSize,
              [&](ByteWriter& w, std::uint32_t n, std::size_t r) {
                  const double u = std::abs(s.u[n]), i = std::abs(s.i[n]);
                  w.f64(r, u);
                  w.f64(r + 8, i);
                  w.f64(r + 16, Percent(u, u1));
                  w.f64(r + 24, Percent(i, i1));
              });
    // One row fewer than the table before, as top + 1 orders have top gaps between them. The rows
    // keep the zeros they were made with.
    out.table(frame::kIecISubGroups, top, frame::kIecRowSize, [](ByteWriter&, std::uint32_t, std::size_t) {});
    // The spectrum lines are 5 Hz apart up to the highest order's frequency: a harmonic sits on the line of
    // its frequency, every other line is empty.
    const auto perOrder = static_cast<std::uint32_t>(std::lround(fundamental / frame::kIecLineSpacingHz));
    const std::uint32_t lines = top * perOrder + 1;
    out.table(frame::kIecPhases, lines, frame::kIecRowSize,
              [&](ByteWriter& w, std::uint32_t line, std::size_t r) {
                  if (line % perOrder != 0)
                      return;
                  const std::uint32_t n = line / perOrder;
                  // The angle of this product is the voltage's angle less the current's, so a
                  // current 30 degrees behind gives +30 degrees below.
                  const std::complex<double> power = s.u[n] * std::conj(s.i[n]);
                  w.f64(r, power.real());
                  w.f64(r + 8, power.imag()); // a lagging current gives a positive (inductive) reactive power
                  w.f64(r + 16, std::abs(s.u[n]) * std::abs(s.i[n]));
                  w.f64(r + 24, std::abs(power) > 0 ? std::arg(power) * 180.0 / std::numbers::pi : 0.0);
              });
}

// A cycle block: reserved words, the offset of the doubles, the doubles.
void WriteCycleBlock(Writer& out, std::uint32_t id, std::initializer_list<double> values)
{
    // The values carry no ids: a reader knows them by their place, so the order in each caller's
    // list is part of the format.
    out.block(id, frame::kCyclePayloadSize + values.size() * 8, [&](ByteWriter& w, std::size_t payload) {
        const std::size_t first = payload + frame::kCyclePayloadSize;
        w.u32(payload + 16, static_cast<std::uint32_t>(first));
        std::size_t at = first;
        for (const double v : values) {
            w.f64(at, v);
            at += 8;
        }
    });
}

} // namespace

std::vector<std::uint8_t> FrameEncoder::encode(const FrameShape& shape, std::uint32_t sequence) const
{
    std::vector<std::uint8_t> bytes;
    // An estimate that saves reallocations; a frame that turns out larger just grows, as all
    // positions are indexes.
    bytes.reserve(64 + shape.elements * (shape.samples * 8 + 600) + shape.groups.size() * 800 + 512);
    Writer out(bytes);
    out.word(sequence);
    // The shape may ask for more elements than the model has; those beyond it get no section and
    // no place in a group.
    const std::uint32_t elements = std::min(shape.elements, m_model.elements());
    std::vector<Values> values(elements);
    for (std::uint32_t e = 0; e < elements; ++e) {
        // An element beyond the end of the installed list counts as installed. A skipped one has
        // no section, and its values stay 0 for the group sums.
        if (e < shape.installed.size() && !shape.installed[e])
            continue;
        values[e] = ElementValues(m_model, e);
        // A reference, not a copy: when the samples of a driven element replace its values further
        // down, the records written through v show the new ones.
        const Values& v = values[e];
        out.section(e, frame::kElement);
        out.block(frame::kStatus, frame::kStatusPayloadSize,
                  [](ByteWriter& w, std::size_t payload) { w.u8(payload + 14, 1); });
        // The waveform: sample point k is a voltage and a current value; the window moves on with every
        // update, so that a display shows the wave running.
        double uMax = -1e300, uMin = 1e300, iMax = -1e300, iMin = 1e300;
        // Sums over the samples of an element the dip model drives, whose values follow from them.
        double driven = 0, uSum = 0, iSum = 0, u2 = 0, i2 = 0, ui = 0;
        const std::uint32_t count = shape.samples * 2;
        // The fill runs before block returns, so the peaks and sums are complete when the records
        // that use them are written. This block has to stay ahead of those.
        out.block(frame::kWave, frame::kWavePayloadSize + std::size_t{count} * 4,
                  [&](ByteWriter& w, std::size_t payload) {
                      const std::size_t samples = payload + frame::kWavePayloadSize;
                      w.u32(payload + 8, static_cast<std::uint32_t>(samples));
                      w.u32(payload + 12, count);
                      const double start = double(sequence) * shape.samples;
                      // The model runs at its own frequency: its time is stretched to the frame's.
                      const double stretch = shape.fundamental / SignalModel::kFrequency;
                      const bool windowed = shape.windowLength > 0;
                      const double first = double(sequence) * shape.interval + shape.windowStart;
                      // The window's end is not itself a sample: 500 points over 0.1 s are 0.2 ms
                      // apart, and the last lies at 99.8 ms.
                      const double step = shape.windowLength / shape.samples;
                      for (std::uint32_t k = 0; k < shape.samples; ++k) {
                          // A frame with a duration of its own spreads its samples over it:
                          // sequence 2, sample 250 of 500 and 0.02 s give (2 + 0.5) * 0.02 = 0.05
                          // s. Without one, the samples of successive updates follow each other at
                          // kSampleRate. A window, when set, takes the place of both.
                          const double own = shape.frameSeconds > 0
                                                 ? (sequence + double(k) / shape.samples) * shape.frameSeconds
                                                 : (start + k) / kSampleRate;
                          const double t = (windowed ? first + k * step : own) * stretch;
                          double u = m_model.voltage(e, t), i = m_model.current(e, t);
                          // The dip model has its own clock, neither windowed nor stretched, as
                          // its frequency is fixed: it counts from dipTime, and 500 samples of a
                          // 0.02 s frame are 40 us apart.
                          const double at = shape.dipTime + k * shape.frameSeconds / shape.samples;
                          // When the dip model drives the element, u and i are replaced here, so
                          // the peaks and the stored samples below are the dip's. Otherwise the
                          // steady model's values stand.
                          if (shape.dip && shape.dip->sample(e, at, u, i))
                              driven += 1, uSum += u, iSum += i, u2 += u * u, i2 += i * i, ui += u * i;
                          uMax = std::max(uMax, u), uMin = std::min(uMin, u);
                          iMax = std::max(iMax, i), iMin = std::min(iMin, i);
                          // Voltage and current alternate, 8 bytes a point: point 3 has its
                          // voltage at byte 24 of the samples and its current at byte 28.
                          w.f32(samples + 8 * std::size_t{k}, static_cast<float>(u));
                          w.f32(samples + 8 * std::size_t{k} + 4, static_cast<float>(i));
                      }
                  });
        // driven counts the samples the dip model gave, so dividing by it makes means. The phasor
        // values describe the steady model and would not match this waveform.
        if (driven > 0) {
            Values& d = values[e];
            d.uDc = uSum / driven, d.iDc = iSum / driven, d.p = ui / driven;
            d.uRms = std::sqrt(u2 / driven), d.iRms = std::sqrt(i2 / driven);
            d.s = d.uRms * d.iRms;
            d.q = std::sqrt(std::max(0.0, d.s * d.s - d.p * d.p));
        }
        out.record(frame::kElementValues, frame::kElementRecordSize, [&](ByteWriter& w, std::size_t r) {
            namespace f = frame::element;
            const double lambda = Lambda(v.p, v.s);
            // The rectified mean of a sine is about 0.9003 of its rms value, so 230 V gives about
            // 207.1 V. The factor is used for every waveform, harmonics or not.
            const double mean = 2.0 * std::numbers::sqrt2 / std::numbers::pi;
            w.f64(r + f::kFreqU, shape.fundamental);
            w.f64(r + f::kFreqI, shape.fundamental);
            w.f64(r + f::kUrms, v.uRms);
            w.f64(r + f::kIrms, v.iRms);
            w.f64(r + f::kUmn, v.uRms * mean);
            w.f64(r + f::kImn, v.iRms * mean);
            w.f64(r + f::kUdc, v.uDc);
            w.f64(r + f::kIdc, v.iDc);
            w.f64(r + f::kUrmn, v.uRms * mean);
            w.f64(r + f::kIrmn, v.iRms * mean);
            w.f64(r + f::kUPeakPlus, uMax);
            w.f64(r + f::kIPeakPlus, iMax);
            w.f64(r + f::kUPeakMinus, uMin);
            w.f64(r + f::kIPeakMinus, iMin);
            // The crest factor takes the larger swing from zero, whichever side it is on; a pure
            // sine gives about 1.414.
            w.f64(r + f::kCfU, v.uRms > 0 ? std::max(uMax, -uMin) / v.uRms : 0);
            w.f64(r + f::kCfI, v.iRms > 0 ? std::max(iMax, -iMin) / v.iRms : 0);
            w.f64(r + f::kP, v.p);
            w.f64(r + f::kS, v.s);
            w.f64(r + f::kQ, v.q);
            w.f64(r + f::kLambda, lambda);
            w.f64(r + f::kPhi, PhiDegrees(lambda));
            // The rms value without its DC part: 5 V rms with 3 V DC leaves 4 V. max guards a
            // signal that is all DC against rounding.
            w.f64(r + f::kUac, std::sqrt(std::max(0.0, v.uRms * v.uRms - v.uDc * v.uDc)));
            w.f64(r + f::kIac, std::sqrt(std::max(0.0, v.iRms * v.iRms - v.iDc * v.iDc)));
        });
        out.record(frame::kElementExtra, frame::kElementExtraSize, [&](ByteWriter& w, std::size_t r) {
            // The fundamental's angles, from -180 to 180 degrees, come from the steady model's
            // phasors even when the dip model drives the element.
            w.f64(r, std::arg(m_model.voltageAt(e, 1)) * 180.0 / std::numbers::pi);
            w.f64(r + 8, std::arg(m_model.currentAt(e, 1)) * 180.0 / std::numbers::pi);
        });
        // The spectrum too is the steady model's, while the power factor passed along is the one
        // from v and so follows a dip.
        if (shape.iec)
            WriteIecSection(out, SpectrumOf(m_model, e, sequence), Lambda(v.p, v.s), shape.fundamental);
        if (shape.cycle)
            WriteCycleBlock(out, frame::kCycleElement,
                            {uMax, uMin, iMax, iMin, v.uRms, v.iRms, v.p, v.s, v.q, Lambda(v.p, v.s),
                             shape.fundamental, shape.fundamental});
    }
    for (std::size_t g = 0; g < shape.groups.size(); ++g) {
        const auto [first, last] = shape.groups[g];
        Values sum;
        std::uint32_t members = 0;
        // The range includes last. It is cut at the elements the model has, so members may be
        // smaller than the group's nominal size.
        for (std::uint32_t e = first; e <= last && e < elements; ++e, ++members) {
            sum.uRms += values[e].uRms;
            sum.iRms += values[e].iRms;
            sum.p += values[e].p;
            sum.s += values[e].s;
            sum.q += values[e].q;
        }
        // Avoids a division by zero below. A group left out does not renumber the later ones, as
        // the section index is the group's place in the shape.
        if (members == 0)
            continue;
        out.section(static_cast<std::uint32_t>(g), frame::kGroup);
        out.record(frame::kGroupValues, frame::kGroupRecordSize, [&](ByteWriter& w, std::size_t r) {
            namespace f = frame::group;
            // The factor comes from the totals, not from a mean of the elements' factors: 100 W of
            // 100 VA and 50 W of 100 VA give 150 / 200 = 0.75. The rms values are plain means over
            // the members.
            const double lambda = Lambda(sum.p, sum.s);
            w.f64(r + f::kUrms, sum.uRms / members);
            w.f64(r + f::kIrms, sum.iRms / members);
            w.f64(r + f::kP, sum.p);
            w.f64(r + f::kS, sum.s);
            w.f64(r + f::kQ, sum.q);
            w.f64(r + f::kLambda, lambda);
            w.f64(r + f::kPhi, PhiDegrees(lambda));
        });
        if (shape.cycle)
            WriteCycleBlock(
                out, frame::kCycleGroup,
                {sum.uRms / members, sum.iRms / members, sum.p, sum.s, sum.q, Lambda(sum.p, sum.s)});
    }
    // The motor's figures are constants of the signal model, so they are the same in every update.
    if (shape.motor) {
        out.section(0, frame::kMotor);
        out.block(frame::kStatus, frame::kStatusPayloadSize,
                  [](ByteWriter& w, std::size_t payload) { w.u8(payload + 14, 1); });
        out.record(frame::kMotorValues, frame::kMotorRecordSize, [](ByteWriter& w, std::size_t r) {
            namespace f = frame::motor;
            w.f64(r + f::kSpeed, SignalModel::kSpeedRpm);
            w.f64(r + f::kTorque, SignalModel::kTorqueNm);
            w.f64(r + f::kSyncSpeed, SignalModel::kSyncSpeedRpm);
            // Shaft power is the torque times the angular speed, with 60 turning minutes into
            // seconds: 10 Nm at 1500 rpm would be about 1571 W.
            w.f64(r + f::kPm,
                  2.0 * std::numbers::pi * SignalModel::kSpeedRpm * SignalModel::kTorqueNm / 60.0);
            // The share of the synchronous speed by which the shaft lags: 1470 rpm against 1500
            // rpm would be 2 %.
            w.f64(r + f::kSlip,
                  100.0 * (SignalModel::kSyncSpeedRpm - SignalModel::kSpeedRpm) / SignalModel::kSyncSpeedRpm);
        });
        if (shape.cycle) {
            constexpr double kSpeed = SignalModel::kSpeedRpm, kTorque = SignalModel::kTorqueNm;
            // Speed and torque do not vary within a cycle, so places that repeat a quantity get
            // the same constant.
            WriteCycleBlock(out, frame::kCycleMotor,
                            {kTorque, kTorque, kSpeed, kSpeed, kSpeed, kTorque,
                             2.0 * std::numbers::pi * kSpeed * kTorque / 60.0});
        }
    }
    // The record is written at its full size with nothing filled in, so every user value reads 0.
    out.record(frame::kUserValues, frame::kUserValuesSize, [](ByteWriter&, std::size_t) {});
    out.record(frame::kUserFunctions, frame::kUserFunctionsSize, [](ByteWriter& w, std::size_t r) {
        // The 20 functions give their own numbers, 1 to 20, so a mixed-up column shows at once.
        for (std::uint32_t n = 0; n < 20; ++n)
            w.f64(r + 8 * n, n + 1.0);
    });
    // Appends to the vector directly, after all sections; the writer keeps no position of its own
    // that this could upset.
    report::AppendReportBlocks(bytes, shape, m_model, sequence);
    return bytes;
}

} // namespace sim::qw750

/*
 * Builds the simulated analyser's three binary blocks from one signal model: the header block, the
 * waveform sample block and the extended block of measured values. Sample blocks evaluate the
 * model directly at sample times, while the extended block reads the measurements derived from it,
 * so the setters that change the model rebuild the measurements too. For the extended block, the
 * mode code selects the sections; a buffer of the computed size is filled with zeros, and ExWriter
 * lays the sections out one behind the other, each starting where the last one ended. Array space
 * follows the configured capacities, not the amount filled, and places that get no value keep
 * their zero.
 */
#include "sim/analyser/Blocks.h"

#include "sim/ByteWriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace sim::analyser {

using namespace layout;

namespace {

// Narrows a buffer position to the 32-bit form in which the blocks store their pointers. Throwing
// is needed because a plain cast would wrap: position 0x100000010 would become 0x10 and point into
// the block's start.
std::uint32_t Offset(std::size_t position)
{
    if (position > 0xffffffffu)
        throw std::length_error("block offset does not fit a 32-bit slot");
    return static_cast<std::uint32_t>(position);
}

// Each section writer lays its records and arrays out from `pos`, fills the head's slots and returns
// the position behind the section.
class ExWriter {
public:
    // Keeps references to the byte buffer and to the encoder's measurements, integration content
    // and invalid readings, so the encoder must outlive the writer and stay unchanged while it
    // works. The cycle content is copied. A null flickerContent, or an encoder without integration
    // content, selects built-in values in those sections.
    ExWriter(std::vector<std::uint8_t>& bytes, const BlockEncoder& enc, std::uint32_t mode,
             const CycleContent& cycleContent, const std::vector<FlickerElementContent>* flickerContent)
        : w(bytes), v(enc.measurements()), d(enc.dimensions()), c(d.elements), g(d.groups), mode(mode),
          run(cycleContent), flk(flickerContent), integ(enc.integration() ? &*enc.integration() : nullptr),
          invalid(enc.invalid())
    {
    }

    void head();
    std::size_t section(Section s, std::size_t pos);

private:
    std::size_t normal(std::size_t pos);
    std::size_t power(std::size_t pos);
    std::size_t harmonic(std::size_t pos);
    std::size_t fft(std::size_t pos);
    std::size_t group(std::size_t pos);
    std::size_t integration(std::size_t pos);
    std::size_t iec(std::size_t pos);
    std::size_t flicker(std::size_t pos);
    std::size_t cycle(std::size_t pos);

    ByteWriter w;
    const Measurements& v;
    Dimensions d;
    // c and g are initialised from d, and members are initialised in declaration order, so both
    // have to stay declared after it.
    std::size_t c;
    std::size_t g;
    // Needed by the FFT section for its line count and spacing, and by the group section for its
    // record size.
    std::uint32_t mode;
    CycleContent run;
    const std::vector<FlickerElementContent>* flk;
    const IntegrationContent* integ;
    const BlockEncoder::InvalidReadings& invalid;
};

// Without a motor nothing is written here, so the validity word and the values keep the zeros of
// the fresh buffer.
void ExWriter::head()
{
    const MotorValues& motor = v.motor();
    if (motor.present) {
        w.u64(ex::motor_validate, 1);
        for (int k = 0; k < kMotorFields; ++k)
            w.f64(ex::motor_values + 8 * k, motor.values[k]);
    }
}

// Hands the section to its writer and passes on the position behind it, which becomes the start of
// the next section. A value outside the enumerators writes nothing and leaves the position where
// it was.
std::size_t ExWriter::section(Section s, std::size_t pos)
{
    switch (s) {
    case Section::Normal:
        return normal(pos);
    case Section::Power:
        return power(pos);
    case Section::Harmonic:
        return harmonic(pos);
    case Section::Fft:
        return fft(pos);
    case Section::Group:
        return group(pos);
    case Section::Integration:
        return integration(pos);
    case Section::Iec:
        return iec(pos);
    case Section::Flicker:
        return flicker(pos);
    case Section::Cycle:
        return cycle(pos);
    }
    return pos;
}

// Records stand one per element, with 8 bytes per field: field 2 of element 1 sits at pos +
// kNormalRecord + 16. A reading listed as invalid under its (element, field) pair is replaced by
// kInvalidValue, while its neighbours keep their measured values.
std::size_t ExWriter::normal(std::size_t pos)
{
    w.u32(ex::normal, Offset(pos));
    for (std::size_t e = 0; e < c; ++e)
        for (int k = 0; k < kNormalFields; ++k)
            w.f64(pos + e * kNormalRecord + 8 * k, invalid.normal.contains({static_cast<std::uint32_t>(e), k})
                                                       ? BlockEncoder::kInvalidValue
                                                       : v.element(e).normal[k]);
    return pos + c * kNormalRecord;
}

// Same layout and same replacement of single readings as in normal(). The section's validity word
// stays 1 even when some readings are replaced, so a reader has to recognise kInvalidValue in the
// field itself.
std::size_t ExWriter::power(std::size_t pos)
{
    w.u32(ex::power, Offset(pos));
    w.u32(ex::power_validate, 1);
    for (std::size_t e = 0; e < c; ++e)
        for (int k = 0; k < kPowerFields; ++k)
            w.f64(pos + e * kPowerRecord + 8 * k, invalid.power.contains({static_cast<std::uint32_t>(e), k})
                                                      ? BlockEncoder::kInvalidValue
                                                      : v.element(e).power[k]);
    return pos + c * kPowerRecord;
}

// Writes the fixed-size records of all elements first and their arrays behind them, element by
// element. The pointers in a record are offsets from the start of the block.
std::size_t ExWriter::harmonic(std::size_t pos)
{
    w.u32(ex::harmonic, Offset(pos));
    w.u32(ex::hrm_sqllambda_validate, 1);
    // Space for one array at full capacity: a complex array holds two 4-byte floats per order, a
    // plain one a single float.
    const std::size_t complexBytes = 8 * std::size_t{d.caps.spectrum};
    const std::size_t floatBytes = 4 * std::size_t{d.caps.orders};
    // The count has to fit both array kinds, since the two count words of a record get the same
    // number, and it can't exceed the orders the measurements hold.
    const std::uint32_t orders = std::min(v.orderCount(), std::min(d.caps.orders, d.caps.spectrum));
    std::size_t array = pos + c * kHarmonicRecord;
    for (std::size_t e = 0; e < c; ++e) {
        const ElementValues& ev = v.element(e);
        const std::size_t rec = pos + e * kHarmonicRecord;
        for (int k = 0; k < kHarmonicScalars; ++k)
            w.f64(rec + 8 * k, ev.harmonic[k]);
        w.u32(rec + harm_order_count, orders);
        w.u32(rec + harm_spectrum_count, orders);
        for (int a = 0; a < kHarmonicArrays; ++a) {
            w.u32(rec + harm_pointers + 4 * a, Offset(array));
            // The first kComplexArrays arrays take two floats per order, the others one, so
            // byOrder must hold twice as many values for the former.
            const std::size_t values = a < kComplexArrays ? 2 * std::size_t{orders} : orders;
            for (std::size_t k = 0; k < values; ++k)
                w.f32(array + 4 * k, ev.byOrder[a][k]);
            // Moves on by the capacity, not by the values written, so the layout doesn't shift
            // when setOrderCount changes the orders. With a spectrum capacity of 512 and 100
            // orders, a complex array fills 800 bytes and the next one starts 4096 bytes further
            // on.
            array += a < kComplexArrays ? complexBytes : floatBytes;
        }
    }
    return array;
}

// Lays out the element records, one motor record, the group records and then the spectra in that
// same order. A spectrum takes fftPoints floats of space, however many bins the mode delivers.
std::size_t ExWriter::fft(std::size_t pos)
{
    const std::size_t F = d.caps.fftPoints;
    // The mode decides how many lines there are, but a spectrum can't hold more than its reserved
    // space.
    const std::uint32_t bins = std::min<std::uint32_t>(BlockEncoder::FftLines(mode), d.caps.fftPoints);
    const std::size_t motorRec = pos + c * kFftElementRecord;
    const std::size_t groupRec = motorRec + kFftMotorRecord;
    std::size_t array = groupRec + g * kFftGroupRecord;
    w.u32(ex::fft_elements, Offset(pos));
    w.u32(ex::fft_motor, Offset(motorRec));
    w.u32(ex::fft_word, static_cast<std::uint32_t>(g));
    w.u32(ex::fft_groups, Offset(groupRec));
    const int binsPerOrder = static_cast<int>(SignalModel::kFrequency / BlockEncoder::FftLineHz(mode));

    // Spectrum of per-order values: each order's value sits at its frequency's bin.
    auto spectrum = [&](std::size_t at, const std::vector<double>& byOrder) {
        // Order 0, the DC part, lands on bin 0. Orders beyond the last delivered bin are left out,
        // and bins between the orders keep the buffer's zero.
        for (std::size_t h = 0; h < byOrder.size(); ++h) {
            const std::size_t bin = h * binsPerOrder;
            if (bin < bins)
                w.f32(at + 4 * bin, static_cast<float>(byOrder[h]));
        }
    };
    for (std::size_t e = 0; e < c; ++e) {
        const ElementValues& ev = v.element(e);
        const std::size_t rec = pos + e * kFftElementRecord;
        w.u32(rec, bins);
        // The order of this list fixes which pointer of the record leads to which spectrum:
        // voltage, current, active power, reactive power.
        const std::vector<double>* sources[kFftElementSpectra] = {&ev.uRms, &ev.iRms, &ev.p, &ev.q};
        for (int k = 0; k < kFftElementSpectra; ++k) {
            w.u32(rec + 4 + 4 * k, Offset(array));
            spectrum(array, *sources[k]);
            array += 4 * F;
        }
    }
    const bool motor = v.motor().present;
    // Without a motor the record reports 0 bins, yet its pointers are set and its space is skipped
    // below, so the groups' spectra stay at the same offsets either way.
    w.u32(motorRec, motor ? bins : 0);
    for (int k = 0; k < kFftMotorSpectra; ++k) {
        w.u32(motorRec + 4 + 4 * k, Offset(array));
        if (motor) {
            if (k == 0) {
                // A constant speed has only a DC part, so bin 0 is the whole spectrum.
                w.f32(array, static_cast<float>(SignalModel::kSpeedRpm));
            } else {
                w.f32(array, static_cast<float>(SignalModel::kTorqueNm));
                // The torque ripple sits at six times the fundamental. Its amplitude is divided by
                // the square root of 2 to give an RMS value, like the RMS spectra of voltage and
                // current.
                const std::size_t ripple = 6 * binsPerOrder;
                if (ripple < bins)
                    w.f32(array + 4 * ripple,
                          static_cast<float>(SignalModel::kTorqueRipple / std::sqrt(2.0)));
            }
        }
        array += 4 * F;
    }
    for (std::size_t j = 0; j < g; ++j) {
        const GroupValues& gv = v.group(j);
        const std::size_t rec = groupRec + j * kFftGroupRecord;
        // A group without elements reports 0 bins, but its two spectra still take up their space.
        w.u32(rec, gv.members.empty() ? 0 : bins);
        // Active and reactive power add up order by order over a group's members, so the group
        // spectra are plain sums of the element values.
        std::vector<double> sp(v.orderCount(), 0.0), sq(v.orderCount(), 0.0);
        for (std::uint32_t e : gv.members)
            for (std::size_t h = 0; h < sp.size(); ++h) {
                sp[h] += v.element(e).p[h];
                sq[h] += v.element(e).q[h];
            }
        w.u32(rec + 4, Offset(array));
        spectrum(array, sp);
        array += 4 * F;
        w.u32(rec + 8, Offset(array));
        spectrum(array, sq);
        array += 4 * F;
    }
    return array;
}

// The record size depends on the mode. extended() makes the same choice when it computes the block
// size, because the dimensions read here come straight from the encoder. Both places have to
// change together, or the sections no longer add up.
std::size_t ExWriter::group(std::size_t pos)
{
    const std::size_t size = AllowsShortGroups(mode) ? d.groupRecord : kGroupRecord;
    // Every group has its record; the valid ones are those the wiring gives elements to.
    std::uint32_t valid = 0;
    // Only groups with members are counted, while the loop below writes all g records in place. If
    // the first of two groups is empty, the count is 1 and the valid record is the second one.
    for (std::size_t j = 0; j < g; ++j)
        valid += v.group(j).members.empty() ? 0 : 1;
    w.u32(ex::sigma, Offset(pos));
    w.u32(ex::sigma_count, valid);
    for (std::size_t j = 0; j < g; ++j) {
        const std::size_t rec = pos + j * size;
        for (int k = 0; k < kGroupFields; ++k)
            w.f64(rec + 8 * k, v.group(j).sums[k]);
        // No delta measurement is configured: both counts stay 0 and the delta values 0.
        w.u32(rec + grp_delta_f_count, 0);
        w.u32(rec + grp_delta_p_count, 0);
    }
    return pos + g * size;
}

// Writes the integration time, the element records and the group records. With integration content
// set in the encoder, time and values come from there; otherwise they are the fixed ones of the
// measurements.
std::size_t ExWriter::integration(std::size_t pos)
{
    const std::size_t groupsAt = pos + c * kIntegElement;
    w.u64(ex::integ_time,
          integ ? integ->seconds : static_cast<std::uint64_t>(Measurements::kIntegrationSeconds));
    w.u32(ex::integ_elements, Offset(pos));
    w.u32(ex::integ_groups, Offset(groupsAt));
    w.u32(ex::integ_validate, 1);
    // An element that the integration content doesn't cover reads as all zeros, so content for
    // fewer elements than configured is accepted.
    const auto element = [this](std::size_t e) -> std::array<double, kIntegrationFields> {
        if (!integ)
            return v.element(static_cast<std::uint32_t>(e)).integration;
        return e < integ->elements.size() ? integ->elements[e] : std::array<double, kIntegrationFields>{};
    };
    for (std::size_t e = 0; e < c; ++e) {
        const auto values = element(e);
        for (int k = 0; k < kIntegrationFields; ++k)
            w.f64(pos + e * kIntegElement + 8 * k, values[k]);
    }
    for (std::size_t j = 0; j < g; ++j) {
        const GroupValues& gv = v.group(static_cast<std::uint32_t>(j));
        std::array<double, kIntegGroupFields> sums = gv.integration;
        // Counted content comes per element only, so the group values are rebuilt as sums over the
        // members. This relies on the leading kIntegGroupFields element fields being the group's
        // fields in the same order.
        if (integ) {
            sums = {};
            for (std::uint32_t e : gv.members)
                for (std::size_t k = 0; k < kIntegGroupFields; ++k)
                    sums[k] += element(e)[k];
        }
        for (std::size_t k = 0; k < kIntegGroupFields; ++k)
            w.f64(groupsAt + j * kIntegGroup + 8 * k, sums[k]);
    }
    return groupsAt + g * kIntegGroup;
}

// Writes five parts one behind the other: harmonic subgroups, interharmonic subgroups, power
// spectrum, harmonic state and interharmonic state. The first three each consist of a table with a
// count and a pointer per element, followed by arrays reserved at full capacity; the two state
// parts hold plain records.
std::size_t ExWriter::iec(std::size_t pos)
{
    using namespace iec;
    const std::size_t A = d.caps.iecOrders;
    const std::size_t B = d.caps.iecSpectrum;
    // Four limits apply: the encoder's IEC order count, the orders measured, and the capacities of
    // the order arrays and of the power spectrum.
    const std::uint32_t orders = static_cast<std::uint32_t>(std::min<std::size_t>(
        std::min<std::size_t>(BlockEncoder::kIecOrders, v.orderCount()), std::min(A, B)));
    const std::uint32_t inter =
        static_cast<std::uint32_t>(std::min<std::size_t>(BlockEncoder::kIecInterOrders, A));

    // hrm_subgroup: {u, i, u_100, i_100} by order.
    w.u32(ex::iec_hrm_subgroup, Offset(pos));
    std::size_t array = pos + c * kTableRecord;
    for (std::size_t e = 0; e < c; ++e) {
        const ElementValues& ev = v.element(e);
        w.u32(pos + e * kTableRecord, orders);
        w.u32(pos + e * kTableRecord + 4, Offset(array));
        for (std::size_t h = 0; h < orders; ++h) {
            const std::size_t at = array + h * kEntry;
            w.f64(at, ev.uRms[h]);
            w.f64(at + 8, ev.iRms[h]);
            // The last two fields of an entry give the order as a percentage of the fundamental,
            // which sits at index 1; index 0 is DC. An order of 2.3 V beside a fundamental of 230
            // V reads 1 %.
            w.f64(at + 16, ev.uRms[h] / ev.uRms[1] * 100.0);
            w.f64(at + 24, ev.iRms[h] / ev.iRms[1] * 100.0);
        }
        array += A * kEntry;
    }
    // inter_hrm_subgroup: the simulated load draws only a faint interharmonic background.
    pos = array;
    w.u32(ex::iec_inter_hrm_subgroup, Offset(pos));
    array = pos + c * kTableRecord;
    for (std::size_t e = 0; e < c; ++e) {
        const ElementValues& ev = v.element(e);
        w.u32(pos + e * kTableRecord, inter);
        w.u32(pos + e * kTableRecord + 4, Offset(array));
        for (std::size_t h = 0; h < inter; ++h) {
            const std::size_t at = array + h * kEntry;
            // The background falls off as 1 / (h + 1). With a 230 V fundamental the first entry is
            // 0.115 V, or 0.05 %, and the second 0.0575 V, or 0.025 %.
            const double u = ev.uRms[1] * 0.0005 / (h + 1);
            const double i = ev.iRms[1] * 0.002 / (h + 1);
            w.f64(at, u);
            w.f64(at + 8, i);
            w.f64(at + 16, u / ev.uRms[1] * 100.0);
            w.f64(at + 24, i / ev.iRms[1] * 100.0);
        }
        array += A * kEntry;
    }
    // pwr_spec: ten lines {p, q, s, phi} per order, the order's own power on line 10 n; the lines between
    // the orders hold interharmonic power, which the simulated signal has none of.
    pos = array;
    w.u32(ex::iec_pwr_spec, Offset(pos));
    array = pos + c * kTableRecord;
    // Each order owns kLinesPerOrder lines, unless the spectrum's capacity ends earlier. The loop
    // below then stops at the last order whose own line still lies inside the count.
    const std::uint32_t lines =
        static_cast<std::uint32_t>(std::min<std::size_t>(std::size_t{orders} * kLinesPerOrder, B));
    for (std::size_t e = 0; e < c; ++e) {
        const ElementValues& ev = v.element(e);
        w.u32(pos + e * kTableRecord, lines);
        w.u32(pos + e * kTableRecord + 4, Offset(array));
        for (std::size_t h = 0; h * kLinesPerOrder < lines; ++h) {
            const std::size_t at = array + h * kLinesPerOrder * kEntry;
            w.f64(at, ev.p[h]);
            w.f64(at + 8, ev.q[h]);
            w.f64(at + 16, ev.s[h]);
            w.f64(at + 24, ev.phiDeg[h]);
        }
        array += B * kEntry;
    }
    // hrm_state and inter_hrm_state blocks.
    pos = array;
    w.u32(ex::iec_hrm_state, Offset(pos));
    for (std::size_t e = 0; e < c; ++e) {
        const ElementValues& ev = v.element(e);
        double thc2 = 0, pwhd2 = 0, pohc2 = 0;
        // Harmonics start at order 2, so DC and the fundamental stay out of the sums. Order 3
        // counts in the first sum only, order 20 also in the weighted one, and order 21 in all
        // three. A current of 0.1 A at order 20 adds 0.01 to thc2 and 20 times that, 0.2, to
        // pwhd2.
        for (std::size_t h = 2; h < orders; ++h) {
            thc2 += ev.iRms[h] * ev.iRms[h];
            if (h >= 14)
                pwhd2 += h * ev.iRms[h] * ev.iRms[h];
            if (h >= 21 && h % 2 == 1)
                pohc2 += ev.iRms[h] * ev.iRms[h];
        }
        // The qualifier is required: inside its own initialiser a plain ithd would name the new
        // double, not the field index.
        const double ithd = ev.harmonic[layout::ithd];
        const double rated = 16.0; // rated current of the equipment under test, amperes
        // The position in this list is the field's position in the record, so entries can't be
        // reordered freely. The fourth value relates the harmonic current to the rated current:
        // 1.6 A of harmonics gives 10 %.
        const double values[kHrmStateValues] = {ev.harmonic[layout::uthd],
                                                ithd,
                                                ithd * 0.98,
                                                std::sqrt(thc2) / rated * 100.0,
                                                0.0,
                                                ithd,
                                                std::sqrt(pwhd2) / ev.iRms[1] * 100.0,
                                                std::sqrt(thc2),
                                                std::sqrt(pohc2),
                                                ev.power[layout::pw_lambda]};
        for (int k = 0; k < kHrmStateValues; ++k)
            w.f64(pos + e * kHrmState + 8 * k, values[k]);
    }
    pos += c * kHrmState;
    w.u32(ex::iec_inter_hrm_state, Offset(pos));
    for (std::size_t e = 0; e < c; ++e) {
        const ElementValues& ev = v.element(e);
        const double values[kInterHrmStateValues] = {ev.harmonic[layout::uthd], 0.05, 0.02, 0.04,
                                                     ev.harmonic[layout::ithd], 0.2,  0.1,  0.15};
        for (int k = 0; k < kInterHrmStateValues; ++k)
            w.f64(pos + e * kInterHrmState + 8 * k, values[k]);
    }
    return pos + c * kInterHrmState;
}

// Places the records of all elements first, then all sensation sample arrays, then all probability
// curves, so a pointer is a fixed base plus the element index times the array size.
std::size_t ExWriter::flicker(std::size_t pos)
{
    using namespace flk;
    w.u32(ex::flicker, Offset(pos));
    const std::size_t ifsAt = pos + c * kRecord;
    const std::size_t cpfAt = ifsAt + c * kIfsBytes;
    for (std::size_t e = 0; e < c; ++e) {
        const std::size_t rec = pos + e * kRecord;
        w.u32(rec + status, 4); // measurement complete
        w.f64(rec + u_n, v.element(e).uRms[1]);
        w.f64(rec + freq, SignalModel::kFrequency);
        if (flk) {
            // A flicker run: the values of its period, the flags only where a period or the Plt count ends.
            const FlickerElementContent f = e < flk->size() ? (*flk)[e] : FlickerElementContent{};
            w.f64(rec + dc, f.dc);
            w.f64(rec + d_max, f.dmax);
            w.f64(rec + dt, f.dt);
            w.f64(rec + pst, f.pst);
            w.f64(rec + plt, f.plt);
            w.u32(rec + pst_is_valid, f.pstNew ? 1 : 0);
            w.u32(rec + plt_is_valid, f.pltNew ? 1 : 0);
        } else {
            // Without a flicker run the values are fixed, with a small step per element so that
            // elements can be told apart: element 2 reports a Pst of 0.37 and a Plt of 0.33. Both
            // count as valid in each block.
            w.f64(rec + dc, 0.12);
            w.f64(rec + d_max, 0.45);
            w.f64(rec + dt, 0.0);
            w.f64(rec + pst, 0.35 + 0.01 * e);
            w.f64(rec + plt, 0.31 + 0.01 * e);
            w.u32(rec + pst_is_valid, 1);
            w.u32(rec + plt_is_valid, 1);
        }
        w.u32(rec + num_of_ifs, kIfsFloats);
        w.u32(rec + num_of_cpf, kCpfPairs);
        w.u32(rec + ifs, Offset(ifsAt + e * kIfsBytes));
        w.u32(rec + cpf, Offset(cpfAt + e * kCpfBytes));
        // The sensation's samples and their cumulative probability follow the Pst this update reports.
        const double pstNow = flk ? (e < flk->size() ? (*flk)[e].pst : 0.0) : 0.35 + 0.01 * e;
        // FlickerCurves gets bare pointers, so both buffers must have their full length
        // beforehand. The curve buffer holds two floats per pair.
        std::vector<float> ifsSamples(kIfsFloats), cpfPairs(2 * kCpfPairs);
        FlickerCurves(pstNow, ifsSamples.data(), cpfPairs.data());
        for (std::size_t k = 0; k < kIfsFloats; ++k)
            w.f32(ifsAt + e * kIfsBytes + 4 * k, ifsSamples[k]);
        for (std::size_t k = 0; k < 2 * kCpfPairs; ++k)
            w.f32(cpfAt + e * kCpfBytes + 4 * k, cpfPairs[k]);
    }
    return cpfAt + c * kCpfBytes;
}

// Writes the element records, the group records and then the per-period lists of elements, groups
// and motor. A list takes the space of Y periods even when fewer are delivered or its count is 0.
std::size_t ExWriter::cycle(std::size_t pos)
{
    const std::size_t Y = d.caps.cycles;
    // A run may ask for more periods than the block has room for; the surplus is cut off.
    const std::uint32_t cycles = std::min<std::uint32_t>(run.count, d.caps.cycles);
    const std::size_t groupRecs = pos + c * cyc::kElementRecord;
    std::size_t array = groupRecs + g * cyc::kGroupRecord;
    w.u32(ex::cycle_elements, Offset(pos));
    w.u32(ex::cycle_group_count, static_cast<std::uint32_t>(g));
    w.u32(ex::cycle_groups, Offset(groupRecs));
    // The load breathes by 1 % over 50 periods, so that the cycle-by-cycle values move.
    auto swing = [](std::size_t k) { return 1.0 + 0.01 * std::sin(2.0 * std::numbers::pi * k / 50.0); };
    for (std::size_t e = 0; e < c; ++e) {
        const ElementValues& ev = v.element(e);
        const std::size_t rec = pos + e * cyc::kElementRecord;
        // The chosen element delivers one period less than the others, for example 49 of 50. The
        // check on cycles keeps the unsigned count from wrapping below zero when there are no
        // periods.
        const bool isShort = static_cast<int>(e) == run.shortElement && cycles > 0;
        const std::uint32_t delivered = isShort ? cycles - 1 : cycles;
        w.u32(rec, delivered);
        w.u32(rec + 4, static_cast<int>(e) == run.statusElement ? run.status : 0);
        w.u32(rec + 8, Offset(array));
        for (std::size_t k = 0; k < delivered; ++k) {
            const double m = swing(k);
            // Voltage and current both follow the swing m, so the powers, being products of the
            // two, follow m * m: at a factor of 1.01 the power rises by about 2 %. The power
            // factor is a ratio and the frequency doesn't depend on the load, so neither is
            // scaled.
            const double values[cyc::kElementFields] = {
                ev.normal[u_pk_p] * m, ev.normal[u_pk_n] * m,   ev.normal[i_pk_p] * m,
                ev.normal[i_pk_n] * m, ev.normal[u_rms] * m,    ev.normal[i_rms] * m,
                ev.normal[p] * m * m,  ev.power[pw_s] * m * m,  ev.power[pw_q] * m * m,
                ev.power[pw_lambda],   SignalModel::kFrequency, SignalModel::kFrequency};
            for (int f = 0; f < cyc::kElementFields; ++f)
                w.f64(array + k * cyc::kElementEntry + 8 * f, values[f]);
        }
        array += Y * cyc::kElementEntry;
    }
    for (std::size_t j = 0; j < g; ++j) {
        const GroupValues& gv = v.group(j);
        const std::size_t rec = groupRecs + j * cyc::kGroupRecord;
        // A group without members delivers no periods, but its pointer is still set and its space
        // skipped.
        const std::uint32_t count = gv.members.empty() ? 0 : cycles;
        w.u32(rec, count);
        w.u32(rec + 4, Offset(array));
        for (std::size_t k = 0; k < count; ++k) {
            const double m = swing(k);
            const double values[cyc::kGroupFields] = {gv.sums[sigma_u_rms] * m, gv.sums[sigma_i_rms] * m,
                                                      gv.sums[sigma_p] * m * m, gv.sums[sigma_s] * m * m,
                                                      gv.sums[sigma_q] * m * m, gv.sums[sigma_lambda]};
            for (int f = 0; f < cyc::kGroupFields; ++f)
                w.f64(array + k * cyc::kGroupEntry + 8 * f, values[f]);
        }
        array += Y * cyc::kGroupEntry;
    }
    const MotorValues& motor = v.motor();
    w.u32(ex::cycle_motor_count, motor.present ? cycles : 0);
    w.u32(ex::cycle_motor_status, 0);
    w.u32(ex::cycle_motor_validate, motor.present ? 1 : 0);
    w.u32(ex::cycle_motor, Offset(array));
    if (motor.present) {
        const double t = SignalModel::kTorqueNm, r = SignalModel::kTorqueRipple, n = SignalModel::kSpeedRpm;
        for (std::size_t k = 0; k < cycles; ++k) {
            // Torque swings by the ripple around its mean and speed by 1 rpm around its own; these
            // extremes come first, then the mean speed, the mean torque and the motor power. They
            // are the same in all periods.
            const double values[cyc::kMotorFields] = {t + r, t - r, n + 1.0, n - 1.0, n, t, motor.values[pm]};
            for (int f = 0; f < cyc::kMotorFields; ++f)
                w.f64(array + k * cyc::kMotorEntry + 8 * f, values[f]);
        }
    }
    return array + Y * cyc::kMotorEntry;
}

} // namespace

// Replaces the whole model, including one given through setModel, with the built-in signal at this
// load. The measurements have to be rebuilt after the model, since they are computed from it.
void BlockEncoder::setLoad(double load)
{
    m_model = SignalModel(m_settings.elements, load);
    m_values = Measurements(m_model, m_settings.groups, m_settings.extraTrace, m_orderCount);
}

// The model has to cover as many elements as the settings name, because the block writers loop
// over that number.
void BlockEncoder::setModel(SignalModel model)
{
    m_model = std::move(model);
    m_values = Measurements(m_model, m_settings.groups, m_settings.extraTrace, m_orderCount);
}

// Limits the count to what both harmonic array kinds can hold: with capacities of 500 and 600, a
// request for 1000 gives 500, and 0 gives 1. Both capacities must be at least 1, as std::clamp
// needs a lower bound no higher than the upper one.
void BlockEncoder::setOrderCount(std::uint32_t count)
{
    m_orderCount = std::clamp(count, 1u, std::min(m_settings.caps.orders, m_settings.caps.spectrum));
    m_values = Measurements(m_model, m_settings.groups, m_settings.extraTrace, m_orderCount);
}

// Measurements are built from the model and the order count, so these members must be declared
// before m_values. An empty channel-enable list means that all elements are on; a list of another
// length than the element count throws, since header() and samples() index it by element.
BlockEncoder::BlockEncoder(BlockSettings settings)
    : m_settings(std::move(settings)), m_model(m_settings.elements),
      m_values(m_model, m_settings.groups, m_settings.extraTrace, m_orderCount)
{
    if (m_settings.channelEnable.empty())
        m_settings.channelEnable.assign(m_settings.elements, 1);
    if (m_settings.channelEnable.size() != m_settings.elements)
        throw std::invalid_argument("one channel-enable flag per element is needed");
    if (m_settings.samples > sample::kMaxSamples)
        throw std::invalid_argument("at most 4096 samples per channel");
}

// The lists may be shorter than the number of elements: header() reports the constant default
// range for an element without an entry.
void BlockEncoder::setRanges(std::vector<double> voltage, std::vector<double> current)
{
    m_voltageRanges = std::move(voltage);
    m_currentRanges = std::move(current);
}

// Carries the group record size as configured; whether a mode may use it is decided where a block
// is sized and written.
Dimensions BlockEncoder::dimensions() const
{
    return Dimensions{m_settings.elements, m_settings.groups, m_settings.caps, m_settings.groupRecord};
}

// The header is a fixed head followed by one array per row of hdr::kArrays, each with an entry per
// element. The head's slots point to the arrays.
std::vector<std::uint8_t> BlockEncoder::header(std::uint32_t modeCode) const
{
    const std::size_t c = m_settings.elements;
    std::vector<std::uint8_t> bytes(HeaderBlockSize(m_settings.elements), 0);
    ByteWriter w(bytes);
    std::size_t array = hdr::kHead;
    // Remembers where each array starts. The indices 0 to 6 used below are rows of hdr::kArrays,
    // so reordering that table means changing them here as well.
    std::size_t at[std::size(hdr::kArrays)];
    for (std::size_t r = 0; r < std::size(hdr::kArrays); ++r) {
        w.u32(hdr::kArrays[r].slot, Offset(array));
        at[r] = array;
        array += c * hdr::kArrays[r].elementSize;
    }
    for (std::size_t e = 0; e < c; ++e) {
        w.u32(at[0] + 4 * e, kSampleRate);
        w.u32(at[1] + 4 * e, kSampleRate);
        w.u8(at[2] + e, 0);
        w.u8(at[3] + e, 0);
        w.u8(at[4] + e, m_settings.channelEnable[e] ? 1 : 0);
        w.f64(at[5] + 8 * e, e < m_voltageRanges.size() ? m_voltageRanges[e] : kVoltageRange);
        w.f64(at[6] + 8 * e, e < m_currentRanges.size() ? m_currentRanges[e] : kCurrentRange);
    }
    w.u32(hdr::current_meas_mode, modeCode);
    // Without the motor trace both motor ranges stay 0.
    if (m_settings.extraTrace) {
        w.f64(hdr::speed_real_range, 3000.0);
        w.f64(hdr::torque_real_range, 20.0);
    }
    return bytes;
}

// Searches the sample points for the first crossing of the level in the wanted direction and
// returns its index, or a default event if there is none. Whether the source's channel is enabled
// plays no part, so the trigger can sit on an element whose waveform isn't sent.
TriggerEvent BlockEncoder::findTrigger(const WaveTrigger& trigger) const
{
    if (trigger.source < 0 || static_cast<std::uint32_t>(trigger.source / 2) >= m_settings.elements)
        return {};
    // Sources alternate between voltage and current per element: source 4 is the voltage of
    // element 2, source 5 its current. Negative sources are already ruled out, so the cast can't
    // wrap.
    const auto element = static_cast<std::uint32_t>(trigger.source / 2);
    const bool current = trigger.source % 2 == 1;
    // The level is a fraction of the constant range: 0.5 means half of kVoltageRange or
    // kCurrentRange.
    const double level = trigger.level * (current ? kCurrentRange : kVoltageRange);
    // Two values make up one sample point, so the search covers half as many points as there are
    // values.
    const std::uint32_t points = m_settings.samples / 2;
    const auto value = [&](std::uint32_t k) {
        const double t = static_cast<double>(k) / kSampleRate;
        return current ? m_model.current(element, t) : m_model.voltage(element, t);
    };
    // Slope 0 is rising, 1 falling and 2 either; another value matches nothing.
    const bool rising = trigger.slope == 0 || trigger.slope == 2;
    const bool falling = trigger.slope == 1 || trigger.slope == 2;
    double before = points > 0 ? value(0) : 0;
    for (std::uint32_t k = 1; k < points; ++k) {
        const double now = value(k);
        // A block that starts on the level counts its first point when the signal leaves it the slope's way.
        const bool up = (before < level && now >= level) || (k == 1 && before == level && now > level);
        const bool down = (before > level && now <= level) || (k == 1 && before == level && now < level);
        // Reaching the level exactly counts as crossing it. With level 0, the values -0.2, 0
        // trigger at point 1, while 0, 0.3 trigger at point 0, where the signal stood on the
        // level.
        if ((rising && up) || (falling && down))
            return {1, before == level && k == 1 ? 0 : k};
        before = now;
    }
    return {};
}

std::vector<std::uint8_t> BlockEncoder::samples(std::uint32_t sequence, const WaveTrigger& trigger) const
{
    // Sizes the block, so the count must use the same test as the loop that writes the waveforms;
    // otherwise the space and the data would disagree.
    std::uint32_t enabled = 0;
    for (std::uint8_t flag : m_settings.channelEnable)
        enabled += flag == 1 ? 1 : 0;
    const std::uint32_t n = m_settings.samples;
    std::vector<std::uint8_t> bytes(SampleBlockSize(n, enabled, m_settings.extraTrace), 0);
    ByteWriter w(bytes);
    w.u32(sample::word0, sequence);
    w.u32(sample::count, n);
    const TriggerEvent event = findTrigger(trigger);
    w.u32(sample::flag, event.event);
    w.u32(sample::word3, kSampleRate);
    w.u32(sample::trigge_pos, event.position);
    // Every enabled element carries its waveforms in element order as N values that pair up in time:
    // value 2k is the voltage (V) and value 2k + 1 the current (A) of sample point k, taken at k / rate.
    // The motor trace pairs speed (rpm) and torque (Nm) the same way.
    std::size_t at = sample::kHead;
    // Disabled elements leave no gap: the position moves on only after a written waveform, so a
    // reader needs the header's enable flags to match waveforms to elements.
    for (std::uint32_t e = 0; e < m_settings.elements; ++e) {
        if (m_settings.channelEnable[e] != 1)
            continue;
        for (std::uint32_t k = 0; k < n; ++k) {
            const double t = static_cast<double>(k / 2) / kSampleRate;
            w.f64(at + 8 * std::size_t{k}, k % 2 == 0 ? m_model.voltage(e, t) : m_model.current(e, t));
        }
        at += 8 * std::size_t{n};
    }
    if (m_settings.extraTrace) {
        for (std::uint32_t k = 0; k < n; ++k) {
            const double t = static_cast<double>(k / 2) / kSampleRate;
            w.f64(at + 8 * std::size_t{k}, k % 2 == 0 ? SignalModel::kSpeedRpm : m_model.torque(t));
        }
    }
    return bytes;
}

// Passes no flicker content, which gives a flicker section its fixed values.
std::vector<std::uint8_t> BlockEncoder::extended(std::uint32_t modeCode, const CycleContent& cycle) const
{
    return extended(modeCode, cycle, nullptr);
}

std::vector<std::uint8_t> BlockEncoder::extended(std::uint32_t modeCode, const CycleContent& cycle,
                                                 const std::vector<FlickerElementContent>* flicker) const
{
    Dimensions d = dimensions();
    // Sets the group record back to full size for the size computation when the mode doesn't allow
    // short ones, matching the choice in ExWriter::group.
    if (!AllowsShortGroups(modeCode))
        d.groupRecord = kGroupRecord;
    const std::size_t size = ExBlockSize(modeCode, d);
    // A mode without an extended block gives an empty result.
    if (size == 0)
        return {};
    std::vector<std::uint8_t> bytes(size, 0);
    ExWriter writer(bytes, *this, modeCode, cycle, flicker);
    writer.head();
    std::size_t pos = ex::kHead;
    // The order of SectionsOf is the order in memory, as each section starts where the one before
    // it ended.
    for (Section s : SectionsOf(modeCode))
        pos = writer.section(s, pos);
    // ExBlockSize and the section writers describe the same layout separately. This check catches
    // a change made to only one of them before the block is handed out.
    if (pos != size)
        throw std::logic_error("extended block sections do not add up to the block size");
    return bytes;
}

} // namespace sim::analyser

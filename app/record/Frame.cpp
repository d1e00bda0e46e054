/*
 * Keeps the records of an in-memory frame consistent while they are attached, moved or laid out
 * again. A frame owns up to three records (header, samples, processed) and its root structure
 * holds raw pointers into them, so each change of a record has to be matched in the root. The size
 * and layout of the processed record are fixed by its shape. Adding, dropping or resizing a
 * section therefore builds a second record through Relaid, fills it from the old one, and attaches
 * it last, so a failed build leaves the frame as it was.
 */
#include "app/record/Frame.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace qwdata {

// Clears the root's pointers along with the records they point into, so the root never refers to a
// destroyed record. The pool stays with the frame.
void qwdata_frame::ReleaseRecords()
{
    m_root.hdr = nullptr;
    m_root.data = nullptr;
    m_root.ex = nullptr;
    m_header.reset();
    m_samples.reset();
    m_processed.reset();
    m_count = 0;
}

// The count is read before the move, since the argument may no longer answer for it afterwards.
// All three attach methods overwrite the same count, so the record attached last decides it.
void qwdata_frame::AttachFrameHeader(QW_DATA_HDR header)
{
    m_count = header.elements();
    m_header = std::move(header);
    m_root.hdr = &*m_header;
}

void qwdata_frame::AttachSampleData(QW_DATA samples)
{
    m_count = samples.channels();
    m_samples = std::move(samples);
    // The root must point at the member, not at the argument, which ends with the call.
    m_root.data = &*m_samples;
}

void qwdata_frame::AttachProcessedData(QW_DATA_EX processed)
{
    m_count = processed.elements();
    m_processed = std::move(processed);
    m_root.ex = &*m_processed;
}

// --- moving frames and sections ------------------------------------------------------------------------

void MoveFrame(qwdata_frame* source, qwdata_frame* target)
{
    if (!source || !target || source == target)
        return;
    target->ReleaseRecords();
    target->m_pool = source->m_pool;
    target->m_root = source->m_root;
    target->m_count = source->m_count;
    target->m_header = std::move(source->m_header);
    target->m_samples = std::move(source->m_samples);
    target->m_processed = std::move(source->m_processed);
    // The root copied above still points into the source's members, so its three pointers are
    // taken again from the target.
    target->m_root.hdr = target->header();
    target->m_root.data = target->samples();
    target->m_root.ex = target->processed();
    // A moved-from optional still counts as holding a value, so the source has to be reset
    // explicitly to end up empty.
    source->ReleaseRecords();
    source->m_root = QW_FRAME{};
}

namespace {

// Whether a section lies alike in records of two shapes: present in both, for as many elements (and groups,
// where it holds group records), with the same room for its arrays.
bool SameSection(const QwDataExShape& a, const QwDataExShape& b, QwDataExSection section)
{
    // Sections hold their data per element, so with a different element count none of them can be
    // copied byte for byte.
    if (a.elements != b.elements)
        return false;
    const bool groups = a.groups == b.groups;
    switch (section) {
    case QwDataExSection::normal:
        return a.normal && b.normal;
    case QwDataExSection::power:
        return a.power && b.power;
    case QwDataExSection::harmonic:
        return a.harmonic && b.harmonic && a.harmonic_orders == b.harmonic_orders &&
               a.harmonic_spectrum == b.harmonic_spectrum;
    case QwDataExSection::fft:
        return groups && a.fft && b.fft && a.fft_points == b.fft_points;
    case QwDataExSection::sigma:
        return groups && a.sigma && b.sigma;
    case QwDataExSection::integration:
        return groups && a.integration && b.integration;
    case QwDataExSection::iec:
        return a.iec && b.iec && a.iec_subgroups == b.iec_subgroups && a.iec_spectra == b.iec_spectra;
    case QwDataExSection::flicker:
        return a.flicker && b.flicker;
    case QwDataExSection::cycle:
        return groups && a.cycle && b.cycle && a.cycle_points == b.cycle_points;
    }
    return false;
}

// `from` laid out for `shape`, in the frame's pool when it has one: the head (when keepHead is set) and every
// section that lies alike in both are copied byte for byte, with the counts their records hold; the section
// `fresh`, a section new to the shape and one of other room start zeroed. nullopt when the pool has no room.
std::optional<QW_DATA_EX> Relaid(const qwdata_frame& frame, const QW_DATA_EX& from,
                                 const QwDataExShape& shape, bool keepHead,
                                 std::optional<QwDataExSection> fresh = std::nullopt)
{
    const bytes::Bytes old = from.bytes();
    // Starting from zeros is what leaves every section that is not copied below empty rather than
    // undefined.
    std::vector<uint8_t> bytes(QwDataExSize(shape), 0);
    if (keepHead)
        std::memcpy(bytes.data(), old.data(), std::min<size_t>(kQwDataExHeadSize, old.size()));
    const std::vector<QwDataExSectionSpan> oldSpans = QwDataExSections(from.shape());
    for (const QwDataExSectionSpan& span : QwDataExSections(shape)) {
        // When no fresh section is given, the comparison with the empty optional is false for
        // every section, so only the shapes decide.
        if (span.section == fresh || !SameSection(from.shape(), shape, span.section))
            continue;
        for (const QwDataExSectionSpan& was : oldSpans)
            if (was.section == span.section && was.size == span.size && was.offset + was.size <= old.size())
                std::memcpy(bytes.data() + span.offset, old.data() + was.offset, span.size);
    }
    std::optional<QW_DATA_EX> made =
        frame.pool() ? QW_DATA_EX::CreateIn(*frame.pool(), shape) : QW_DATA_EX::Create(shape);
    // The pointer slots of the copied bytes are laid out again for the new shape.
    if (!made || !made->Load(bytes, shape))
        return std::nullopt;
    return made;
}

} // namespace

// Returns a copy of the motor values and zeroes them in the record; the shape does not change, so
// nothing is rebuilt. nullopt means the frame has no processed record.
std::optional<QwMotorData> DetachMotorData(qwdata_frame& frame)
{
    QW_DATA_EX* ex = frame.processed();
    if (!ex)
        return std::nullopt;
    const QwMotorData motor = ex->get(qwdataex::motor);
    ex->set(qwdataex::motor, QwMotorData{});
    return motor;
}

// An empty optional writes zeroed motor values, so the result of DetachMotorData can be passed
// back as it is. False without a processed record.
bool AttachMotorData(qwdata_frame& frame, const std::optional<QwMotorData>& motor)
{
    QW_DATA_EX* ex = frame.processed();
    return ex && ex->set(qwdataex::motor, motor.value_or(QwMotorData{}));
}

// Splits the processed record in two: one with only the IEC section, one with everything else.
// True with an empty section means there was nothing to detach; false means a record could not be
// made, and the frame then still has its IEC values.
bool DetachIecHarmonicData(qwdata_frame& frame, std::optional<QW_DATA_EX>& section)
{
    section.reset();
    const QW_DATA_EX* ex = frame.processed();
    if (!ex || !ex->has(QwDataExSection::iec))
        return true;
    QwDataExShape only;
    only.elements = ex->elements();
    only.iec = true;
    only.iec_subgroups = ex->shape().iec_subgroups;
    only.iec_spectra = ex->shape().iec_spectra;
    QwDataExShape without = ex->shape();
    without.iec = false;
    without.iec_subgroups = without.iec_spectra = 0;
    // Both records are built from the old one before the frame is touched, because attaching the
    // rest replaces the record that ex points to.
    std::optional<QW_DATA_EX> taken = Relaid(frame, *ex, only, false);
    std::optional<QW_DATA_EX> rest = taken ? Relaid(frame, *ex, without, true) : std::nullopt;
    if (!rest)
        return false;
    frame.AttachProcessedData(std::move(*rest));
    section = std::move(taken);
    return true;
}

// Replaces the frame's IEC section with the given one. A null section, or one without IEC values,
// removes the section from the frame's record instead.
bool AttachIecHarmonicData(qwdata_frame& frame, const QW_DATA_EX* section)
{
    const QW_DATA_EX* ex = frame.processed();
    if (!ex)
        return false;
    const bool has = section && section->has(QwDataExSection::iec);
    if (!has && !ex->has(QwDataExSection::iec))
        return true;
    QwDataExShape shape = ex->shape();
    shape.iec = has;
    shape.iec_subgroups = has ? section->shape().iec_subgroups : 0;
    shape.iec_spectra = has ? section->shape().iec_spectra : 0;
    std::optional<QW_DATA_EX> made = Relaid(frame, *ex, shape, true, QwDataExSection::iec);
    if (!made)
        return false;
    // The element counts may differ: with 4 elements in the frame and 6 in the section, the first
    // 4 are copied; with 6 and 4, the last 2 elements stay zero.
    const uint32_t common = has ? std::min(made->elements(), section->elements()) : 0;
    for (uint32_t e = 0; e < common; ++e) {
        // Copies one table of one element and sets its count to the number of values copied, so
        // count and table agree. The new record was given the section's own table sizes.
        auto table = [&]<class T>(records::Entries<T> entries, records::Record<uint32_t> count) {
            const std::vector<T> values = section->get(entries, e).toVector();
            made->set(entries, e, std::span<const T>(values));
            made->set(count, e, static_cast<uint32_t>(values.size()));
        };
        table(qwdataex::iec_hrm_subgroup, qwdataex::iec_hrm_subgroup_count);
        table(qwdataex::iec_inter_hrm_subgroup, qwdataex::iec_inter_hrm_subgroup_count);
        table(qwdataex::iec_pwr_spec, qwdataex::iec_pwr_spec_count);
        if (const auto state = section->get(qwdataex::iec_hrm_state, e))
            made->set(qwdataex::iec_hrm_state, e, *state);
        if (const auto state = section->get(qwdataex::iec_inter_hrm_state, e))
            made->set(qwdataex::iec_inter_hrm_state, e, *state);
    }
    frame.AttachProcessedData(std::move(*made));
    return true;
}

// Zeroes the harmonic arrays, both spectra and both order counts of the first n elements, in place
// and over their full room. An n above the record's element count is cut to it. The values under
// qwdataex::harmonic are left alone.
void ResetHarmonicArrays(uint32_t n, QW_DATA_EX& processed)
{
    const std::vector<float> floats(processed.shape().harmonic_orders, 0.0f);
    const std::vector<QwComplex> spectrum(processed.shape().harmonic_spectrum);
    const uint32_t count = std::min(n, processed.elements());
    for (uint32_t e = 0; e < count; ++e) {
        for (uint32_t k = 0; k < kQwHarmonicArrayCount; ++k)
            processed.set(qwdataex::harmonic_array(static_cast<QwHarmonicArray>(k)), e,
                          std::span<const float>(floats));
        processed.set(qwdataex::u_fft, e, std::span<const QwComplex>(spectrum));
        processed.set(qwdataex::i_fft, e, std::span<const QwComplex>(spectrum));
        processed.set(qwdataex::order_count, e, 0u);
        processed.set(qwdataex::order_count2, e, 0u);
    }
}

// Replaces the harmonic arrays and spectra of the frame but keeps its own per-element harmonic
// values. Unlike AttachIecHarmonicData, a missing source does not remove the section: it stays,
// with room for no orders and no spectrum.
bool AttachHarmonicData(qwdata_frame& frame, const QW_DATA_EX* harmonic)
{
    const QW_DATA_EX* ex = frame.processed();
    if (!ex)
        return false;
    const bool has = harmonic && harmonic->has(QwDataExSection::harmonic);
    if (!has && !ex->has(QwDataExSection::harmonic))
        return true;
    QwDataExShape shape = ex->shape();
    shape.harmonic = true;
    shape.harmonic_orders = has ? harmonic->shape().harmonic_orders : 0;
    shape.harmonic_spectrum = has ? harmonic->shape().harmonic_spectrum : 0;
    // The harmonic section is laid out afresh, so that no array of the record before stays behind; its
    // 20 values of each element are the record's own.
    std::optional<QW_DATA_EX> made = Relaid(frame, *ex, shape, true, QwDataExSection::harmonic);
    if (!made)
        return false;
    // ex still points to the old record here, since the new one is attached only at the end. This
    // loop runs over all elements, not just those shared with the source, because these values
    // come from the frame itself.
    for (uint32_t e = 0; e < made->elements(); ++e)
        if (const auto values = ex->get(qwdataex::harmonic, e))
            made->set(qwdataex::harmonic, e, *values);
    const uint32_t common = has ? std::min(made->elements(), harmonic->elements()) : 0;
    for (uint32_t e = 0; e < common; ++e) {
        for (uint32_t k = 0; k < kQwHarmonicArrayCount; ++k) {
            const auto which = qwdataex::harmonic_array(static_cast<QwHarmonicArray>(k));
            const std::vector<float> values = harmonic->get(which, e).toVector();
            made->set(which, e, std::span<const float>(values));
        }
        for (const auto which : {qwdataex::u_fft, qwdataex::i_fft}) {
            const std::vector<QwComplex> values = harmonic->get(which, e).toVector();
            made->set(which, e, std::span<const QwComplex>(values));
        }
        // The order counts are taken from the source as stored, not from the array sizes, so
        // arrays with room for 100 orders can carry a count of 50.
        made->set(qwdataex::order_count, e, harmonic->get(qwdataex::order_count, e).value_or(0));
        made->set(qwdataex::order_count2, e, harmonic->get(qwdataex::order_count2, e).value_or(0));
    }
    frame.AttachProcessedData(std::move(*made));
    return true;
}

} // namespace qwdata

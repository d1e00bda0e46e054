/*
 * Narrows one update's header and extended records to a display's counts, or shares the device's
 * frame when narrowing would change nothing. TakenFrame::Take tests the frame first and keeps a
 * reference if it fits, else it calls CopyExtFrame and CopyHeaderFrame. Both check their arguments
 * before touching the destination, assign the whole record when it fits, and otherwise build a
 * smaller one field by field and move it in last. After a Take or Clear, m_frame and m_copies are
 * not both set, so Header() and Extended() read from one source.
 */
#include "terminal/items/FrameCopy.h"

#include "base/records/QwInfo.h"

#include <algorithm>
#include <vector>

namespace {

// The bound is the smaller of the target's elements and the source array's length, so a
// four-element target takes the first four of six values and a short source array is not read past
// its end.
template <class Record, class T>
void CopyPerElement(const Record& from, Record& to, records::PerElement<T> field)
{
    const records::Array<T> values = from.get(field);
    for (uint32_t e = 0; e < to.elements() && e < values.size(); ++e)
        to.set(field, e, values.value(e));
}

// N comes from the field's type, not from the channel count; an entry the source cannot give is
// written as T{}.
template <class T, uint32_t N>
void CopyFixed(const QW_DATA_EX& from, QW_DATA_EX& to, records::Fixed<T, N> field)
{
    for (uint32_t i = 0; i < N; ++i)
        to.set(field, i, from.get(field, i).value_or(T{}));
}

// A record the source lacks is skipped, so the target keeps what its creation put there.
template <class T>
void CopyRecord(const QW_DATA_EX& from, QW_DATA_EX& to, records::Record<T> field, uint32_t index)
{
    if (std::optional<T> value = from.get(field, index))
        to.set(field, index, *value);
}

template <class T>
void CopyEntries(const QW_DATA_EX& from, QW_DATA_EX& to, records::Entries<T> field, uint32_t index)
{
    // The entries are gathered into a vector first because the setter takes one contiguous span.
    const std::vector<T> values = from.get(field, index).toVector();
    to.set(field, index, std::span<const T>(values));
}

// The sections of the extended record that the displays read.
bool OnlyReadSections(const QwDataExShape& shape)
{
    return !shape.fft && !shape.iec && !shape.flicker && !shape.cycle;
}

} // namespace

FrameCounts CountsOf(const QwInfo* record)
{
    if (!record)
        return {};
    return {record->channel(), record->max_element_group()};
}

bool CountsAcceptable(const FrameCounts& counts)
{
    // Both limits are inclusive and zero counts pass, so the counts of a null device record are
    // acceptable.
    return counts.channels <= QW_DATA_HDR::kMaxElements && counts.groups <= QW_DATA_EX::kMaxGroups;
}

bool CopyHeaderFrame(const QW_DATA_HDR* source, QW_DATA_HDR* destination, const FrameCounts& counts)
{
    if (!source || !destination || !CountsAcceptable(counts))
        return false;
    const uint32_t channels = std::min(counts.channels, source->elements());
    // With a display of 6 and an update of 4, channels is 4 and the whole record is assigned; with
    // 4 and 6 the narrower record below is built.
    if (channels == source->elements()) {
        *destination = *source;
        return true;
    }
    // Built apart from the destination and moved in last, so source and destination may be the
    // same object.
    QW_DATA_HDR copy = QW_DATA_HDR::Create(channels);
    CopyPerElement(*source, copy, qwdatahdr::sample_u_freq);
    CopyPerElement(*source, copy, qwdatahdr::sample_i_freq);
    CopyPerElement(*source, copy, qwdatahdr::u_range_over);
    CopyPerElement(*source, copy, qwdatahdr::i_range_over);
    CopyPerElement(*source, copy, qwdatahdr::hardware_ready);
    CopyPerElement(*source, copy, qwdatahdr::u_real_range);
    CopyPerElement(*source, copy, qwdatahdr::i_real_range);
    // These fields have no element index and go over unchanged. A field added to the header record
    // needs its own line here, or narrowed copies would lack it while whole copies carry it.
    copy.set(qwdatahdr::speed_range_over, source->get(qwdatahdr::speed_range_over));
    copy.set(qwdatahdr::torque_range_over, source->get(qwdatahdr::torque_range_over));
    copy.set(qwdatahdr::current_meas_mode, source->get(qwdatahdr::current_meas_mode));
    copy.set(qwdatahdr::speed_real_range, source->get(qwdatahdr::speed_real_range));
    copy.set(qwdatahdr::torque_real_range, source->get(qwdatahdr::torque_real_range));
    copy.set(qwdatahdr::hdr_extra, source->get(qwdatahdr::hdr_extra));
    *destination = std::move(copy);
    return true;
}

bool FreeHeaderFrame(QW_DATA_HDR* frame)
{
    if (!frame)
        return false;
    *frame = QW_DATA_HDR();
    return true;
}

bool CopyExtFrame(const QW_DATA_EX* source, QW_DATA_EX* destination, const FrameCounts& counts)
{
    if (!source || !destination || !CountsAcceptable(counts))
        return false;
    const QwDataExShape& from = source->shape();
    const uint32_t channels = std::min(counts.channels, from.elements);
    const uint32_t groups = std::min(counts.groups, from.groups);
    // The update's own group_count may exceed the group records kept: a count of 2 with one group
    // kept becomes 1.
    const uint32_t groupCount = std::min(source->get(qwdataex::group_count), groups);
    if (channels == from.elements && groups == from.groups && OnlyReadSections(from)) {
        // The update already fits the display: one copy of its bytes.
        *destination = *source;
        // The assignment brought over the update's own values, so both words are set again to
        // agree with the bounded copy.
        destination->set(qwdataex::group_count, groupCount);
        destination->set(qwdataex::ex_reserved, 0u);
        return true;
    }
    // Sections not named here keep the shape's defaults. The section flags follow the update, the
    // sizes follow the minimum.
    QwDataExShape shape;
    shape.elements = channels;
    shape.groups = groups;
    shape.normal = from.normal;
    shape.power = from.power;
    shape.harmonic = from.harmonic;
    shape.harmonic_orders = from.harmonic_orders;
    shape.harmonic_spectrum = from.harmonic_spectrum;
    shape.sigma = from.sigma;
    shape.integration = from.integration;
    std::optional<QW_DATA_EX> made = QW_DATA_EX::Create(shape);
    // The destination has not been touched yet, so a shape that Create refuses leaves it as it
    // was.
    if (!made)
        return false;
    QW_DATA_EX& copy = *made;
    copy.set(qwdataex::power_validate, source->get(qwdataex::power_validate));
    copy.set(qwdataex::group_count, groupCount);
    copy.set(qwdataex::hrm_sqllambda_validate, source->get(qwdataex::hrm_sqllambda_validate));
    copy.set(qwdataex::integ_time, source->get(qwdataex::integ_time));
    copy.set(qwdataex::integ_validate, source->get(qwdataex::integ_validate));
    copy.set(qwdataex::u_def_1, source->get(qwdataex::u_def_1));
    copy.set(qwdataex::u_def_2, source->get(qwdataex::u_def_2));
    copy.set(qwdataex::motor, source->get(qwdataex::motor));
    CopyFixed(*source, copy, qwdataex::eta);
    CopyFixed(*source, copy, qwdataex::eta_on);
    CopyFixed(*source, copy, qwdataex::user_data);
    for (uint32_t e = 0; e < channels; ++e) {
        CopyRecord(*source, copy, qwdataex::normal, e);
        CopyRecord(*source, copy, qwdataex::power, e);
        CopyRecord(*source, copy, qwdataex::harmonic, e);
        CopyRecord(*source, copy, qwdataex::integ_channel, e);
        // Without a harmonic section there are no counts or arrays to copy. Per-channel records
        // outside that section must stay above this line, or the continue would skip them.
        if (!shape.harmonic)
            continue;
        // A count beyond the arrays' room reads as no entries in the source: the copy says none.
        for (const records::Record<uint32_t> count : {qwdataex::order_count, qwdataex::order_count2})
            if (!copy.set(count, e, source->get(count, e).value_or(0)))
                copy.set(count, e, 0u);
        for (uint32_t w = 0; w < kQwHarmonicArrayCount; ++w)
            CopyEntries(*source, copy, qwdataex::harmonic_array(static_cast<QwHarmonicArray>(w)), e);
        CopyEntries(*source, copy, qwdataex::u_fft, e);
        CopyEntries(*source, copy, qwdataex::i_fft, e);
    }
    for (uint32_t g = 0; g < groups; ++g) {
        CopyRecord(*source, copy, qwdataex::sigma, g);
        CopyRecord(*source, copy, qwdataex::integ_group, g);
    }
    *destination = std::move(copy);
    return true;
}

bool FreeExtFrame(QW_DATA_EX* frame)
{
    if (!frame)
        return false;
    *frame = QW_DATA_EX();
    return true;
}

namespace {

// Whether the copies of these records with these counts would equal them.
bool CopiesEqualTheRecords(const QW_DATA_HDR& header, const QW_DATA_EX& extended, const FrameCounts& counts)
{
    const QwDataExShape& shape = extended.shape();
    // A display with {6, 2} can share a frame of four channels and one group, since the minimum
    // changes nothing; one with {4, 1} cannot share a six-channel frame. A group count or reserved
    // word that a copy would alter also rules sharing out, because the shared frame may not be
    // written.
    return header.elements() <= counts.channels && shape.elements <= counts.channels &&
           shape.groups <= counts.groups && OnlyReadSections(shape) &&
           extended.get(qwdataex::group_count) <= shape.groups && extended.get(qwdataex::ex_reserved) == 0u;
}

} // namespace

bool TakenFrame::Take(const Utility::SmartPtr<QwLiveFrame>& frame, const FrameCounts& counts)
{
    if (!frame || !CountsAcceptable(counts)) {
        Clear();
        return false;
    }
    if (CopiesEqualTheRecords(frame->Header(), frame->Extended(), counts)) {
        m_frame = frame;
        // Copies from an earlier update would otherwise stay in memory, hidden behind the shared
        // frame.
        if (m_copies) {
            FreeHeaderFrame(&m_header);
            FreeExtFrame(&m_extended);
            m_copies = false;
        }
        return true;
    }
    return Take(&frame->Header(), &frame->Extended(), counts);
}

bool TakenFrame::Take(const QW_DATA_HDR* header, const QW_DATA_EX* extended, const FrameCounts& counts)
{
    // Drops the old records before the new ones are read, so the arguments must not be this
    // object's own Header() or Extended().
    Clear();
    // Set before copying, so that whatever the copies store is emptied by the next Clear or shared
    // Take.
    m_copies = true;
    const bool copied = CopyExtFrame(extended, &m_extended, counts);
    return CopyHeaderFrame(header, &m_header, counts) && copied;
}

void TakenFrame::Clear()
{
    m_frame = Utility::SmartPtr<QwLiveFrame>();
    // When the flag is false both records are already empty, and making them anew is skipped.
    if (m_copies) {
        FreeHeaderFrame(&m_header);
        FreeExtFrame(&m_extended);
        m_copies = false;
    }
}

/*
 * Computes where the parts of a processed-value record lie and keeps the record in one owned
 * buffer. A QwDataExShape drives everything: sectionSize turns it into byte counts, forEachSection
 * turns those into consecutive offsets behind the head, and layOut writes the offsets into the
 * pointer slots. Build makes a zeroed record and fills in its counts, while Load and LoadFilled
 * take bytes from outside and keep their counts. All three check the limits first and set m_shape
 * before they call layOut, which relies on a buffer of exactly QwDataExSize(m_shape) bytes.
 * fieldContext then hands the same shape to the field accessors, so offsets, counts and rooms
 * share one source.
 */
#include "base/records/QwDataEx.h"

#include "base/records/MeasModes.h"

#include <algorithm>
#include <cstring>

using bytes::writeAt;
namespace f = qwdataex;

namespace {

// Head slots of the record tables.
constexpr uint32_t kNormal = f::kNormalTable.slot, kPower = f::kPowerTable.slot,
                   kHarmonic = f::kHarmonicTable.slot, kFftChannels = f::kFftChannelTable.slot,
                   kFftMotor = f::kFftMotorTable.slot, kFftGroups = f::kFftGroupTable.slot,
                   kSigma = f::kSigmaTable.slot, kIntegChannels = f::kIntegChannelTable.slot,
                   kIntegGroups = f::kIntegGroupTable.slot, kFlicker = f::kFlickerTable.slot,
                   kCycleChannels = f::kCycleChannelTable.slot, kCycleGroups = f::kCycleGroupTable.slot,
                   kCycleMotor = f::kCycleMotorSlot, kIecHrmSubgroup = f::kIecHrmSubgroupTable.slot,
                   kIecInterHrmSubgroup = f::kIecInterHrmSubgroupTable.slot,
                   kIecPwrSpec = f::kIecPwrSpecTable.slot, kIecHrmState = f::kIecHrmStateTable.slot,
                   kIecInterHrmState = f::kIecInterHrmStateTable.slot;

// Has to name every pointer slot of the head. layOut clears these before it fills the present
// sections, so a slot left out here would keep the pointer word of a received block whenever its
// section is absent.
constexpr uint32_t kHeadPointerSlots[] = {
    kNormal,        kPower,       kHarmonic,        kFftChannels,    kFftMotor,
    kFftGroups,     kSigma,       kIntegChannels,   kIntegGroups,    kFlicker,
    kCycleChannels, kCycleGroups, kCycleMotor,      kIecHrmSubgroup, kIecInterHrmSubgroup,
    kIecPwrSpec,    kIecHrmState, kIecInterHrmState};

// Record sizes.
constexpr uint32_t kNormalSize = f::kNormalTable.stride, kPowerSize = f::kPowerTable.stride,
                   kHarmonicSize = f::kHarmonicTable.stride, kFftChannelSize = f::kFftChannelTable.stride,
                   kFftMotorSize = f::kFftMotorTable.stride, kFftGroupSize = f::kFftGroupTable.stride,
                   kIntegChannelSize = f::kIntegChannelTable.stride,
                   kIntegGroupSize = f::kIntegGroupTable.stride,
                   kIecTableEntrySize = f::kIecPwrSpecTable.stride, kIecEntrySize = 32,
                   kIecHrmStateSize = f::kIecHrmStateTable.stride,
                   kIecInterHrmStateSize = f::kIecInterHrmStateTable.stride,
                   kFlickerSize = f::kFlickerTable.stride, kFlickerIfsBytes = kQwFlickerIfsCount * 4,
                   kFlickerCpfBytes = kQwFlickerCpfCount * 8,
                   kCycleChannelSize = f::kCycleChannelTable.stride,
                   kCycleGroupSize = f::kCycleGroupTable.stride, kCycleElementResultSize = 96,
                   kCycleGroupResultSize = 48, kCycleMotorResultSize = 56;

// Array slots inside the records.
constexpr uint32_t kUFftSlot = f::u_fft.pointer, kIFftSlot = f::i_fft.pointer,
                   kFloatSlots = f::harmonic_array(QwHarmonicArray::u_magnitude).pointer,
                   kFlickerIfsSlot = f::flicker_ifs.pointer, kFlickerCpfSlot = f::flicker_cpf.pointer;

// Bytes of one section, records and arrays together, and 0 when the shape lacks it. Each case must
// add up to what the matching case of layOut hands out, or the arrays would run into the next
// section.
uint64_t sectionSize(const QwDataExShape& s, QwDataExSection section)
{
    // Widened to 64 bits so that the products below are not cut to 32 bits before withinLimits
    // compares their sum with kMaxSize.
    const uint64_t c = s.elements, g = s.groups;
    switch (section) {
    case QwDataExSection::normal:
        return s.normal ? kNormalSize * c : 0;
    case QwDataExSection::power:
        return s.power ? kPowerSize * c : 0;
    case QwDataExSection::harmonic:
        // Per element, two spectra of 8-byte entries make 16 x spectrum and 19 float arrays make
        // 76 x orders. With 260 spectrum entries and 129 orders that is 256 + 4160 + 9804 = 14220
        // bytes.
        return s.harmonic ? (kHarmonicSize + 16ull * s.harmonic_spectrum + 76ull * s.harmonic_orders) * c : 0;
    case QwDataExSection::fft:
        // Four arrays per element, two for the motor and two per group. One element, one group and
        // 100001 points take 20 + 12 + 12 + 4 x 100001 x 8 = 3200076 bytes. The motor part is
        // there even with no elements.
        return s.fft ? kFftChannelSize * c + kFftMotorSize + kFftGroupSize * g +
                           4ull * s.fft_points * (4 * c + 2 + 2 * g)
                     : 0;
    case QwDataExSection::sigma:
        return s.sigma ? kQwSigmaGroupSize * g : 0;
    case QwDataExSection::integration:
        return s.integration ? kIntegChannelSize * c + kIntegGroupSize * g : 0;
    case QwDataExSection::iec:
        // Per element: three 8-byte table records, two subgroup arrays, one spectrum array and the
        // two state blocks. With 257 subgroups and 1025 spectra that is 24 + 32 x 1539 + 112 + 64
        // = 49448 bytes.
        return s.iec ? (3ull * kIecTableEntrySize + kIecEntrySize * (2ull * s.iec_subgroups + s.iec_spectra) +
                        kIecHrmStateSize + kIecInterHrmStateSize) *
                           c
                     : 0;
    case QwDataExSection::flicker:
        return s.flicker ? uint64_t(kFlickerSize + kFlickerIfsBytes + kFlickerCpfBytes) * c : 0;
    case QwDataExSection::cycle:
        // The motor array is counted once, outside the element and group factors, and has no
        // record of its own because its count and slot are in the head. One element, no groups and
        // 4000 points take 12 + 4000 x (96 + 56) = 608012 bytes.
        return s.cycle ? kCycleChannelSize * c + kCycleGroupSize * g +
                             uint64_t(s.cycle_points) * (kCycleElementResultSize * c +
                                                         kCycleGroupResultSize * g + kCycleMotorResultSize)
                       : 0;
    }
    return 0;
}

// Presence flags by section id.
constexpr bool QwDataExShape::*kPresent[] = {
    &QwDataExShape::normal, &QwDataExShape::power,   &QwDataExShape::harmonic,
    &QwDataExShape::fft,    &QwDataExShape::sigma,   &QwDataExShape::integration,
    &QwDataExShape::iec,    &QwDataExShape::flicker, &QwDataExShape::cycle};

// The section id is the index into kPresent, so that table has to keep the order of the enum. An
// id beyond the table counts as absent.
bool present(const QwDataExShape& s, QwDataExSection section)
{
    const auto k = static_cast<size_t>(section);
    return k < std::size(kPresent) && s.*kPresent[k];
}

// The order in which sections follow the head. forEachSection adds up offsets along this list, so
// moving an entry moves the data of existing layouts while the total size stays the same.
constexpr QwDataExSection kSectionOrder[] = {
    QwDataExSection::normal, QwDataExSection::power,   QwDataExSection::harmonic,
    QwDataExSection::fft,    QwDataExSection::sigma,   QwDataExSection::integration,
    QwDataExSection::iec,    QwDataExSection::flicker, QwDataExSection::cycle};

// Elements and groups are tested before the size is computed, which keeps the 64-bit sums far from
// overflow even with 32-bit array capacities. The size limit of 2^30 also ensures that every
// offset fits a 32-bit pointer slot.
bool withinLimits(const QwDataExShape& s)
{
    return s.elements <= QW_DATA_EX::kMaxElements && s.groups <= QW_DATA_EX::kMaxGroups &&
           QwDataExSize(s) <= QW_DATA_EX::kMaxSize;
}

// Calls visit for each present section in layout order, where it lies. Laying out a record walks them on
// every received block; the walk itself keeps no list, so that a lay-out allocates nothing.
template <class Visit> void forEachSection(const QwDataExShape& shape, Visit&& visit)
{
    // Starts behind the head and moves on by each section's size, so sections touch without
    // padding. A present section of 0 bytes is still visited; slotValue later turns its slots into
    // 0.
    uint64_t cursor = kQwDataExHeadSize;
    for (QwDataExSection section : kSectionOrder) {
        if (!present(shape, section))
            continue;
        const uint64_t size = sectionSize(shape, section);
        visit(QwDataExSectionSpan{section, cursor, size});
        cursor += size;
    }
}

// Slot value: the offset when the target has bytes, else 0 (absent).
uint32_t slotValue(uint64_t offset, uint64_t bytes)
{
    return bytes ? static_cast<uint32_t>(offset) : 0;
}

} // namespace

// The mode's row holds a bit mask in which bit k switches on the section kPresent[k]. A mask of 59
// (bits 0, 1, 3, 4 and 5) gives normal, power, FFT, sigma and integration. Element and group
// counts are taken over unchecked; the limits apply when a record is built or loaded.
std::optional<QwDataExShape> QwDataExShapeForMode(uint32_t mode, uint32_t elements, uint32_t groups,
                                                  const QwDataExCapacities& caps)
{
    const records::MeasModeRow* row = records::FindMeasMode(mode);
    if (row == nullptr || row->sections == 0)
        return std::nullopt;
    QwDataExShape s;
    s.elements = elements;
    s.groups = groups;
    for (size_t k = 0; k < std::size(kPresent); ++k)
        s.*kPresent[k] = ((row->sections >> k) & 1u) != 0;
    // Capacities are copied only for sections that are present. Shapes are compared member by
    // member, so an unused capacity would otherwise make two identical layouts unequal, and Load
    // would then drop the group tails it should keep.
    if (s.harmonic) {
        s.harmonic_orders = caps.orders;
        s.harmonic_spectrum = caps.spectrum;
    }
    if (s.fft)
        s.fft_points = caps.fft_points;
    if (s.iec) {
        s.iec_subgroups = caps.iec_subgroups;
        s.iec_spectra = caps.iec_spectra;
    }
    if (s.cycle)
        s.cycle_points = caps.cycle_points;
    return s;
}

// The harmonic capacities stay 0, so the harmonic records have no arrays behind them and their
// array slots become 0. One element and one group give 472 + 176 + 32 + 256 + 416 + 112 + 88 =
// 1552 bytes.
QwDataExShape QwDataExFrameShape(uint32_t elements, uint32_t groups)
{
    QwDataExShape s;
    s.elements = elements;
    s.groups = groups;
    s.normal = s.power = s.harmonic = s.sigma = s.integration = true;
    return s;
}

// Absent sections add 0, so no presence test is needed here.
uint64_t QwDataExSize(const QwDataExShape& shape)
{
    uint64_t size = kQwDataExHeadSize;
    for (QwDataExSection section : kSectionOrder)
        size += sectionSize(shape, section);
    return size;
}

std::vector<QwDataExSectionSpan> QwDataExSections(const QwDataExShape& shape)
{
    std::vector<QwDataExSectionSpan> out;
    forEachSection(shape, [&out](const QwDataExSectionSpan& span) { out.push_back(span); });
    return out;
}

// ---------------------------------------------------------------------------------------------------

QW_DATA_EX::QW_DATA_EX() : m_bytes(kQwDataExHeadSize, 0) {}

bool QW_DATA_EX::has(QwDataExSection section) const
{
    return present(m_shape, section);
}

// Rewrites pointer slots only; values and counts stay as they are, which lets it run on received
// data as well as on a zeroed record. Offsets count from the start of the record, so they hold
// wherever the buffer lies.
void QW_DATA_EX::layOut()
{
    bytes::MutableBytes b(m_bytes);
    const QwDataExShape& s = m_shape;
    const uint64_t c = s.elements, g = s.groups;
    for (uint32_t slot : kHeadPointerSlots)
        writeAt<uint32_t>(b, slot, 0);
    // The byte count is not stored. It only decides between the offset and 0, so an empty array
    // never gets a slot that points at its neighbour's data.
    auto put = [&](uint64_t slot, uint64_t offset, uint64_t bytes) {
        writeAt<uint32_t>(b, slot, slotValue(offset, bytes));
    };
    forEachSection(s, [&](const QwDataExSectionSpan& span) {
        const uint64_t at = span.offset;
        switch (span.section) {
        case QwDataExSection::normal:
            put(kNormal, at, span.size);
            break;
        case QwDataExSection::power:
            put(kPower, at, span.size);
            break;
        case QwDataExSection::harmonic: {
            put(kHarmonic, at, span.size);
            // All c records come first, then the arrays element by element. With two elements and
            // 260 spectrum entries, u_fft of element 0 lies at +512, its i_fft at +2592 and its
            // first float array at +4672.
            uint64_t arr = at + kHarmonicSize * c;
            const uint64_t fftBytes = 8ull * s.harmonic_spectrum, floatBytes = 4ull * s.harmonic_orders;
            for (uint64_t e = 0; e < c; ++e) {
                const uint64_t rec = at + kHarmonicSize * e;
                put(rec + kUFftSlot, arr, fftBytes);
                arr += fftBytes;
                put(rec + kIFftSlot, arr, fftBytes);
                arr += fftBytes;
                for (uint32_t j = 0; j < kQwHarmonicArrayCount; ++j) {
                    put(rec + kFloatSlots + 4 * j, arr, floatBytes);
                    arr += floatBytes;
                }
            }
            break;
        }
        case QwDataExSection::fft: {
            // One motor record sits between the element and the group records. With two elements
            // it starts at +40 and the group records at +52.
            const uint64_t motor = at + kFftChannelSize * c, groups = motor + kFftMotorSize;
            put(kFftChannels, at, kFftChannelSize * c);
            put(kFftMotor, motor, kFftMotorSize);
            put(kFftGroups, groups, kFftGroupSize * g);
            const uint64_t bytes = 4ull * s.fft_points;
            // The arrays run in one sequence through elements, motor and groups, so the three
            // loops must keep this order. Each record starts with its 4-byte count, hence the
            // slots at 4 + 4 x j.
            uint64_t arr = groups + kFftGroupSize * g;
            for (uint64_t e = 0; e < c; ++e)
                for (uint32_t j = 0; j < 4; ++j, arr += bytes)
                    put(at + kFftChannelSize * e + 4 + 4 * j, arr, bytes);
            for (uint32_t j = 0; j < 2; ++j, arr += bytes)
                put(motor + 4 + 4 * j, arr, bytes);
            for (uint64_t k = 0; k < g; ++k)
                for (uint32_t j = 0; j < 2; ++j, arr += bytes)
                    put(groups + kFftGroupSize * k + 4 + 4 * j, arr, bytes);
            break;
        }
        case QwDataExSection::sigma:
            put(kSigma, at, span.size);
            break;
        case QwDataExSection::integration:
            put(kIntegChannels, at, kIntegChannelSize * c);
            put(kIntegGroups, at + kIntegChannelSize * c, kIntegGroupSize * g);
            break;
        case QwDataExSection::iec: {
            uint64_t cursor = at;
            // Places one table, its 8-byte records and then one array per element, and leaves the
            // cursor behind it. The order of the calls below is therefore the byte order. With two
            // elements and 257 subgroups a table takes 16 + 2 x 8224 = 16464 bytes, where the next
            // one starts.
            auto table = [&](uint32_t headSlot, uint32_t entries) {
                put(headSlot, cursor, kIecTableEntrySize * c);
                const uint64_t records = cursor;
                cursor += kIecTableEntrySize * c;
                const uint64_t bytes = uint64_t(kIecEntrySize) * entries;
                for (uint64_t e = 0; e < c; ++e, cursor += bytes)
                    put(records + kIecTableEntrySize * e + 4, cursor, bytes);
            };
            table(kIecHrmSubgroup, s.iec_subgroups);
            table(kIecInterHrmSubgroup, s.iec_subgroups);
            table(kIecPwrSpec, s.iec_spectra);
            put(kIecHrmState, cursor, kIecHrmStateSize * c);
            cursor += kIecHrmStateSize * c;
            put(kIecInterHrmState, cursor, kIecInterHrmStateSize * c);
            break;
        }
        case QwDataExSection::flicker: {
            put(kFlicker, at, kFlickerSize * c);
            // Unlike the harmonic arrays, these are grouped by kind: the ifs arrays of all
            // elements, then all cpf arrays. With two elements ifs starts at +176 and cpf at +176
            // + 38400 = +38576.
            const uint64_t ifs = at + kFlickerSize * c, cpf = ifs + uint64_t(kFlickerIfsBytes) * c;
            for (uint64_t e = 0; e < c; ++e) {
                put(at + kFlickerSize * e + kFlickerIfsSlot, ifs + kFlickerIfsBytes * e, kFlickerIfsBytes);
                put(at + kFlickerSize * e + kFlickerCpfSlot, cpf + kFlickerCpfBytes * e, kFlickerCpfBytes);
            }
            break;
        }
        case QwDataExSection::cycle: {
            const uint64_t groups = at + kCycleChannelSize * c;
            put(kCycleChannels, at, kCycleChannelSize * c);
            put(kCycleGroups, groups, kCycleGroupSize * g);
            // Element arrays, group arrays and the motor array follow the records in this order.
            // The slot is at 8 in an element record, behind count and status, but at 4 in a group
            // record, which has only a count.
            uint64_t arr = groups + kCycleGroupSize * g;
            const uint64_t eBytes = uint64_t(kCycleElementResultSize) * s.cycle_points;
            const uint64_t gBytes = uint64_t(kCycleGroupResultSize) * s.cycle_points;
            for (uint64_t e = 0; e < c; ++e, arr += eBytes)
                put(at + kCycleChannelSize * e + 8, arr, eBytes);
            for (uint64_t k = 0; k < g; ++k, arr += gBytes)
                put(groups + kCycleGroupSize * k + 4, arr, gBytes);
            put(kCycleMotor, arr, uint64_t(kCycleMotorResultSize) * s.cycle_points);
            break;
        }
        }
    });
}

std::optional<QW_DATA_EX> QW_DATA_EX::Create(const QwDataExShape& shape)
{
    return Build(shape, nullptr);
}

std::optional<QW_DATA_EX> QW_DATA_EX::CreateIn(records::BlockSource& source, const QwDataExShape& shape)
{
    return Build(shape, &source);
}

// Shared by Create, which passes no source, and CreateIn. Sizes the buffer, lays it out and only
// then sets the counts, because the record descriptors name their tables by the head slots that
// layOut fills.
std::optional<QW_DATA_EX> QW_DATA_EX::Build(const QwDataExShape& shape, records::BlockSource* source)
{
    if (!withinLimits(shape))
        return std::nullopt;
    QW_DATA_EX ex;
    ex.m_shape = shape;
    if (!source)
        ex.m_bytes.assign(QwDataExSize(shape), 0);
    else if (!ex.m_bytes.assignFrom(*source, QwDataExSize(shape)))
        return std::nullopt;
    ex.layOut();
    const uint32_t c = shape.elements, g = shape.groups;
    for (uint32_t e = 0; e < c; ++e) {
        if (shape.harmonic) {
            ex.set(f::order_count, e, shape.harmonic_orders);
            ex.set(f::order_count2, e, shape.harmonic_spectrum);
        }
        if (shape.fft)
            ex.set(f::fft_channel_count, e, shape.fft_points);
        if (shape.iec) {
            ex.set(f::iec_hrm_subgroup_count, e, shape.iec_subgroups);
            ex.set(f::iec_inter_hrm_subgroup_count, e, shape.iec_subgroups);
            ex.set(f::iec_pwr_spec_count, e, shape.iec_spectra);
        }
        // The counts are written as part of a whole flicker record whose other members are zero.
        // That structure ends before the ifs and cpf slots, so the offsets from layOut survive.
        if (shape.flicker) {
            QwFlickerChannel record{};
            record.num_of_ifs = kQwFlickerIfsCount;
            record.num_of_cpf = kQwFlickerCpfCount;
            ex.set(f::flicker, e, record);
        }
        if (shape.cycle)
            ex.set(f::cycle_count, e, shape.cycle_points);
    }
    if (shape.sigma)
        ex.set(f::group_count, g);
    // Group and motor counts are set outside the element loop, so they are filled even in a record
    // without elements.
    if (shape.fft) {
        ex.set(f::fft_group_count, g);
        ex.set(f::fft_motor_count, 0, shape.fft_points);
        for (uint32_t k = 0; k < g; ++k)
            ex.set(f::fft_group_points, k, shape.fft_points);
    }
    if (shape.cycle) {
        ex.set(f::cycle_group_count, g);
        for (uint32_t k = 0; k < g; ++k)
            ex.set(f::cycle_group_results_count, k, shape.cycle_points);
        ex.set(f::cycle_motor_count, shape.cycle_points);
    }
    return ex;
}

// Does nothing when the shapes or sizes differ or there are no sigma groups. Call it after Load,
// since it compares the shape that Load has just set.
void QW_DATA_EX::AdoptGroupTails(const QW_DATA_EX& previous)
{
    if (!(previous.m_shape == m_shape) || previous.m_bytes.size() != m_bytes.size() || !m_shape.sigma)
        return;
    forEachSection(m_shape, [&](const QwDataExSectionSpan& span) {
        if (span.section != QwDataExSection::sigma)
            return;
        // The tail is the last 48 bytes of a slot: for group 1 it starts at 416 + 368 = 784 from
        // the start of the section.
        for (uint64_t k = 0; k < m_shape.groups; ++k) {
            const uint64_t tail = span.offset + uint64_t(kQwSigmaGroupSize) * k + kQwSigmaGroupShortSize;
            std::memcpy(m_bytes.data() + tail, previous.m_bytes.data() + tail,
                        kQwSigmaGroupSize - kQwSigmaGroupShortSize);
        }
    });
}

// Every test comes before the first write to the buffer, so a refused block cannot leave it half
// changed.
bool QW_DATA_EX::Load(bytes::Bytes block, const QwDataExShape& shape)
{
    if (block.empty() || !withinLimits(shape))
        return false;
    const uint64_t expected = QwDataExSize(shape);
    if (block.size() == expected) {
        m_bytes.resize(expected);
        std::memcpy(m_bytes.data(), block.data(), block.size());
    } else {
        // With two groups the block must be exactly 96 bytes short. For a block that is too long
        // the unsigned difference wraps to a huge number, and the size test refuses it in any
        // case.
        const uint64_t missing = uint64_t(kQwSigmaGroupSize - kQwSigmaGroupShortSize) * shape.groups;
        if (!shape.sigma || shape.groups == 0 || expected - block.size() != missing ||
            block.size() > expected)
            return false;
        uint64_t sigmaAt = 0;
        forEachSection(shape, [&sigmaAt](const QwDataExSectionSpan& span) {
            if (span.section == QwDataExSection::sigma)
                sigmaAt = span.offset;
        });
        // The tail of each widened slot keeps what this record held there under the same shape.
        if (!(m_shape == shape && m_bytes.size() == expected))
            m_bytes.assign(expected, 0);
        // Everything before the sigma section has the same offsets in both forms and is copied in
        // one piece.
        std::memcpy(m_bytes.data(), block.data(), sigmaAt);
        // Group k moves from 368 x k to 416 x k within the section, so group 1 goes from 368 to
        // 416. Bytes 368 to 415 of each slot are not touched.
        for (uint64_t k = 0; k < shape.groups; ++k)
            std::memcpy(m_bytes.data() + sigmaAt + kQwSigmaGroupSize * k,
                        block.data() + sigmaAt + kQwSigmaGroupShortSize * k, kQwSigmaGroupShortSize);
        // The sections behind sigma keep their order but land 48 x groups bytes further on than in
        // the block.
        const uint64_t restFrom = sigmaAt + uint64_t(kQwSigmaGroupShortSize) * shape.groups;
        std::memcpy(m_bytes.data() + sigmaAt + uint64_t(kQwSigmaGroupSize) * shape.groups,
                    block.data() + restFrom, block.size() - restFrom);
    }
    // Set only now because the widening above compares the old shape with the new one, and before
    // layOut because that reads m_shape.
    m_shape = shape;
    layOut();
    return true;
}

// Takes no short group form: the size has to match the shape in full. The pointer words that fill
// writes do not matter, as layOut replaces them.
bool QW_DATA_EX::LoadFilled(uint64_t size, const QwDataExShape& shape,
                            const std::function<bool(uint8_t* out)>& fill)
{
    if (size == 0 || !withinLimits(shape) || size != QwDataExSize(shape))
        return false;
    m_bytes.resize(size);
    // A failed fill may have overwritten part of the buffer while m_shape still describes the
    // earlier contents, so the whole record is reset.
    if (!fill(m_bytes.data())) {
        *this = QW_DATA_EX();
        return false;
    }
    m_shape = shape;
    layOut();
    return true;
}

// Loads into a new record, so the group tails missing from a short block are always zero here.
std::optional<QW_DATA_EX> QW_DATA_EX::FromBlock(bytes::Bytes block, const QwDataExShape& shape)
{
    QW_DATA_EX ex;
    if (!ex.Load(block, shape))
        return std::nullopt;
    return ex;
}

// Builds the limits for the field accessors from the shape, not from counts in the buffer, so a
// received count cannot enlarge an array's room. Each present section sets the bit of its id;
// cycle, id 8, gives 256.
records::Context QW_DATA_EX::fieldContext() const
{
    records::Context c;
    c.elements = m_shape.elements;
    c.groups = m_shape.groups;
    c.sections = 0;
    for (QwDataExSection section : kSectionOrder)
        if (present(m_shape, section))
            c.sections |= 1u << static_cast<uint32_t>(section);
    const QwDataExShape& s = m_shape;
    // The positions have to follow the Room enum of qwdataex, because the descriptors pick their
    // room by that index. The two flicker rooms are constants and do not depend on the shape.
    c.rooms = {s.harmonic_orders, s.harmonic_spectrum, s.fft_points,       s.cycle_points,
               s.iec_subgroups,   s.iec_spectra,       kQwFlickerIfsCount, kQwFlickerCpfCount};
    return c;
}

#include "app/scpi/DataBlocks.h"

#include "app/scpi/HexBlock.h"
#include "base/records/BlockLayout.h"
#include "base/bytes/Codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace SCPI_COMM {

// ---- Header block

QwDataHdrBlock::QwDataHdrBlock(uint32_t elements, uint32_t groups) : m_elements(elements), m_groups(groups) {}

void QwDataHdrBlock::SetCounts(uint32_t elements, uint32_t groups)
{
    m_elements = elements;
    m_groups = groups;
}

uint64_t QwDataHdrBlock::GetSize() const
{
    return records::LayoutBlockSize(records::kQwDataHdrLayout, m_elements, m_groups, kChunkSize);
}

bool QwDataHdrBlock::Attach(bytes::Bytes bytes)
{
    if (bytes.empty() || bytes.size() != GetSize())
        return false;
    if (!m_record.spare().Attach(bytes, m_elements))
        return false;
    m_record.publish();
    return true;
}

// ---- Sample block

QwSampleBlock::QwSampleBlock(uint32_t channels, uint32_t groups, char extraTrace)
    : m_channels(channels), m_groups(groups), m_enable(channels, 1), m_extraTrace(extraTrace),
      m_samples(channels), m_filled(channels, 0), m_spareSamples(channels), m_spareFilled(channels, 0)
{
}

void QwSampleBlock::Resize(uint32_t channels, uint32_t groups)
{
    m_channels = channels;
    m_groups = groups;
    m_enable.resize(channels, 1);
    m_samples.resize(channels);
    m_filled.resize(channels, 0);
    m_spareSamples.resize(channels);
    m_spareFilled.resize(channels, 0);
}

void QwSampleBlock::SetChannelEnable(std::span<const uint8_t> flags)
{
    for (uint32_t ch = 0; ch < m_channels; ++ch)
        m_enable[ch] = ch < flags.size() ? flags[ch] : 0;
}

std::span<const double> QwSampleBlock::channel(uint32_t index) const
{
    if (index >= m_channels || m_samples[index].size() < m_size)
        return {};
    return {m_samples[index].data(), m_size};
}

std::span<const double> QwSampleBlock::extra() const
{
    if (m_extra.size() < m_size)
        return {};
    return {m_extra.data(), m_size};
}

namespace {

// The first `filled` values of a trace may be non-zero, the rest are zero: clearing a trace, or keeping
// only its first n values, zeroes no more than what an earlier, longer block left there.
void ZeroFrom(std::vector<double>& trace, uint32_t& filled, uint32_t keep)
{
    if (filled > keep)
        std::fill(trace.begin() + keep, trace.begin() + filled, 0.0);
    filled = std::min(filled, keep);
}

// n little-endian doubles from `from` (the caller checked that they are there), in one copy: the byte
// codec reads values in the host's order, which is little-endian on every target we build for.
static_assert(std::endian::native == std::endian::little);
void ReadDoubles(const uint8_t* from, uint32_t n, double* to)
{
    if (n > 0)
        std::memcpy(to, from, std::size_t(n) * sizeof(double));
}

// The record's pairs of one trace, written where the record keeps them: value j of the trace narrowed to
// float is float j of the pairs (value 2k is the first half of pair k, 2k + 1 the second), so the pairs
// are the trace's first 2 x points values narrowed in order (the record's bytes hold little-endian
// floats, the host's order).
void NarrowInto(bytes::MutableBytes pairs, const double* trace)
{
    uint8_t* out = pairs.data();
    const size_t floats = pairs.size() / sizeof(float);
    for (size_t j = 0; j < floats; ++j) {
        const float value = static_cast<float>(trace[j]);
        std::memcpy(out + j * sizeof(float), &value, sizeof value);
    }
}

} // namespace

bool QwSampleBlock::Decode(bytes::Bytes bytes)
{
    auto refuse = [this] {
        m_valid = false;
        m_byteCount = 0;
        return false;
    };
    // The five header words must be there before any of them is read.
    if (bytes.size() < kHeadSize)
        return refuse();
    for (uint32_t w = 0; w < 5; ++w)
        m_header[w] = bytes::readAt<uint32_t>(bytes, 4u * w).value_or(0);
    const uint32_t n = m_header[1];
    if (n > kMaxSamples)
        return refuse();

    // Every trace holds at least N values, zero where this block gives none.
    m_size = n;
    for (std::vector<double>& samples : m_samples)
        if (samples.size() < n)
            samples.resize(n);
    if (m_extra.size() < n)
        m_extra.resize(n);
    m_allocated = std::max(m_allocated, n);

    const uint64_t traces = traceCount();
    // Shorter than its own header says is refused; an instrument may pad its block, so a longer one is
    // read for the traces it announces.
    if (bytes.size() < traces * n * 8 + kHeadSize) {
        for (uint32_t ch = 0; ch < m_channels; ++ch)
            ZeroFrom(m_samples[ch], m_filled[ch], 0);
        ZeroFrom(m_extra, m_extraFilled, 0);
        return refuse();
    }

    const uint8_t* at = bytes.data() + kHeadSize;
    auto copyTrace = [&](std::vector<double>& target, uint32_t& filled) {
        ReadDoubles(at, n, target.data());
        ZeroFrom(target, filled, n);
        filled = n;
        at += 8ull * n;
    };
    for (uint32_t ch = 0; ch < m_channels; ++ch) {
        if (m_enable[ch] == 1)
            copyTrace(m_samples[ch], m_filled[ch]);
        else
            ZeroFrom(m_samples[ch], m_filled[ch], 0);
    }
    if (m_extraTrace == '1')
        copyTrace(m_extra, m_extraFilled);
    else
        ZeroFrom(m_extra, m_extraFilled, 0);
    return finish(n, bytes.size());
}

uint64_t QwSampleBlock::traceCount() const
{
    uint64_t traces = m_extraTrace == '1' ? 1 : 0;
    for (uint8_t flag : m_enable)
        traces += flag == 1 ? 1 : 0;
    return traces;
}

bool QwSampleBlock::DecodeHex(const char* hex, size_t pairs)
{
    // Blocks that Decode refuses, and padded ones, go through the byte list: they are rare, and Decode's
    // checks then hold for them as they stand.
    auto viaBytes = [&] {
        m_bytes.resize(pairs);
        return DecodeHexPairs(hex, pairs, m_bytes.data()) && Decode(m_bytes);
    };
    if (!hex || pairs < kHeadSize)
        return viaBytes();
    std::array<uint8_t, kHeadSize> head{};
    if (!DecodeHexPairs(hex, kHeadSize, head.data()))
        return false;
    std::array<uint32_t, 5> words{};
    for (uint32_t w = 0; w < 5; ++w)
        words[w] = bytes::readAt<uint32_t>(bytes::Bytes(head), 4u * w).value_or(0);
    const uint32_t n = words[1];
    const uint64_t traces = traceCount();
    if (n > kMaxSamples || pairs != traces * n * 8 + kHeadSize)
        return viaBytes();

    // Each trace's text is decoded into its spare, whose bytes are then the trace's little-endian doubles
    // (the host's order, as ReadDoubles takes them).
    const size_t traceBytes = size_t(n) * sizeof(double);
    const char* at = hex + 2 * kHeadSize;
    auto decodeTrace = [&](std::vector<double>& spare, uint32_t& spareFilled) {
        if (spare.size() < n)
            spare.resize(n);
        spareFilled = std::max(spareFilled, n);
        const bool good = DecodeHexPairs(at, traceBytes, reinterpret_cast<uint8_t*>(spare.data()));
        at += 2 * traceBytes;
        return good;
    };
    for (uint32_t ch = 0; ch < m_channels; ++ch)
        if (m_enable[ch] == 1 && !decodeTrace(m_spareSamples[ch], m_spareFilled[ch]))
            return false;
    if (m_extraTrace == '1' && !decodeTrace(m_spareExtra, m_spareExtraFilled))
        return false;

    // The whole text was hex: the decoded traces take their places, as Decode would have filled them.
    m_header = words;
    m_size = n;
    m_allocated = std::max(m_allocated, n);
    auto takeTrace = [n](std::vector<double>& trace, uint32_t& filled, std::vector<double>& spare,
                         uint32_t& spareFilled) {
        trace.swap(spare);
        std::swap(filled, spareFilled);
        ZeroFrom(trace, filled, n);
    };
    auto clearTrace = [n](std::vector<double>& trace, uint32_t& filled) {
        if (trace.size() < n)
            trace.resize(n);
        ZeroFrom(trace, filled, 0);
    };
    for (uint32_t ch = 0; ch < m_channels; ++ch) {
        if (m_enable[ch] == 1)
            takeTrace(m_samples[ch], m_filled[ch], m_spareSamples[ch], m_spareFilled[ch]);
        else
            clearTrace(m_samples[ch], m_filled[ch]);
    }
    if (m_extraTrace == '1')
        takeTrace(m_extra, m_extraFilled, m_spareExtra, m_spareExtraFilled);
    else
        clearTrace(m_extra, m_extraFilled);
    return finish(n, pairs);
}

bool QwSampleBlock::finish(uint32_t n, size_t byteCount)
{
    // A trace's N values pair up in time: value 2k is the voltage and 2k + 1 the current of sample
    // point k (speed and torque for the motor trace), so the record holds N / 2 pairs of each. The records
    // are kept between updates and laid out anew only when the counts change; every value of the record
    // is written below, so the spare's values of an earlier update never show.
    const uint32_t points = n / 2;
    QW_DATA& record = m_record.spare();
    if (record.channels() != m_channels || record.get(qwdata::sample_count) != points) {
        std::optional<QW_DATA> created = QW_DATA::Create(m_channels, points);
        if (!created) {
            m_valid = false;
            m_byteCount = 0;
            return false;
        }
        record = std::move(*created);
    }
    record.set(qwdata::flag, m_header[2]);
    record.set(qwdata::trigger_pos, m_header[4]);
    for (uint32_t ch = 0; ch < m_channels; ++ch)
        NarrowInto(record.ChannelPairBytes(ch), m_samples[ch].data());
    NarrowInto(record.MotorPairBytes(), m_extra.data());
    m_record.publish();

    m_byteCount = static_cast<uint32_t>(byteCount);
    m_valid = true;
    return true;
}

bool DecodeSampleBlock(bytes::Bytes bytes, QwSampleBlock& block)
{
    return block.Decode(bytes);
}

// ---- Extended block

QwDataExBlock::QwDataExBlock(const QwDataExCapacities& capacities, uint32_t elements, uint32_t groups)
    : m_capacities(capacities), m_elements(elements), m_groups(groups)
{
}

void QwDataExBlock::SetCounts(uint32_t elements, uint32_t groups)
{
    m_elements = elements;
    m_groups = groups;
    m_shapeMode.reset();
}

// The layout of a mode code for the counts, looked up once for as long as the code and counts stay (an
// update after another asks for the same one several times).
const std::optional<QwDataExShape>& QwDataExBlock::shapeFor(uint32_t modeCode) const
{
    if (m_shapeMode != modeCode) {
        m_shape = QwDataExShapeForMode(modeCode, m_elements, m_groups, m_capacities);
        m_shapeMode = modeCode;
    }
    return m_shape;
}

uint64_t QwDataExBlock::GetSize(uint32_t modeCode) const
{
    const std::optional<QwDataExShape>& shape = shapeFor(modeCode);
    return shape ? QwDataExSize(*shape) : 0;
}

bool QwDataExCountsWithinShape(const QW_DATA_EX& record)
{
    const QwDataExShape& s = record.shape();
    auto within = [](std::optional<uint32_t> count, uint32_t room) { return count.value_or(0) <= room; };
    if (s.sigma && record.get(qwdataex::group_count) > s.groups)
        return false;
    for (uint32_t e = 0; e < s.elements; ++e) {
        if (s.harmonic && (!within(record.get(qwdataex::order_count, e), s.harmonic_orders) ||
                           !within(record.get(qwdataex::order_count2, e), s.harmonic_spectrum)))
            return false;
        if (s.fft && !within(record.get(qwdataex::fft_channel_count, e), s.fft_points))
            return false;
        if (s.flicker) {
            const std::optional<QwFlickerChannel> f = record.get(qwdataex::flicker, e);
            if (f && (f->num_of_ifs > kQwFlickerIfsCount || f->num_of_cpf > kQwFlickerCpfCount))
                return false;
        }
        if (s.cycle && !within(record.get(qwdataex::cycle_count, e), s.cycle_points))
            return false;
        if (s.iec && (!within(record.get(qwdataex::iec_hrm_subgroup_count, e), s.iec_subgroups) ||
                      !within(record.get(qwdataex::iec_inter_hrm_subgroup_count, e), s.iec_subgroups) ||
                      !within(record.get(qwdataex::iec_pwr_spec_count, e), s.iec_spectra)))
            return false;
    }
    if (s.fft) {
        if (!within(record.get(qwdataex::fft_motor_count, 0), s.fft_points))
            return false;
        for (uint32_t j = 0; j < s.groups; ++j)
            if (!within(record.get(qwdataex::fft_group_points, j), s.fft_points))
                return false;
    }
    if (s.cycle) {
        if (record.get(qwdataex::cycle_group_count) > s.groups ||
            record.get(qwdataex::cycle_motor_count) > s.cycle_points)
            return false;
        for (uint32_t j = 0; j < s.groups; ++j)
            if (!within(record.get(qwdataex::cycle_group_results_count, j), s.cycle_points))
                return false;
    }
    return true;
}

bool QwDataExBlock::Load(bytes::Bytes bytes, uint32_t modeCode)
{
    if (bytes.empty())
        return false;
    const std::optional<QwDataExShape>& shape = shapeFor(modeCode);
    if (!shape)
        return false;
    // The record decides the two accepted lengths (whole, or group records cut to 368 bytes where the
    // mode allows it) and widens the cut group records into their slots.
    QW_DATA_EX& incoming = m_record.spare();
    if (!incoming.Load(bytes, *shape))
        return false;
    if (!QwDataExCountsWithinShape(incoming))
        return false;
    // The spare record last held the update before the previous one: a short group form takes the missing
    // tail of each group record from the previous update instead.
    if (bytes.size() != QwDataExSize(*shape))
        incoming.AdoptGroupTails(m_record.current());
    m_record.publish();
    return true;
}

bool QwDataExBlock::LoadFilled(uint64_t size, uint32_t modeCode,
                               const std::function<bool(uint8_t* out)>& fill, bool& filled)
{
    filled = false;
    const std::optional<QwDataExShape>& shape = shapeFor(modeCode);
    if (!shape)
        return false;
    // The spare record is the target, as in Load: the record stays as it was until the block passed.
    QW_DATA_EX& incoming = m_record.spare();
    const bool loaded = incoming.LoadFilled(size, *shape, [&](uint8_t* out) {
        filled = true;
        return fill(out);
    });
    if (!loaded || !QwDataExCountsWithinShape(incoming))
        return false;
    m_record.publish();
    return true;
}

bool LoadDataExBlock(bytes::Bytes bytes, uint32_t modeCode, QwDataExBlock& block)
{
    return block.Load(bytes, modeCode);
}

} // namespace SCPI_COMM

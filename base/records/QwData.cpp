/*
 * Builds a sample block in one buffer and fills its float pairs in place. Behind the head come one
 * 4-byte slot per channel, the pairs of each channel in turn, and last the motor pairs. Build
 * writes the sample count and the slots; the setters and the pair accessors later find their
 * arrays through these stored values, with pairsAt as the common bounds check.
 */
#include "base/records/QwData.h"

#include <algorithm>

using bytes::writeAt;

namespace {
constexpr uint32_t kChannelSamples = qwdata::channel_samples.table.slot,
                   kSampleCount = qwdata::sample_count.offset, kMotorSamples = qwdata::motor_samples.pointer;
constexpr uint32_t kPairSize = 8;
} // namespace

// For 2 channels and 3 samples this is the head plus 8 slot bytes, 48 bytes of channel pairs and
// 24 of motor pairs.
uint64_t QW_DATA::SizeFor(uint32_t channels, uint32_t samples)
{
    return kHeadSize + 4ull * channels + uint64_t(kPairSize) * samples * channels +
           uint64_t(kPairSize) * samples;
}

QW_DATA::QW_DATA() : m_bytes(kHeadSize, 0) {}

std::optional<QW_DATA> QW_DATA::Create(uint32_t channels, uint32_t samples)
{
    return Build(channels, samples, nullptr);
}

std::optional<QW_DATA> QW_DATA::CreateIn(records::BlockSource& source, uint32_t channels, uint32_t samples)
{
    return Build(channels, samples, &source);
}

std::optional<QW_DATA> QW_DATA::Build(uint32_t channels, uint32_t samples, records::BlockSource* source)
{
    // Tested before any allocation; these limits also keep the offsets below within 32 bits.
    if (channels > kMaxChannels || samples > kMaxSamples)
        return std::nullopt;
    QW_DATA data;
    if (!source)
        data.m_bytes.assign(SizeFor(channels, samples), 0);
    else if (!data.m_bytes.assignFrom(*source, SizeFor(channels, samples)))
        return std::nullopt;
    data.m_channels = channels;
    bytes::MutableBytes b(data.m_bytes);
    writeAt<uint32_t>(b, kSampleCount, samples);
    // Offsets fit 32 bits: the size is at most 20 + 256 + 8 x 4 Mi x 65 bytes.
    uint64_t cursor = kHeadSize;
    if (channels > 0) {
        writeAt<uint32_t>(b, kChannelSamples, static_cast<uint32_t>(cursor));
        // Remembers where the slot table starts, as the cursor moves on to the pairs. With 2
        // channels and 3 samples the pairs start 8 and 32 bytes behind the head, and the motor
        // pairs at 56.
        const uint64_t slots = cursor;
        cursor += 4ull * channels;
        for (uint32_t ch = 0; ch < channels; ++ch) {
            // Without samples the slot is 0, which pairsAt takes as no array, rather than an
            // offset to an empty one.
            writeAt<uint32_t>(b, slots + 4ull * ch, samples ? static_cast<uint32_t>(cursor) : 0);
            cursor += uint64_t(kPairSize) * samples;
        }
    }
    writeAt<uint32_t>(b, kMotorSamples, samples ? static_cast<uint32_t>(cursor) : 0);
    return data;
}

// The array of pairs that the slot at `slot` points to, after the same checks the accessors make: the
// array lies inside the buffer.
bytes::MutableBytes QW_DATA::pairsAt(uint64_t slot)
{
    bytes::MutableBytes b(m_bytes);
    const std::optional<uint32_t> at = bytes::readAt<uint32_t>(b, slot);
    const std::optional<uint32_t> count = bytes::readAt<uint32_t>(b, kSampleCount);
    // The offset is compared with the size before the subtraction, which would otherwise wrap. The
    // division rounds down: 20 bytes left hold 2 pairs, so a count of 3 gives an empty range.
    if (!at || !count || *at == 0 || *at > b.size() || (b.size() - *at) / kPairSize < *count)
        return {};
    return b.subspan(*at, uint64_t(kPairSize) * *count);
}

// One half of each pair of the array that the slot at `slot` points to: voltage or speed at 0, current or
// torque at 4. The samples are written straight into the buffer (a recording's frames are filled this
// way by the million).
void QW_DATA::setHalf(uint64_t slot, uint32_t half, std::span<const double> values)
{
    const bytes::MutableBytes pairs = pairsAt(slot);
    if (pairs.empty())
        return;
    // Surplus values are ignored, and a short input leaves the remaining pairs as they were.
    const size_t n = std::min<size_t>(values.size(), pairs.size() / kPairSize);
    uint8_t* p = pairs.data() + half;
    // Stepping by a whole pair leaves the other half alone, so voltage and current can be set in
    // either order.
    for (size_t k = 0; k < n; ++k, p += kPairSize)
        bytes::Codec<float>::write(p, static_cast<float>(values[k]));
}

bytes::MutableBytes QW_DATA::ChannelPairBytes(uint32_t channel)
{
    if (channel >= m_channels)
        return {};
    // Two steps: the head slot gives the slot table, whose entry for the channel gives the pairs.
    const std::optional<uint32_t> slots = bytes::readAt<uint32_t>(m_bytes, kChannelSamples);
    return slots && *slots != 0 ? pairsAt(*slots + 4ull * channel) : bytes::MutableBytes{};
}

bytes::MutableBytes QW_DATA::MotorPairBytes()
{
    return pairsAt(kMotorSamples);
}

// The result tells only whether the channel exists: with no samples it is true although nothing is
// written.
bool QW_DATA::SetVoltageSamples(uint32_t channel, std::span<const double> values)
{
    if (channel >= m_channels)
        return false;
    const std::optional<uint32_t> slots = bytes::readAt<uint32_t>(m_bytes, kChannelSamples);
    // A zero table offset must stop here, or 4 x channel would address bytes of the head as a
    // slot.
    if (slots && *slots != 0)
        setHalf(*slots + 4ull * channel, 0, values);
    return true;
}

bool QW_DATA::SetCurrentSamples(uint32_t channel, std::span<const double> values)
{
    if (channel >= m_channels)
        return false;
    const std::optional<uint32_t> slots = bytes::readAt<uint32_t>(m_bytes, kChannelSamples);
    if (slots && *slots != 0)
        setHalf(*slots + 4ull * channel, 4, values);
    return true;
}

// The motor slot lies in the head itself, so no slot table is read; when it is 0 the call does
// nothing.
void QW_DATA::SetSpeedSamples(std::span<const double> values)
{
    setHalf(kMotorSamples, 0, values);
}

void QW_DATA::SetTorqueSamples(std::span<const double> values)
{
    setHalf(kMotorSamples, 4, values);
}

#include "base/records/QwData.h"

#include <algorithm>

using bytes::readAt;
using bytes::writeAt;
using records::Array;

namespace {
constexpr uint32_t kChannelSamples = 0, kSampleCount = 4, kFlag = 8, kMotorSamples = 12, kTriggerPos = 16;
constexpr uint32_t kPairSize = 8;
} // namespace

uint64_t QW_DATA::SizeFor(uint32_t channels, uint32_t samples)
{
    return kHeadSize + 4ull * channels + uint64_t(kPairSize) * samples * channels +
           uint64_t(kPairSize) * samples;
}

QW_DATA::QW_DATA() : m_bytes(kHeadSize, 0) {}

std::optional<QW_DATA> QW_DATA::Create(uint32_t channels, uint32_t samples)
{
    if (channels > kMaxChannels || samples > kMaxSamples)
        return std::nullopt;
    QW_DATA data;
    data.m_bytes.assign(SizeFor(channels, samples), 0);
    data.m_channels = channels;
    bytes::MutableBytes b(data.m_bytes);
    writeAt<uint32_t>(b, kSampleCount, samples);
    // Offsets fit 32 bits: the size is at most 20 + 256 + 8 x 4 Mi x 65 bytes.
    uint64_t cursor = kHeadSize;
    if (channels > 0) {
        writeAt<uint32_t>(b, kChannelSamples, static_cast<uint32_t>(cursor));
        const uint64_t slots = cursor;
        cursor += 4ull * channels;
        for (uint32_t ch = 0; ch < channels; ++ch) {
            writeAt<uint32_t>(b, slots + 4ull * ch, samples ? static_cast<uint32_t>(cursor) : 0);
            cursor += uint64_t(kPairSize) * samples;
        }
    }
    writeAt<uint32_t>(b, kMotorSamples, samples ? static_cast<uint32_t>(cursor) : 0);
    return data;
}

uint32_t QW_DATA::sample_count() const
{
    return *readAt<uint32_t>(m_bytes, kSampleCount);
}
uint32_t QW_DATA::flag() const
{
    return *readAt<uint32_t>(m_bytes, kFlag);
}
uint32_t QW_DATA::trigger_pos() const
{
    return *readAt<uint32_t>(m_bytes, kTriggerPos);
}
void QW_DATA::set_flag(uint32_t value)
{
    writeAt<uint32_t>(m_bytes, kFlag, value);
}
void QW_DATA::set_trigger_pos(uint32_t value)
{
    writeAt<uint32_t>(m_bytes, kTriggerPos, value);
}

uint32_t QW_DATA::channelArrayOffset(uint32_t channel) const
{
    if (channel >= m_channels)
        return 0;
    const uint32_t slots = readAt<uint32_t>(m_bytes, kChannelSamples).value_or(0);
    if (slots == 0)
        return 0;
    return readAt<uint32_t>(m_bytes, uint64_t(slots) + 4ull * channel).value_or(0);
}

Array<QwSamplePair> QW_DATA::channel_samples(uint32_t channel) const
{
    return Array<QwSamplePair>(m_bytes, channelArrayOffset(channel), sample_count());
}

Array<QwMotorSamplePair> QW_DATA::motor_samples() const
{
    return Array<QwMotorSamplePair>(m_bytes, readAt<uint32_t>(m_bytes, kMotorSamples).value_or(0),
                                    sample_count());
}

bool QW_DATA::set_channel_sample(uint32_t channel, uint32_t index, QwSamplePair value)
{
    const uint32_t at = channelArrayOffset(channel);
    if (at == 0 || index >= sample_count())
        return false;
    return writeAt(bytes::MutableBytes(m_bytes), uint64_t(at) + uint64_t(index) * kPairSize, value);
}

bool QW_DATA::set_motor_sample(uint32_t index, QwMotorSamplePair value)
{
    const uint32_t at = readAt<uint32_t>(m_bytes, kMotorSamples).value_or(0);
    if (at == 0 || index >= sample_count())
        return false;
    return writeAt(bytes::MutableBytes(m_bytes), uint64_t(at) + uint64_t(index) * kPairSize, value);
}

void QW_DATA::setHalf(uint32_t arrayOffset, std::span<const double> values, bool second)
{
    if (arrayOffset == 0)
        return;
    const size_t n = std::min<size_t>(values.size(), sample_count());
    for (size_t k = 0; k < n; ++k)
        writeAt<float>(m_bytes, uint64_t(arrayOffset) + k * kPairSize + (second ? 4 : 0),
                       static_cast<float>(values[k]));
}

bool QW_DATA::SetVoltageSamples(uint32_t channel, std::span<const double> values)
{
    if (channel >= m_channels)
        return false;
    setHalf(channelArrayOffset(channel), values, false);
    return true;
}

bool QW_DATA::SetCurrentSamples(uint32_t channel, std::span<const double> values)
{
    if (channel >= m_channels)
        return false;
    setHalf(channelArrayOffset(channel), values, true);
    return true;
}

void QW_DATA::SetSpeedSamples(std::span<const double> values)
{
    setHalf(readAt<uint32_t>(m_bytes, kMotorSamples).value_or(0), values, false);
}

void QW_DATA::SetTorqueSamples(std::span<const double> values)
{
    setHalf(readAt<uint32_t>(m_bytes, kMotorSamples).value_or(0), values, true);
}

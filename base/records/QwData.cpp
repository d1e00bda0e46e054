#include "base/records/QwData.h"

#include <algorithm>

using bytes::writeAt;

namespace {
constexpr uint32_t kChannelSamples = qwdata::channel_samples.table.slot,
                   kSampleCount = qwdata::sample_count.offset, kMotorSamples = qwdata::motor_samples.pointer;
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
    return Build(channels, samples, nullptr);
}

std::optional<QW_DATA> QW_DATA::CreateIn(records::BlockSource& source, uint32_t channels, uint32_t samples)
{
    return Build(channels, samples, &source);
}

std::optional<QW_DATA> QW_DATA::Build(uint32_t channels, uint32_t samples, records::BlockSource* source)
{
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

namespace {

// One half of each pair: voltage or speed first, current or torque second.
template <class Pair>
void setHalf(QW_DATA& data, records::Entries<Pair> f, uint32_t index, std::span<const double> values,
             float Pair::*half)
{
    const records::Array<Pair> pairs = data.get(f, index);
    const size_t n = std::min(values.size(), pairs.size());
    for (size_t k = 0; k < n; ++k) {
        Pair pair = pairs.value(k);
        pair.*half = static_cast<float>(values[k]);
        data.set(f, index, static_cast<uint32_t>(k), pair);
    }
}

} // namespace

bool QW_DATA::SetVoltageSamples(uint32_t channel, std::span<const double> values)
{
    if (channel >= m_channels)
        return false;
    setHalf(*this, qwdata::channel_samples, channel, values, &QwSamplePair::u);
    return true;
}

bool QW_DATA::SetCurrentSamples(uint32_t channel, std::span<const double> values)
{
    if (channel >= m_channels)
        return false;
    setHalf(*this, qwdata::channel_samples, channel, values, &QwSamplePair::i);
    return true;
}

void QW_DATA::SetSpeedSamples(std::span<const double> values)
{
    setHalf(*this, qwdata::motor_samples, 0, values, &QwMotorSamplePair::speed);
}

void QW_DATA::SetTorqueSamples(std::span<const double> values)
{
    setHalf(*this, qwdata::motor_samples, 0, values, &QwMotorSamplePair::torque);
}

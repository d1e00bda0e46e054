#pragma once

// QW_DATA: the sample record of one update, as displays receive it and recorded frames keep it.
//
// Layout in the record's buffer (20-byte head, then its arrays):
//   0 channel_samples -> n pointer slots, slot ch -> sample_count pairs {float u; float i}
//   4 sample_count uint32     8 flag uint32 (sample-block flag, carried unchanged)
//  12 motor_samples -> sample_count pairs {float speed; float torque}
//  16 trigger_pos uint32 (trigger position within the samples)
// Behind the head: the n slots, the n channel arrays in channel order, then the motor array.
//
// The analyser's sample block carries 64-bit samples; its decoder keeps them and fills this record with
// the Set*Samples functions below, which narrow to float.
//
// Fields are reached through the descriptors of namespace qwdata and the accessor of Fields.h:
//     data.get(qwdata::sample_count)                    -> uint32_t
//     data.get(qwdata::channel_samples, ch)             -> records::Array<QwSamplePair> (sample_count)
//     data.set(qwdata::channel_samples, ch, index, v)   -> false outside the channels or the samples
//     data.get(qwdata::motor_samples)                   -> records::Array<QwMotorSamplePair>
// Errors follow RecordBytes.h: arrays are empty for a channel outside 0..n-1, setters return false.

#include "base/records/Fields.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One sample of a channel: voltage first, current second.
struct QwSamplePair {
    float u = 0;
    float i = 0;
    static constexpr float QwSamplePair::*fields[] = {&QwSamplePair::u, &QwSamplePair::i};
};

// One sample of the motor input.
struct QwMotorSamplePair {
    float speed = 0;
    float torque = 0;
    static constexpr float QwMotorSamplePair::*fields[] = {&QwMotorSamplePair::speed,
                                                           &QwMotorSamplePair::torque};
};

namespace qwdata {
using records::Count;
using records::Entries;
using records::Scalar;
inline constexpr Scalar<uint32_t> sample_count{4}, flag{8}, trigger_pos{16};
// The head's slot at 0 names n pointer slots, one per channel.
inline constexpr Entries<QwSamplePair> channel_samples{{0, 4, Count::elements}, 0,   4, records::kNoRoom,
                                                       records::kAlways,        true};
inline constexpr Entries<QwMotorSamplePair> motor_samples{
    {records::kHead, 0, Count::one}, 12, 4, records::kNoRoom, records::kAlways, true};
} // namespace qwdata

class ORVIX_EXPORT QW_DATA : public records::Fields<QW_DATA> {
public:
    static constexpr uint32_t kHeadSize = 20;
    // Most samples per channel that a record is built for (the instrument's own limit is 4096; the
    // record readers resample recordings to their header's count, so this only bounds memory).
    static constexpr uint32_t kMaxSamples = 1024u * 1024u;
    static constexpr uint32_t kMaxChannels = 64;

    // Bytes a record for n channels and `samples` samples per channel takes:
    // 20 + 4n + 8 x samples x n + 8 x samples.
    static uint64_t SizeFor(uint32_t channels, uint32_t samples);

    // An empty record: no channels, no samples (only the zero head).
    QW_DATA();

    // Builder: zeroed record for n channels and `samples` samples per channel; nullopt beyond
    // kMaxChannels / kMaxSamples.
    static std::optional<QW_DATA> Create(uint32_t channels, uint32_t samples);
    // The same record in a block of source (see RecordBytes.h); nullopt also when source has no room.
    static std::optional<QW_DATA> CreateIn(records::BlockSource& source, uint32_t channels, uint32_t samples);

    uint32_t channels() const { return m_channels; }
    uint64_t size() const { return m_bytes.size(); }
    // The whole record as laid out (slots as block-relative offsets).
    bytes::Bytes bytes() const { return m_bytes; }

    // Fill one half of every pair of a channel (or of the motor array) from 64-bit samples: values
    // beyond sample_count are ignored, missing ones leave the pairs as they are. False for a channel
    // outside 0..n-1.
    bool SetVoltageSamples(uint32_t channel, std::span<const double> values);
    bool SetCurrentSamples(uint32_t channel, std::span<const double> values);
    void SetSpeedSamples(std::span<const double> values);
    void SetTorqueSamples(std::span<const double> values);
    // The sample pairs of a channel (or of the motor array) as bytes, for decoders that write samples in
    // place: sample_count pairs of 8 bytes, voltage (speed) at 0 and current (torque) at 4 of each. Empty
    // for a channel outside 0..n-1 or a record without samples.
    bytes::MutableBytes ChannelPairBytes(uint32_t channel);
    bytes::MutableBytes MotorPairBytes();

private:
    friend class records::Fields<QW_DATA>;
    bytes::Bytes fieldBytes() const { return m_bytes; }
    bytes::MutableBytes fieldBytes() { return m_bytes; }
    records::Context fieldContext() const { return {.elements = m_channels}; }

    void setHalf(uint64_t slot, uint32_t half, std::span<const double> values);
    bytes::MutableBytes pairsAt(uint64_t slot);
    static std::optional<QW_DATA> Build(uint32_t channels, uint32_t samples, records::BlockSource* source);

    records::Storage m_bytes;
    uint32_t m_channels = 0;
};

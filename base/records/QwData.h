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
// Errors follow RecordBytes.h: arrays are empty for a channel outside 0..n-1, setters return false.

#include "base/records/RecordBytes.h"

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

class ORVIX_EXPORT QW_DATA {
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

    uint32_t channels() const { return m_channels; }
    uint64_t size() const { return m_bytes.size(); }
    // The whole record as laid out (slots as block-relative offsets).
    bytes::Bytes bytes() const { return m_bytes; }

    uint32_t sample_count() const;
    uint32_t flag() const;
    uint32_t trigger_pos() const;
    // Samples of a channel; empty for a channel outside 0..n-1.
    records::Array<QwSamplePair> channel_samples(uint32_t channel) const;
    records::Array<QwMotorSamplePair> motor_samples() const;

    void set_flag(uint32_t value);
    void set_trigger_pos(uint32_t value);
    bool set_channel_sample(uint32_t channel, uint32_t index, QwSamplePair value);
    bool set_motor_sample(uint32_t index, QwMotorSamplePair value);

    // Fill one half of every pair of a channel (or of the motor array) from 64-bit samples: values
    // beyond sample_count are ignored, missing ones leave the pairs as they are. False for a channel
    // outside 0..n-1.
    bool SetVoltageSamples(uint32_t channel, std::span<const double> values);
    bool SetCurrentSamples(uint32_t channel, std::span<const double> values);
    void SetSpeedSamples(std::span<const double> values);
    void SetTorqueSamples(std::span<const double> values);

private:
    uint32_t channelArrayOffset(uint32_t channel) const;
    void setHalf(uint32_t arrayOffset, std::span<const double> values, bool second);

    std::vector<uint8_t> m_bytes;
    uint32_t m_channels = 0;
};

#pragma once

// The three binary blocks of one analyser update, as the device object keeps them from update to update:
// each block object checks a received block against the layout its element and group counts imply and
// decodes it into its record (base/records), whose pointer slots then hold block-relative offsets.
//
// Not thread-safe: the acquisition thread decodes, and displays read the records during their data call.
// A record handed out through shared_record() may be read on any thread for as long as it is held: the
// block never writes a record that anyone else holds.

#include "base/records/QwData.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace SCPI_COMM {

namespace detail {

// A block's published record and the spare the next update is decoded into, swapped once a block passed
// its checks. Live frames share the published record instead of copying it (the sample record, which
// holds every channel's waveform, was copied into every frame); the spare is written only while the block
// alone holds it, so a frame a display still keeps never changes. While displays give back the frame before
// last, as they do when they keep only the latest one, the two records take turns and no update allocates.
template <class R> class RecordPair {
public:
    const R& current() const { return *m_current; }
    std::shared_ptr<const R> shared() const { return m_current; }
    // The record to decode into: the spare, or a new empty record when the spare is still held elsewhere.
    R& spare()
    {
        if (m_spare.use_count() != 1)
            m_spare = std::make_shared<R>();
        else
            std::atomic_thread_fence(std::memory_order_acquire); // the last reader's reads happen before
        return *m_spare;
    }
    // The spare becomes the record (the block's decode passed), the record the next spare.
    void publish() { std::swap(m_current, m_spare); }

private:
    std::shared_ptr<R> m_current = std::make_shared<R>();
    std::shared_ptr<R> m_spare = std::make_shared<R>();
};

} // namespace detail

// Header block (QW_DATA_HDR): 72 + 27 x c bytes.
class ORVIX_EXPORT QwDataHdrBlock {
public:
    static constexpr uint32_t kChunkSize = 256;

    QwDataHdrBlock(uint32_t elements, uint32_t groups);
    virtual ~QwDataHdrBlock() = default;

    void SetCounts(uint32_t elements, uint32_t groups);
    uint32_t elements() const { return m_elements; }
    uint32_t groups() const { return m_groups; }
    // Size of a block for the counts, by the header layout table.
    uint64_t GetSize() const;

    // Accepted only when the block is exactly GetSize() bytes; the record is unchanged otherwise.
    bool Attach(bytes::Bytes bytes);

    const QW_DATA_HDR& record() const { return m_record.current(); }
    // The record, shared: it stays as it is for as long as the caller holds it.
    std::shared_ptr<const QW_DATA_HDR> shared_record() const { return m_record.shared(); }
    // Length of the last accepted block; 0 after a refused one (what the device checks).
    uint32_t received_length() const { return m_receivedLength; }
    void set_received_length(uint32_t length) { m_receivedLength = length; }

private:
    uint32_t m_elements;
    uint32_t m_groups;
    detail::RecordPair<QW_DATA_HDR> m_record;
    uint32_t m_receivedLength = 0;
};

// Sample block: five 32-bit header words, then N doubles for every enabled channel in channel order, then
// N doubles of the extra trace (the motor input's torque) when the extra-trace flag is '1'.
// The doubles are kept as received and also fill the QW_DATA record (each channel's voltage half, the motor
// torque half) that displays and recordings take.
class ORVIX_EXPORT QwSampleBlock {
public:
    static constexpr uint32_t kMaxSamples = 4096;
    static constexpr uint32_t kHeadSize = 20;

    // Every channel enabled, extra trace '0'.
    QwSampleBlock(uint32_t channels, uint32_t groups, char extraTrace = '0');

    // New channel count (the enable flags follow: new channels are enabled).
    void Resize(uint32_t channels, uint32_t groups);
    // One flag per channel (1 = the channel is in the block); missing flags read as 0.
    void SetChannelEnable(std::span<const uint8_t> flags);
    // '1' when a motor input adds its trace behind the channels.
    void SetExtraTrace(char flag) { m_extraTrace = flag; }

    uint32_t channels() const { return m_channels; }
    uint32_t groups() const { return m_groups; }
    char extra_trace() const { return m_extraTrace; }
    const std::vector<uint8_t>& channel_enable() const { return m_enable; }

    // Checks and decodes a received block. Refused (valid flag 0, byte count 0) without the five header
    // words, for N above 4096, and when the block's length is not exactly 20 + n x N x 8 (n = enabled
    // channels plus the extra trace).
    bool Decode(bytes::Bytes bytes);
    // Decode for a block given as the hex text of its `pairs` bytes (the payload of a block reply). A whole
    // block's traces are decoded from the text straight into their storage, with no byte list between. Text
    // that is not hex anywhere leaves the block as it was (false), as no byte list could be made of it;
    // otherwise as Decode of the bytes the text stands for.
    bool DecodeHex(const char* hex, size_t pairs);

    bool valid() const { return m_valid; }
    uint32_t byte_count() const { return m_byteCount; }
    uint32_t size() const { return m_size; } // N of the last decoded block
    uint32_t allocated() const { return m_allocated; }
    uint32_t header_word(uint32_t index) const { return index < 5 ? m_header[index] : 0; }
    uint32_t flag() const { return m_header[2]; }
    uint32_t trigge_pos() const { return m_header[4]; }
    // N samples of a channel (empty for a channel outside the count), and of the extra trace.
    std::span<const double> channel(uint32_t index) const;
    std::span<const double> extra() const;

    const QW_DATA& record() const { return m_record.current(); }
    // The record, shared: it stays as it is for as long as the caller holds it.
    std::shared_ptr<const QW_DATA> shared_record() const { return m_record.shared(); }

private:
    // The enabled channels plus the extra trace, when it is on.
    uint64_t traceCount() const;
    // The end of an accepted decode of N values per trace: the record filled from the traces.
    bool finish(uint32_t n, size_t byteCount);

    uint32_t m_channels;
    uint32_t m_groups;
    std::vector<uint8_t> m_enable;
    char m_extraTrace;
    std::vector<std::vector<double>> m_samples;
    std::vector<double> m_extra;
    // How many leading values of each trace (and of the extra trace) may be non-zero: the rest are zero,
    // so a decode zeroes only what an earlier, longer block left behind its own values.
    std::vector<uint32_t> m_filled;
    uint32_t m_extraFilled = 0;
    // DecodeHex's traces of the block being decoded, with their own counts of what may be non-zero: they
    // change places with the traces above once the whole text was hex, so a damaged block leaves those
    // as they were.
    std::vector<std::vector<double>> m_spareSamples;
    std::vector<double> m_spareExtra;
    std::vector<uint32_t> m_spareFilled;
    uint32_t m_spareExtraFilled = 0;
    // DecodeHex's byte list for blocks it hands to Decode (refused or padded ones).
    std::vector<uint8_t> m_bytes;
    std::array<uint32_t, 5> m_header{};
    uint32_t m_size = 0;
    uint32_t m_allocated = 0;
    bool m_valid = false;
    uint32_t m_byteCount = 0;
    detail::RecordPair<QW_DATA> m_record;
};

// Extended block (QW_DATA_EX): the layout of the update's measurement-mode code for c, g and the
// capacities the owner sets once.
class ORVIX_EXPORT QwDataExBlock {
public:
    QwDataExBlock(const QwDataExCapacities& capacities, uint32_t elements, uint32_t groups);
    virtual ~QwDataExBlock() = default;

    void SetCounts(uint32_t elements, uint32_t groups);
    uint32_t elements() const { return m_elements; }
    uint32_t groups() const { return m_groups; }
    const QwDataExCapacities& capacities() const { return m_capacities; }
    // Size of the layout of a mode code; 0 for a code without one.
    uint64_t GetSize(uint32_t modeCode) const;

    // Accepted when the mode code has a layout and the block is exactly its size, or exactly 48 x g bytes
    // shorter in the modes whose group records may come cut to 368 bytes (0 to 11, 128 to 130), and when
    // every count inside the block (orders, spectrum entries, FFT points, valid groups, flicker, cycle and
    // motor-cycle entries) stays within the room the layout gives it. A refused block leaves the record
    // as it was.
    bool Load(bytes::Bytes bytes, uint32_t modeCode);
    // As Load for a whole block of `size` bytes (the size of the mode code's layout) that `fill` writes
    // straight into the record being decoded. `filled` tells whether `fill` ran: a block refused before
    // (no layout, not the whole size) was not looked at, one refused after it either had bytes `fill`
    // rejected or counts beyond their room.
    bool LoadFilled(uint64_t size, uint32_t modeCode, const std::function<bool(uint8_t* out)>& fill,
                    bool& filled);

    const QW_DATA_EX& record() const { return m_record.current(); }
    // The record, shared: it stays as it is for as long as the caller holds it.
    std::shared_ptr<const QW_DATA_EX> shared_record() const { return m_record.shared(); }
    uint32_t received_length() const { return m_receivedLength; }
    void set_received_length(uint32_t length) { m_receivedLength = length; }

private:
    QwDataExCapacities m_capacities;
    uint32_t m_elements;
    uint32_t m_groups;
    // The decoding target is the pair's spare, published once a block passed every check.
    detail::RecordPair<QW_DATA_EX> m_record;
    uint32_t m_receivedLength = 0;
    const std::optional<QwDataExShape>& shapeFor(uint32_t modeCode) const;
    mutable std::optional<uint32_t> m_shapeMode; // the mode code m_shape was looked up for
    mutable std::optional<QwDataExShape> m_shape;
};

// True when every count a reader would use to index the record's arrays is within the record's shape.
ORVIX_EXPORT bool QwDataExCountsWithinShape(const QW_DATA_EX& record);

// The decoders by the names the device code uses.
ORVIX_EXPORT bool DecodeSampleBlock(bytes::Bytes bytes, QwSampleBlock& block);
ORVIX_EXPORT bool LoadDataExBlock(bytes::Bytes bytes, uint32_t modeCode, QwDataExBlock& block);

} // namespace SCPI_COMM

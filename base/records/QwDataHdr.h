#pragma once

// QW_DATA_HDR: the header record of one analyser update (ranges, sampling frequencies, over-range and
// ready flags), as the SCPI decoder fills it from the header block and the record readers build it.
//
// Layout (72 + 27 x c bytes, c = element count), see BlockLayout.h for the table that drives it:
//   0 -> sample_u_freq  uint32 x c     4 -> sample_i_freq uint32 x c
//   8 -> u_range_over   uint8 x c     12 -> i_range_over  uint8 x c    16 -> hardware_ready uint8 x c
//  20 speed_range_over uint8   21 torque_range_over uint8   24 current_meas_mode uint32
//  28 -> u_real_range double x c    32 -> i_real_range double x c
//  40 speed_real_range double   48 torque_real_range double   56 hdr_extra 16 bytes (carried, never read)
// The arrays lie behind the head in that order: 72, 72+4c, 72+8c, 72+9c, 72+10c, 72+11c, 72+19c.
//
// Fields are reached through the descriptors of namespace qwdatahdr and the accessor of Fields.h:
//     hdr.get(qwdatahdr::u_range_over)            -> records::Array<uint8_t> (c entries)
//     hdr.set(qwdatahdr::u_range_over, e, 1)      -> false for an element outside 0..c-1
//     hdr.get(qwdatahdr::current_meas_mode)       -> uint32_t
// Errors follow RecordBytes.h. A record always has its whole layout: there is no partial
// header. Not thread-safe; one owner at a time (copies are independent).

#include "base/records/Fields.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qwdatahdr {
using records::PerElement;
using records::Scalar;
inline constexpr PerElement<uint32_t> sample_u_freq{0}, sample_i_freq{4};
inline constexpr PerElement<uint8_t> u_range_over{8}, i_range_over{12}, hardware_ready{16};
inline constexpr Scalar<uint8_t> speed_range_over{20}, torque_range_over{21};
inline constexpr Scalar<uint32_t> current_meas_mode{24};
inline constexpr PerElement<double> u_real_range{28}, i_real_range{32};
inline constexpr Scalar<double> speed_real_range{40}, torque_real_range{48};
inline constexpr Scalar<std::array<uint8_t, 16>> hdr_extra{56};
} // namespace qwdatahdr

class ORVIX_EXPORT QW_DATA_HDR : public records::Fields<QW_DATA_HDR> {
public:
    static constexpr uint32_t kHeadSize = 72;
    static constexpr uint32_t kBytesPerElement = 27;

    // Size of the block for c elements: 72 + 27 x c.
    static uint64_t SizeFor(uint32_t elements);

    // An empty record (0 elements, 72 bytes, all zero).
    QW_DATA_HDR();

    static constexpr uint32_t kMaxElements = 64;

    // Builder: a zeroed record for c elements with every hardware_ready flag set to 1 (a new header
    // reports every element ready until real flags are copied in). More than kMaxElements elements give
    // an empty record (0 elements).
    static QW_DATA_HDR Create(uint32_t elements);
    // The same record in a block of source (see RecordBytes.h); nullopt beyond kMaxElements or when
    // source has no room.
    static std::optional<QW_DATA_HDR> CreateIn(records::BlockSource& source, uint32_t elements);

    // Decoder: takes a received block for c elements. Refused (nullopt) unless it is exactly
    // SizeFor(c) bytes and c <= kMaxElements; the received pointer words carry no meaning and are replaced by
    // the offsets.
    static std::optional<QW_DATA_HDR> FromBlock(bytes::Bytes block, uint32_t elements);
    // Same check into an existing record, reusing its buffer; false leaves the record unchanged.
    bool Attach(bytes::Bytes block, uint32_t elements);

    uint32_t elements() const { return m_elements; }
    uint64_t size() const { return m_bytes.size(); }
    // The whole block as laid out (for copying into a recording or a raw-bytes consumer).
    bytes::Bytes bytes() const { return m_bytes; }

private:
    friend class records::Fields<QW_DATA_HDR>;
    bytes::Bytes fieldBytes() const { return m_bytes; }
    bytes::MutableBytes fieldBytes() { return m_bytes; }
    records::Context fieldContext() const { return {.elements = m_elements}; }

    void layOut(uint32_t elements);

    records::Storage m_bytes;
    uint32_t m_elements = 0;
};

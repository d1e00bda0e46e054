#pragma once

// The wire format of one QW750 update frame (one live update, or one stored record of a QW750 record
// file). All words are 32-bit little-endian, floating-point values IEEE 754 little-endian, and every offset
// counts from the start of the frame buffer:
//
//   0   leading word of the frame (kept as frameValue, no meaning to this library)
//   4   items until the end of the buffer; an item starting with kSectionMagic is a section header
//       {magic, index, index kind} of 12 bytes, any other item a data block {block id, next offset,
//       payload...}. A section header says to which element, wiring group or motor channel the blocks up
//       to the next header belong.
//
// Frames come from outside: every word read from them is checked against the frame (and, for payload
// words, against the block) before it is used.

#include "base/bytes/Codec.h"

#include <cstdint>

namespace data {

constexpr uint32_t kSectionMagic = 0xABCDABCD;

enum class Qw75IndexKind : uint32_t {
    Motor = 1,
    Element = 2,
    WiringGroup = 3,
};

struct Qw75SectionHeader {
    uint32_t magic = 0;
    uint32_t index = 0;
    uint32_t kind = 0; // a Qw75IndexKind, as the frame holds it (any value may arrive)
    static constexpr uint32_t Qw75SectionHeader::*fields[] = {
        &Qw75SectionHeader::magic, &Qw75SectionHeader::index, &Qw75SectionHeader::kind};
};

struct Qw75BlockHead {
    uint32_t id = 0;
    uint32_t next = 0; // offset of the item after this block, from the start of the frame
    static constexpr uint32_t Qw75BlockHead::*fields[] = {&Qw75BlockHead::id, &Qw75BlockHead::next};
};

constexpr uint64_t kFrameValueSize = 4;
constexpr uint64_t kSectionSize = bytes::Codec<Qw75SectionHeader>::size;
constexpr uint64_t kBlockHeadSize = bytes::Codec<Qw75BlockHead>::size;

// The data classes a block id belongs to.
enum class Qw75DataClass : int {
    None = 0,
    Status = 1,
    Normal = 2,
    Harmonic = 3,
    FFT = 4,
    IECHarmonic = 5,
    Cycle = 6,
    Flicker = 7,
};

// One block as the data model files it: the whole block (head and payload, up to its next offset) and the
// bytes its accessors read, which are either the payload or the record the block points at.
struct Qw75Block {
    bytes::Bytes block;
    bytes::Bytes data;

    // Payload word n (block bytes 8 + 4n), or nullopt when the block is too short to hold it.
    std::optional<uint32_t> word(uint64_t n) const
    {
        return bytes::readAt<uint32_t>(block, kBlockHeadSize + 4 * n);
    }
};

} // namespace data

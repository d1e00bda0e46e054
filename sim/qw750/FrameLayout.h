#pragma once

// The QW750 series' raw update frame, as the simulator lays it out: a leading word, then items one after
// another to the end of the buffer. An item is a section header (the magic, an index, an index kind) that
// says to which element, wiring group or motor channel the blocks behind it belong, or a data block (its
// id, the offset of the next item from the start of the frame, then its payload). All words are 32-bit
// little-endian. The simulator's own table: the suite's readers must agree with it, not share it.

#include <cstdint>

namespace sim::qw750::frame {

inline constexpr std::uint32_t kSectionMagic = 0xABCDABCD;
inline constexpr std::uint32_t kSectionHeaderSize = 12;
inline constexpr std::uint32_t kBlockHeadSize = 8;

// Index kinds of a section header.
enum IndexKind : std::uint32_t { kMotor = 1, kElement = 2, kGroup = 3 };

// Block ids of the normal measurement.
enum BlockId : std::uint32_t {
    kStatus = 1,        // payload: bytes 12, 13 over-range of voltage and current, 14 valid data
    kWave = 2,          // payload word 2 offset of the samples (float), word 3 their count
    kElementValues = 3, // record (word 2 of the payload is its offset)
    kMotorValues = 4,   // record
    kUserValues = 21,   // record, one per frame
    kUserFunctions = 22,
    kGroupValues = 23, // record
    kElementExtra = 27 // record: DegreeU, DegreeI
};

// Payload of a record-form block: two reserved words, then the record's offset.
inline constexpr std::uint32_t kRecordPayloadSize = 12;
inline constexpr std::uint32_t kStatusPayloadSize = 16;
inline constexpr std::uint32_t kWavePayloadSize = 16;

// Record sizes in bytes.
inline constexpr std::uint32_t kElementRecordSize = 368;
inline constexpr std::uint32_t kGroupRecordSize = 760;
inline constexpr std::uint32_t kMotorRecordSize = 104;
inline constexpr std::uint32_t kUserValuesSize = 72;
inline constexpr std::uint32_t kUserFunctionsSize = 160;
inline constexpr std::uint32_t kElementExtraSize = 16;

// Offsets of the doubles in the element record.
namespace element {
inline constexpr std::uint32_t kFreqU = 0, kFreqI = 8, kUrms = 16, kIrms = 24, kUmn = 32, kImn = 40,
                               kUdc = 48, kIdc = 56, kUrmn = 64, kIrmn = 72, kUPeakPlus = 80, kIPeakPlus = 88,
                               kUPeakMinus = 96, kIPeakMinus = 104, kCfU = 112, kCfI = 120, kP = 152,
                               kS = 176, kQ = 184, kLambda = 192, kPhi = 200, kUac = 336, kIac = 344;
}

// Offsets of the doubles in the wiring-group record.
namespace group {
inline constexpr std::uint32_t kUrms = 0, kIrms = 32, kP = 64, kS = 72, kQ = 80, kLambda = 96, kPhi = 104;
}

// Offsets of the doubles in the motor record.
namespace motor {
inline constexpr std::uint32_t kSpeed = 0, kTorque = 8, kSyncSpeed = 24, kPm = 32, kSlip = 40;
}

} // namespace sim::qw750::frame

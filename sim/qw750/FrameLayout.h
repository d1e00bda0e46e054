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

// Block ids of the IEC harmonic section, which every element section carries behind its normal blocks while
// the display shows the IEC harmonics.
enum IecBlockId : std::uint32_t {
    kIecStat = 15,       // record: the harmonic indices (kIecStatDoubles doubles)
    kIecInterStat = 16,  // record: the interharmonic indices (kIecInterStatDoubles doubles)
    kIecSubGroups = 17,  // table: per harmonic order 0 to n {U, I, U %, I %}
    kIecISubGroups = 18, // table: per interharmonic between orders k and k + 1 {U, I, U %, I %}
    kIecPhases = 19,     // table: per spectrum line (kIecLineSpacingHz apart, from 0 Hz) {P, Q, S, phi}
};

// Block ids of the cycle-by-cycle results, which a cycle recording's sections carry behind their normal
// blocks: payload words 0 to 3 reserved, word 4 the offset of the doubles right behind it.
enum CycleBlockId : std::uint32_t {
    kCycleElement = 10, // UPp, UPn, IPp, IPn, Urms, Irms, P, S, Q, lambda, FreqU, FreqI
    kCycleMotor = 11,   // TorquePp, TorquePn, SpeedPp, SpeedPn, Speed, Torque, Pm
    kCycleGroup = 26,   // Urms, Irms, P, S, Q, lambda
};
inline constexpr std::uint32_t kCyclePayloadSize = 20;

// Payload of a record-form block: two reserved words, then the record's offset.
inline constexpr std::uint32_t kRecordPayloadSize = 12;
inline constexpr std::uint32_t kStatusPayloadSize = 16;
inline constexpr std::uint32_t kWavePayloadSize = 16;
// Payload of a table block: two reserved words, the row count, then the offset of the first row.
inline constexpr std::uint32_t kTablePayloadSize = 16;
inline constexpr std::uint32_t kIecRowSize = 32;
inline constexpr std::uint32_t kIecStatDoubles = 14;
inline constexpr std::uint32_t kIecInterStatDoubles = 8;
// The highest harmonic order of the IEC tables: the sub-group and phase tables have orders 0 to it, the
// interharmonic table one row fewer; the phase table has the spectrum lines up to the highest order.
inline constexpr std::uint32_t kIecHighestOrder = 50;
// The spacing of the spectrum lines of the phase table.
inline constexpr double kIecLineSpacingHz = 5.0;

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

// The doubles of the harmonic index record, in record order (the power factor of the element at 9; 10 to 13
// reserved).
namespace iecstat {
inline constexpr std::uint32_t kUthd = 0, kThdInd = 1, kThdCmp = 2, kItdd = 3, kIdin = 4, kIthd = 5,
                               kIpwhd = 6, kIthc = 7, kIpohc = 8, kLambda = 9;
}
// The doubles of the interharmonic index record.
namespace iecinter {
inline constexpr std::uint32_t kUtdc = 0, kUtdr = 1, kUtid = 2, kUtshd = 3, kItdc = 4, kItdr = 5, kItid = 6,
                               kItshd = 7;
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

#pragma once

// The settings record of an IEC 61000-3-12 test (600 bytes, little-endian): what the settings pages edit,
// the test flow and the evaluation read, a test-data file carries at offset 2400 and a ".cfg_3_12" file
// holds alone. Bytes 0 to 527 (model, supply choice, PLL source, unit flags, crest factor, edition and the
// seven unit records) are the instrument part the 3-2 test's settings block has at the same offsets, coded
// by that block's codec; bytes 528 to 599 are the standard part of this test.

#include "views/kit/harmonic/core/HarmonicTestSettings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace iec312 {

inline constexpr size_t kSettingsSize = 600;
inline constexpr size_t kInstrumentSize = 528; // bytes 0..527
inline constexpr size_t kStandardAt = 528;     // the part a settings file's import copies
inline constexpr int kMaxUnits = overtonia::kMaxUnits;

// Limit tables.
enum LimitTable : int32_t {
    kNoTable = -1,
    kUnbalanced = 0,        // equipment other than balanced three-phase
    kBalanced = 1,          // balanced three-phase
    kBalancedSpecified = 2, // balanced three-phase under specified conditions
};

// The standard part (72 bytes at 528).
struct StandardSettings {
    int32_t standard = 0;                // 0 "IEC61000-3-12:2004"
    int32_t ratedVoltage = 230;          // V: 230 or 400
    float impedance = 0.12f;             // system impedance, ohms
    float ratedCurrent = 15.0f;          // rated line current, A
    int32_t referenceSource = 0;         // 0 measured average, 1 set value, 2 calculated value
    float setReference = 0.12f;          // A, used when referenceSource is 1
    int32_t autoLimit = 1;               // 1 automatic table choice, 0 manual
    int32_t limitTable = 0;              // manual choice; the evaluation writes the table it used (-1 none)
    int32_t balanced = 0;                // 1 balanced three-phase equipment
    int32_t hybrid = 0;                  // 1 hybrid equipment
    int32_t balancedPart = 0;            // 1 balanced part independent of single-phase or line-to-line parts
    std::array<int32_t, 3> conditions{}; // conditions one, two and three satisfied
    int32_t durationS = 150;             // test duration, seconds
    int32_t testTimeMs = 0;              // evaluated test time (written when an evaluation starts)
    int64_t startTime = 0;               // seconds since 1970-01-01 (written when a test starts)
};

struct TestSettings {
    // The instrument part; its own standard part (bytes 528..607 of the 3-2 block) is not used here.
    overtonia::HarmonicTestSettings instrument;
    StandardSettings standard;

    std::array<uint8_t, kSettingsSize> Encode() const;
    // nullopt when fewer than 600 bytes are given; bytes past 600 are not read. Every byte of the
    // instrument part's reserved words is kept, so a record read and written again is the same 600 bytes.
    static std::optional<TestSettings> Decode(std::span<const uint8_t> block);

    // The supply choice: 0 single-phase 230 V, 1 three-phase 400 V (set together with the rated voltage).
    int32_t Supply() const { return instrument.wiring; }
    int EnabledUnitCount() const { return instrument.EnabledUnitCount(); }
    int EnabledUnit(int k) const { return instrument.EnabledUnit(k); }
};

} // namespace iec312

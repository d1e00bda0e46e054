#pragma once

// The settings block of a harmonic emission test (608 bytes, little-endian): what the settings pages edit,
// the test flow and the evaluation read, a test-data file carries after its header and a settings file
// holds alone. Encoded and decoded field by field at the block's offsets; reserved words are kept as read,
// so a block read and written again is the same 608 bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace overtonia {

inline constexpr int kMaxUnits = 7;
inline constexpr size_t kSettingsSize = 608;

// Offsets inside the block that other parts name.
namespace settings_offset {
inline constexpr size_t model = 0, wiring = 32, pllSource = 36, unitFlags = 40, crestFactor = 68,
                        iecEdition = 72, units = 80, standard = 528, equipmentClass = 532, powerLimit = 536,
                        powerRange = 540, classCMethod = 544, useSetFundamental = 548, setFundamental = 552,
                        setPowerFactor = 580, useSetRatedPower = 584, setRatedPower = 588, testTime = 592,
                        duration = 596, startTime = 600;
inline constexpr size_t unitRecordSize = 64;
} // namespace settings_offset

// One input unit's analyser inputs (64 bytes).
struct UnitChannelSettings {
    int32_t voltageRange = 0; // 0..7: 0.3, 1, 3, 10, 30, 100, 300, 1000 V
    uint32_t reserved4 = 0;
    double currentRange = 0;       // amperes, or volts with the external sensor on
    int32_t currentRangeIndex = 0; // in the unit's range list
    int32_t extSensor = 0;         // 0 off, 1 on
    float sensorRatio = 0;         // 0.0001 .. 99999.9999
    int32_t voltageFreqFilter = 0; // 0 off, 1 500 Hz
    int32_t currentFreqFilter = 0;
    int32_t voltageLineFilter = 0; // 0 off, 1 100 kHz, 2 10 kHz, 3 1 kHz
    int32_t currentLineFilter = 0;
    int32_t scaling = 0; // 0 off, 1 on
    float vtRatio = 0;
    float ctRatio = 0;
    float scalingFactor = 0;
    uint32_t reserved60 = 0;
};

// The standard's part (80 bytes at offset 528); a settings file's import copies exactly these.
struct HarmonicStandardSettings {
    int32_t standard = 0;          // 0 "IEC61000-3-2:2009"
    int32_t equipmentClass = 0;    // 0 A, 1 B, 2 C, 3 D
    int32_t powerLimit = 0;        // classes A, B, D: 0 "75W", 1 "50W"
    int32_t powerRange = 0;        // class C: 0 ">25W", 1 "≤25W"
    int32_t classCMethod = 0;      // class C at ≤25 W: 0 class D limits, 1 waveform of orders 3 and 5
    int32_t useSetFundamental = 0; // 0 measured maxima, 1 the set values below
    std::array<float, kMaxUnits> setFundamental{}; // amperes, units 1..7
    float setPowerFactor = 0;
    int32_t useSetRatedPower = 0; // 0 measured maximum, 1 the set value below
    float setRatedPower = 0;      // watts
    int32_t testTime = 0;         // seconds
    int32_t durationMs = 0;       // reached, without the 10-second lead-in (set when the analysis starts)
    int64_t startTime = 0;        // seconds since 1970-01-01 UTC
};

struct HarmonicTestSettings {
    std::array<char16_t, 16> model{};           // UTF-16, at most 15 characters and a NUL
    int32_t wiring = 0;                         // 0 single phase 230 V, 1 three phase four wire 400 V
    int32_t pllSource = 0;                      // U1, I1, U2, I2, ... U7, I7, EXT, NONE
    std::array<int32_t, kMaxUnits> unitFlags{}; // 1: unit i+1 takes part
    int32_t crestFactor = 0;
    int32_t iecEdition = 0;
    uint32_t reserved76 = 0;
    std::array<UnitChannelSettings, kMaxUnits> units{};
    HarmonicStandardSettings standard;

    std::array<uint8_t, kSettingsSize> Encode() const;
    // nullopt when fewer than 608 bytes are given; bytes past 608 are not read.
    static std::optional<HarmonicTestSettings> Decode(std::span<const uint8_t> block);

    // The model name as UTF-8 (up to the first NUL), and set from UTF-8 (cut to 15 characters).
    std::string ModelName() const;
    void SetModelName(const std::string& utf8);
    // How many units take part (flags equal to 1).
    int EnabledUnitCount() const;
    // The unit number (0..6) of the k-th unit that takes part, or -1.
    int EnabledUnit(int k) const;
};

} // namespace overtonia

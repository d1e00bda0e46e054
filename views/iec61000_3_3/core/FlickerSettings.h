#pragma once

// The settings of a flicker test (436 bytes, little-endian): what the settings dialog edits, the test
// control sends to the analyser, the evaluation judges against and every result file carries in its
// header; a settings file (.c33) holds the block alone. Encoded and decoded field by field at the block's
// offsets; the padding bytes are written as zero and ignored on reading.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace glimmer33 {

inline constexpr int kMaxUnits = 7;
inline constexpr size_t kSettingsSize = 436;
inline constexpr size_t kConditionsSize = 340;
inline constexpr size_t kConditionsOffset = 88;

inline constexpr int32_t TEST_MODE_FLICKER = 151; // normal flicker test
inline constexpr int32_t TEST_MODE_DMAX = 152;    // dmax test with manual switching
inline constexpr int32_t UN_MODE_AUTO = 153;
inline constexpr int32_t UN_MODE_SET = 154;

// The measurement-condition page's block (340 bytes), one entry per unit 1..7 in every array.
struct MeasurementConditions {
    int32_t confirmed = 0; // low byte 1 after the page's OK, 0 after its cancel
    std::array<int32_t, kMaxUnits> unitUsed{};
    std::array<int32_t, kMaxUnits> voltageRange{};
    std::array<int32_t, kMaxUnits> currentRange{};
    std::array<int32_t, kMaxUnits> sensorRange{};
    std::array<int32_t, kMaxUnits> sensorOn{};
    std::array<float, kMaxUnits> sensorRatio{};
    std::array<int32_t, kMaxUnits> frequencyFilter{};
    std::array<int32_t, kMaxUnits> lineFilter{};
    std::array<int32_t, kMaxUnits> scalingOn{};
    std::array<float, kMaxUnits> vtRatio{};
    std::array<float, kMaxUnits> ctRatio{};
    std::array<float, kMaxUnits> scalingFactor{};

    // The page's defaults: ranges 6 / 5 / 5, sensors off, ratios and factors 1.
    static MeasurementConditions Defaults();
};

struct FlickerSettings {
    uint8_t dcCheck = 0, dmaxCheck = 0, dtCheck = 0, pstCheck = 0, pltCheck = 0, manualDmaxCheck = 0;
    int32_t testMode = 0;
    int32_t unMode = 0;
    float unValue = 0;                             // volts
    int32_t frequency = 0;                         // 50 or 60
    int32_t wiring = 0;                            // 0 1P2W, 2 3P3W, 3 3P4W, 4 3V3A
    float dcLimit = 0, dmaxLimit = 0, dtLimit = 0; // percent
    int32_t dtTime = 0;                            // milliseconds
    float pstLimit = 0, pltLimit = 0;
    int32_t pltN = 0;
    float manualDmaxLimit = 0, dminLimit = 0; // percent
    int32_t periodMinutes = 0, periodSeconds = 0, periodCount = 0;
    std::array<uint8_t, kMaxUnits> units{}; // 1: unit i+1 takes part
    int32_t unitCount = 0;                  // units of the connected analyser
    MeasurementConditions conditions;
    int64_t startTime = 0; // seconds since 1970-01-01 UTC; 0 outside a test

    // The settings dialog's values at its construction: the standard's limits, 12 periods of 1 minute.
    static FlickerSettings Defaults();

    std::array<uint8_t, kSettingsSize> Encode() const;
    // nullopt when fewer than 436 bytes are given; bytes past 436 are not read.
    static std::optional<FlickerSettings> Decode(std::span<const uint8_t> block);

    // The first unit taking part (0..6), or -1.
    int FirstUnit() const;
};

} // namespace glimmer33

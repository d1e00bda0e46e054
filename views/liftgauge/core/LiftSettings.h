#pragma once

// The lift test settings: one record per wizard, which the wizard's pages edit, the view reads for every
// test and evaluation, and the evaluation, the certificate and the tables read. Every new wizard starts
// from the defaults below; nothing of the record is stored.

#include <array>
#include <cstdint>
#include <string>

namespace liftgauge {

// The input settings of one element.
struct CHANNEL_SETTINGS {
    std::int32_t voltageRangeIndex = 6; // 0.3, 1, 3, 10, 30, 100, 300, 1000 V
    double currentRange = 0;            // A, or V with the sensor input on
    std::int32_t currentRangeIndex = 5; // in the element's current-range list
    std::int32_t sensorOn = 0;
    float sensorRatio = 1.0f;
    std::int32_t voltageFreqFilter = 0; // 0 off, 1 500 Hz
    std::int32_t currentFreqFilter = 0;
    std::int32_t voltageLineFilter = 0; // 0 off, 1 100 kHz, 2 10 kHz, 3 1 kHz
    std::int32_t currentLineFilter = 0;
    std::int32_t scalingOn = 0;
    float ptRatio = 1.0f;
    float ctRatio = 1.0f;
    float scalingFactor = 1.0f;
};

inline constexpr int kMaxElements = 7;

struct LIFT_TEST_SETTINGS {
    std::wstring manufacturer;
    std::wstring address;
    std::wstring liftModel;
    std::wstring liftTypeText;
    float ratedLoadKg = 630.0f;
    float speedMps = 1.0f;
    float travelHeightM = 12.0f;
    std::int32_t usageMode = 0;     // 0 category given, 1 category from the characteristic values
    std::int32_t usageCategory = 1; // 1 to 5; the evaluation writes the category it used
    std::int32_t tripsPerDay = 200;
    float averageTravelM = 6.0f;
    std::int32_t loadMode = 0; // 0 the specific load table, 1 a user-defined load range
    std::int32_t loadRow = 0;  // 0 to 4 of the load table
    std::int32_t carMode = 0;  // 0 empty car, 1 loaded car
    std::int32_t liftKind = 0; // 0 with counterweight, 1 without (or under 30 % of the car mass)
    float userLoadKg = 500.0f;
    std::int32_t dataUnit = 0; // 0 to 2 the wiring groups ΣA to ΣC, 3 to 9 the elements 1 to 7
    std::array<std::int32_t, kMaxElements> wiring{};
    std::int32_t updateRateMs = 250; // 50, 100 or 250
    std::array<CHANNEL_SETTINGS, kMaxElements> channels{};
    std::int32_t energyMode = 0; // 0 measured online, 1 the two values below as typed
    double standbyPowerW = 40.0;
    double runEnergyWh = 10.8;
};

} // namespace liftgauge

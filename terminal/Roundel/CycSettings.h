#pragma once

// The settings record of the cycle display, one struct for the display module and the cycle view that
// hosts it: they hand it to each other by address through the display's event channel (codes 0 and 4),
// so its byte layout is binding: 54 little-endian 32-bit words, the trigger level a double at byte 24.

#include <cstddef>
#include <cstdint>

struct CycSettings {
    // 1 stopped (after a reset), 2 measuring, 4 complete, 8 timed out; 0x10 frequency below, 0x20 above
    // the measurable range (with 8); 0 a status the instrument gave without a known bit.
    std::int32_t state = 1;
    std::int32_t syncSource = 0; // 2 * element for U, 2 * element + 1 for I, 2 * element count "Trig In"
    std::int32_t syncSlope = 0;  // 0 rising, 1 falling
    std::int32_t trigMode = 0;   // 0 auto, 1 normal
    std::int32_t trigSource = 0;
    std::int32_t trigSlope = 0; // 0 up, 1 down, 2 both
    double trigLevel = 0;       // percent
    std::int32_t cycleCount = 10;
    std::int32_t timeout = 0;   // seconds, 0 one day
    std::int32_t selColumn = 1; // 1 to 7
    std::int32_t selRow = 1;    // cycle number from 1
    std::int32_t columnFunction[7] = {0, 1, 2, 3, 4, 5, 6};
    std::int32_t columnChannel[7] = {}; // elements, then the wiring groups after them
    std::int32_t displayType = 0;       // 0 table, 1 trend graphs, 2 both
    std::int32_t trendCount = 0;        // graph frames - 1 (0 to 3)
    std::int32_t traceEnabled[7] = {1, 1, 1, 1, 1, 1, 1};
    std::int32_t traceFunction[7] = {0, 1, 2, 3, 4, 5, 6};
    std::int32_t traceChannel[7] = {};
    std::int32_t trendConfig = 0;  // 0 the traces follow the table's columns, 1 set by hand
    std::int32_t traceDrawing = 0; // 0 line, 1 points
    std::int32_t graticule = 0;    // 0 grid, 1 none, 2 centre cross
    std::int32_t scaleValues = 0;  // 0 on, 1 off
    std::int32_t labels = 0;       // 0 on, 1 off
};
using CycleSettings = CycSettings;

static_assert(sizeof(CycSettings) == 216);
static_assert(offsetof(CycSettings, trigLevel) == 24);
static_assert(offsetof(CycSettings, cycleCount) == 32);
static_assert(offsetof(CycSettings, columnFunction) == 48);
static_assert(offsetof(CycSettings, columnChannel) == 76);
static_assert(offsetof(CycSettings, displayType) == 104);
static_assert(offsetof(CycSettings, traceEnabled) == 112);
static_assert(offsetof(CycSettings, traceFunction) == 140);
static_assert(offsetof(CycSettings, traceChannel) == 168);
static_assert(offsetof(CycSettings, trendConfig) == 196);
static_assert(offsetof(CycSettings, labels) == 212);

namespace cycle {

// Measurement states (the first word).
inline constexpr std::int32_t kStopped = 1;
inline constexpr std::int32_t kMeasuring = 2;
inline constexpr std::int32_t kComplete = 4;
inline constexpr std::int32_t kTimedOut = 8;
inline constexpr std::int32_t kFreqLow = 0x10;
inline constexpr std::int32_t kFreqHigh = 0x20;

// Event-channel codes of the cycle display (OnEvent's code).
inline constexpr int kApplySettings = 0; // CycSettings*
inline constexpr int kPlace = 1;         // four ints: left, top, right, bottom
inline constexpr int kStarted = 2;
inline constexpr int kReset = 3;
inline constexpr int kReadSettings = 4; // CycSettings* (out)
inline constexpr int kShowPage = 5;     // int page from 1
inline constexpr int kCurrentPage = 6;  // int* (out)
inline constexpr int kSetTrendWindow = 7;
inline constexpr int kReadTrendWindow = 8;
inline constexpr int kTrendValues = 9; // double* (out), trend-count values
inline constexpr int kTrendCount = 10; // int* (out)
inline constexpr int kAbort = 11;

// Function codes of columns and traces.
enum Function : std::int32_t { kFreq, kU, kI, kP, kQ, kS, kLambda, kSpeed, kTorque, kPm, kFunctionCount };

// The trend window of codes 7 and 8.
struct CycTrendWindow {
    std::int32_t start = 1;
    std::int32_t end = 10;
    std::int32_t function = 0;
    std::int32_t channel = 0;
};

} // namespace cycle

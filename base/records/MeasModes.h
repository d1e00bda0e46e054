#pragma once

// The analysers' measurement-mode codes and what each one means: its keyword, the update interval of a
// normal measurement, the display mode that selects a special measurement, and the sections its
// extended data block (QW_DATA_EX) holds. The one table the SCPI layer, the device-information cache and
// the catalogue read; the simulator keeps its own on purpose, so that a misreading shows on one side.

#include "base/records/QwDataEx.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace records {

constexpr uint32_t SectionBits(std::initializer_list<QwDataExSection> sections)
{
    uint32_t bits = 0;
    for (QwDataExSection s : sections)
        bits |= 1u << static_cast<uint32_t>(s);
    return bits;
}

struct MeasModeRow {
    uint8_t code;
    const char* keyword;  // the instrument's name; nullptr for the two codes only the device information uses
    uint32_t interval_ms; // normal measurement at this update interval; 0 for the special modes
    int8_t display_mode;  // display mode that selects this special mode; -1 none
    uint32_t display_interval; // with display_mode: selected only at this interval (0: at any other)
    uint32_t sections;         // sections of the extended block (SectionBits); 0: no extended layout
};

namespace detail {
using S = QwDataExSection;
inline constexpr uint32_t kNormalModeSections =
    SectionBits({S::normal, S::power, S::harmonic, S::sigma, S::integration});
inline constexpr uint32_t kFftSections = SectionBits({S::normal, S::power, S::fft, S::sigma, S::integration});
} // namespace detail

// In code order; the keyword rows in this order are the instrument's keyword table of the modes.
inline constexpr std::array<MeasModeRow, 20> kMeasModes = {{
    {0, "MeasMode50ms", 50, -1, 0, detail::kNormalModeSections},
    {1, "MeasMode100ms", 100, -1, 0, detail::kNormalModeSections},
    {2, "MeasMode250ms", 250, -1, 0, detail::kNormalModeSections},
    {3, "MeasMode500ms", 500, -1, 0, detail::kNormalModeSections},
    {4, "MeasMode1s", 1000, -1, 0, detail::kNormalModeSections},
    {5, "MeasMode2s", 2000, -1, 0, detail::kNormalModeSections},
    {6, "MeasMode5s", 5000, -1, 0, detail::kNormalModeSections},
    {7, "MeasMode10s", 10000, -1, 0, detail::kNormalModeSections},
    {8, "MeasMode20s", 20000, -1, 0, detail::kNormalModeSections},
    {9, "MeasMode10ms", 10, -1, 0, detail::kNormalModeSections},
    {10, nullptr, 25, -1, 0, detail::kNormalModeSections},
    {11, nullptr, 200, -1, 0, detail::kNormalModeSections},
    {127, "MeasModeAnalyze", 0, -1, 0, 0},
    {128, "MeasModeFFT20k", 0, 11, 0, detail::kFftSections},
    {129, "MeasModeFFT200k", 0, 11, 200, detail::kFftSections},
    {130, "MeasModeHarmonic", 0, 3, 0,
     SectionBits({detail::S::normal, detail::S::power, detail::S::harmonic, detail::S::sigma})},
    {131, "MeasModeHarmonicIEC", 0, 12, 0, SectionBits({detail::S::iec})},
    {132, "MeasModeInterHarmonic", 0, -1, 0, 0},
    {133, "MeasModeFlicker", 0, 5, 0, SectionBits({detail::S::flicker})},
    {134, "MeasModeCycles", 0, 4, 0, SectionBits({detail::S::cycle})},
}};

constexpr size_t CountNamedMeasModes()
{
    size_t n = 0;
    for (const MeasModeRow& row : kMeasModes)
        n += row.keyword != nullptr ? 1 : 0;
    return n;
}

// The row of a code; nullptr for a code the analysers do not have.
ORVIX_EXPORT const MeasModeRow* FindMeasMode(uint32_t code);
// True for the normal measurement modes (0 to 11), the ones an update interval selects.
ORVIX_EXPORT bool IsIntervalMeasMode(uint32_t code);
// The code of a normal measurement at an update interval; with namedOnly, among the codes that have a
// keyword (10 ms to 20 s without 25 ms and 200 ms). nullopt for an interval without a code.
ORVIX_EXPORT std::optional<uint8_t> MeasModeForInterval(uint32_t intervalMs, bool namedOnly);
// The special measurement a display mode selects at an update interval; nullopt when it selects none.
ORVIX_EXPORT std::optional<uint8_t> MeasModeForDisplay(uint32_t displayMode, uint32_t intervalMs);

} // namespace records

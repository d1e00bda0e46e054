/*
 * Pins the table of measuring modes row by row, then the ways back to a code from an interval and
 * from a display mode. The expected rows are written out here, so a change to the table must be
 * repeated in this list.
 */
#include "base/records/MeasModes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using S = QwDataExSection;

// Sections as letters in layout order: N normal, P power, H harmonic, F FFT, G group (sigma),
// I integration, E IEC, K flicker, C cycle.
std::string Letters(uint32_t bits)
{
    // The position of a letter is its bit number, so NPHG stands for bits 0, 1, 2 and 4, the value
    // 23.
    static const char kLetters[] = "NPHFGIEKC";
    std::string out;
    for (uint32_t k = 0; k < 9; ++k)
        if ((bits >> k) & 1u)
            out += kLetters[k];
    return out;
}

TEST(MeasModes, EveryCodeHasItsKeywordIntervalDisplayModeAndSections)
{
    // A null keyword, an interval of 0, a display of -1 and an empty section string each mean that
    // the mode has none.
    struct Case {
        uint32_t code;
        const char* keyword;
        uint32_t interval;
        int display;
        const char* sections;
    } cases[] = {
        {0, "MeasMode50ms", 50, -1, "NPHGI"},     {1, "MeasMode100ms", 100, -1, "NPHGI"},
        {2, "MeasMode250ms", 250, -1, "NPHGI"},   {3, "MeasMode500ms", 500, -1, "NPHGI"},
        {4, "MeasMode1s", 1000, -1, "NPHGI"},     {5, "MeasMode2s", 2000, -1, "NPHGI"},
        {6, "MeasMode5s", 5000, -1, "NPHGI"},     {7, "MeasMode10s", 10000, -1, "NPHGI"},
        {8, "MeasMode20s", 20000, -1, "NPHGI"},   {9, "MeasMode10ms", 10, -1, "NPHGI"},
        {10, nullptr, 25, -1, "NPHGI"},           {11, nullptr, 200, -1, "NPHGI"},
        {127, "MeasModeAnalyze", 0, -1, ""},      {128, "MeasModeFFT20k", 0, 11, "NPFGI"},
        {129, "MeasModeFFT200k", 0, 11, "NPFGI"}, {130, "MeasModeHarmonic", 0, 3, "NPHG"},
        {131, "MeasModeHarmonicIEC", 0, 12, "E"}, {132, "MeasModeInterHarmonic", 0, -1, ""},
        {133, "MeasModeFlicker", 0, 5, "K"},      {134, "MeasModeCycles", 0, 4, "C"},
    };
    // Without this check a row added to the table but not to the list would go untested.
    ASSERT_EQ(std::size(cases), records::kMeasModes.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const records::MeasModeRow* row = records::FindMeasMode(c.code);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->keyword ? std::string(row->keyword) : "-", c.keyword ? c.keyword : "-");
        EXPECT_EQ(row->interval_ms, c.interval);
        EXPECT_EQ(records::IsIntervalMeasMode(c.code), c.interval != 0);
        EXPECT_EQ(row->display_mode, c.display);
        EXPECT_EQ(Letters(row->sections), c.sections);
        EXPECT_EQ(QwDataExShapeForMode(c.code, 4, 2).has_value(), *c.sections != '\0');
        if (c.interval != 0) {
            // The flag restricts the search to modes with a keyword: 25 ms gives code 10 without
            // it and nothing with it.
            EXPECT_EQ(records::MeasModeForInterval(c.interval, false), c.code);
            EXPECT_EQ(records::MeasModeForInterval(c.interval, true).has_value(), c.keyword != nullptr);
        }
    }
    // These codes lie just outside the two used ranges, 0 to 11 and 127 to 134, plus the largest
    // byte value.
    for (uint32_t code : {12u, 126u, 135u, 255u})
        EXPECT_EQ(records::FindMeasMode(code), nullptr) << code;
}

TEST(MeasModes, DisplayModesSelectTheSpecialMeasurements)
{
    struct Case {
        uint32_t display, interval;
        int code; // -1: none
    } cases[] = {{3, 100, 130}, {4, 100, 134}, {5, 100, 133}, {12, 100, 131}, {11, 200, 129},
                 {11, 20, 128}, {11, 0, 128},  {0, 200, -1},  {6, 50, -1},    {13, 100, -1}};
    // Display mode 11 belongs to two codes, so the interval decides: 200 ms gives 129, while 20
    // and 0 give 128.
    for (const Case& c : cases) {
        const std::optional<uint8_t> code = records::MeasModeForDisplay(c.display, c.interval);
        EXPECT_EQ(code ? int(*code) : -1, c.code) << c.display << " at " << c.interval << " ms";
    }
}

} // namespace

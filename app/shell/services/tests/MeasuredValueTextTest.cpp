/*
 * Checks the text form of measured values in the narrow and wide variants. Exact reserved values
 * near 9.9e37 give marker texts, and other values print in fixed notation with five decimals.
 */
#include "app/shell/services/MeasuredValueText.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FormatMeasuredValue, ReservedValuesAndFormats)
{
    struct {
        double value;
        const char* text;
    } cases[] = {
        {9.91e37, "NAN"},
        {9.9e37, "INF"},
        {9.89e37, "------"},
        {static_cast<double>(9.91e37f), "------"}, // the dialogs' "not measured", not the instrument's NAN
        {9.909999530030929e37, "------"},
        {9.88e37, "---OL-"},
        {9.87e37, "---OF-"},
        {9.86e37, "ERROR"},
        {0.0, "0.00000"},
        {1.5, "1.50000"},
        {-2.0, "-2.00000"},
        {12345.678901, "12345.67890"},
        {-0.000004, "-0.00000"},
        {1e-7, "0.00000"}, // small values are readings, not reserved markers
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatMeasuredValue(c.value), c.text) << c.value;
        // Widening char by char is enough because the expected texts are plain ASCII.
        const std::string narrow = c.text;
        EXPECT_EQ(FormatMeasuredValueW(c.value), std::wstring(narrow.begin(), narrow.end())) << c.value;
    }
}

TEST(FormatMeasuredValue, NeighboursOfReservedValuesPrintInFull)
{
    for (const auto& reserved : shell::kReservedValues) {
        // One neighbour lies slightly above, the other is the next double towards zero, so
        // matching with a tolerance would fail here.
        for (double neighbour : {reserved.value * 1.0000001, std::nextafter(reserved.value, 0.0)}) {
            const std::string text = FormatMeasuredValue(neighbour);
            // A value such as 9.9e37 has 38 integer digits, and the point and five decimals make
            // 44 characters.
            EXPECT_GT(text.size(), 38u) << neighbour;
            EXPECT_EQ(text.find('.'), text.size() - 6) << text; // fixed notation, five decimals
            EXPECT_EQ(FormatMeasuredValueW(neighbour), std::wstring(text.begin(), text.end()));
        }
    }
    EXPECT_EQ(shell::kNotMeasuredMarker, 9.909999530030929e37);
}

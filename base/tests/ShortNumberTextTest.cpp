#include "base/ShortNumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

struct ShortCase {
    double value;
    int size;
    const char* text; // the characters the call reports as written
};

// Expected texts worked out by hand from the field rules: 12 significant digits, cut (not rounded again)
// to what the field holds.
const ShortCase kCases[] = {
    {123.456, 12, "123.45600000"},
    {-1.5e15, 12, "-1.50000E+15"},
    {1.5e15, 12, "1.500000E+15"},
    {0.00123, 12, "0.0012300000"},
    {5e-11, 12, "0"},
    {9.9e37, 12, "9.900000E+37"},
    {1234567890.12, 12, "1234567890.1"},  // ten integer digits: plain, one decimal
    {12345678987.6, 12, "1.234567E+10"},  // eleven: exponent, 7 digits cut from 1.23456789876
    {-12345678987.6, 12, "-1.23456E+10"}, // negative: one digit less
    {0.0, 12, "0.0000000000"},
    {-2.5, 12, "-2.500000000"},
    {-5e-11, 12, "-0"}, // the sign stays and is counted with the zero
    {123.456, 6, "123.45"},
    {1.5e15, 8, "1.50E+15"},
    {123.456, 20, "123.45600000"}, // a field above 12 is 12
    {0.5, 3, "0.5"},
};

TEST(ShortNumberText, TableOfValues)
{
    for (const ShortCase& c : kCases) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        const int n = DoubleToShortText(buffer, c.size, c.value);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), c.text) << c.value << " in " << c.size;
        // Nothing beyond the field is touched.
        const int field = c.size < 12 ? c.size : 12;
        for (int k = field; k < static_cast<int>(sizeof buffer); ++k)
            ASSERT_EQ(buffer[k], '#') << c.value << " at " << k;
    }
}

TEST(ShortNumberText, SpecialValuesAreCutToTheBuffer)
{
    char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    EXPECT_EQ(DoubleToShortText(buffer, 12, 9.91e37), 3);
    EXPECT_STREQ(buffer, "NaN");
    EXPECT_EQ(DoubleToShortText(buffer, 12, std::numeric_limits<double>::quiet_NaN()), 3);
    EXPECT_EQ(DoubleToShortText(buffer, 12, -std::numeric_limits<double>::infinity()), 3);
    EXPECT_STREQ(buffer, "INF");
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(DoubleToShortText(buffer, 2, std::numeric_limits<double>::infinity()), 2);
    EXPECT_EQ(std::string(buffer, 3), "IN#");

    EXPECT_TRUE(IsSpecialNaN(9.91e37));
    EXPECT_TRUE(IsSpecialNaN(std::nan("")));
    EXPECT_FALSE(IsSpecialNaN(9.9e37));
    EXPECT_FALSE(IsSpecialNaN(std::numeric_limits<double>::infinity()));
}

} // namespace

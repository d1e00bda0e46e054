/*
 * Table-driven tests pin down how a measured value becomes display text: scaling to an SI prefix,
 * choosing decimals from a range, writing the digits within a length limit, and replacing special
 * values by marks. The prefix string links the scaling and number steps, since it is passed by
 * reference and may be filled, kept or emptied along the way. Most tests loop over cases and
 * stream the input into the failure message, so a failing row can be found without a debugger. The
 * expected texts are exact, so a change in rounding, cut-off or boundary handling shows up here.
 */
#include "base/catalogue/FuncItem.h"
#include "base/catalogue/ValueText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace {

TEST(ValueText, SIConversion)
{
    struct Case {
        double value;
        bool ok;
        double scaled;
        const wchar_t* prefix;
    };
    // The step to a larger prefix is exclusive: 1000.0 stays as it is, while 1500.0 becomes 1.5
    // with "k". 2e12 is refused and comes back unscaled, and the tiny inputs 1e-7 and -5e-8
    // collapse to a zero that keeps its sign.
    const Case cases[] = {
        {1500.0, true, 1.5, L"k"}, {1000.0, true, 1000.0, L""},  {-2.5e6, true, -2.5, L"M"},
        {3.0e9, true, 3.0, L"G"},  {999.0e9, true, 999.0, L"G"}, {2e12, false, 2e12, L""},
        {0.25, true, 250.0, L"m"}, {-0.0001, true, -0.1, L"m"},  {1e-7, true, 0.0, L""},
        {-5e-8, true, -0.0, L""},  {0.0, true, 0.0, L""},        {1.0, true, 1.0, L""},
    };
    for (const Case& c : cases) {
        // Both outputs start with values no case expects, so a path that forgets to write one of
        // them fails, the refused 2e12 included.
        double scaled = 12345.0;
        std::wstring prefix = L"x";
        EXPECT_EQ(FuncItem::SIConversion(c.value, scaled, prefix), c.ok) << c.value;
        EXPECT_DOUBLE_EQ(scaled, c.scaled) << c.value;
        // EXPECT_DOUBLE_EQ treats 0.0 and -0.0 as equal, so the sign needs its own check.
        EXPECT_EQ(std::signbit(scaled), std::signbit(c.scaled)) << c.value;
        EXPECT_EQ(prefix, c.prefix) << c.value;
    }
}

TEST(ValueText, RangeDrivenKinds)
{
    struct Case {
        double range;
        DATA_FORMAT kind;
        DATA_FORMAT expectedKind;
        double value;
        double expectedValue;
        const wchar_t* prefix;
    };
    // The range, not the value, picks decimals and prefix: 500.0 in range 1000.0 reads 0.5 with
    // "k", although SIConversion leaves even 1000.0 without a prefix. A zero range selects "m", so
    // 0.001 becomes 1.0.
    const Case cases[] = {
        {15.0, DATA_FORMAT_VRANGE, DATA_FORMAT_4DEC, 12.3, 12.3, L""},
        {1.5, DATA_FORMAT_VRANGE, DATA_FORMAT_5DEC, 1.2, 1.2, L""},
        {0.5, DATA_FORMAT_CRANGE, DATA_FORMAT_3DEC, 0.12, 120.0, L"m"},
        {100.0, DATA_FORMAT_VRANGE, DATA_FORMAT_3DEC, 99.0, 99.0, L""},
        {99.9999995, DATA_FORMAT_VRANGE, DATA_FORMAT_3DEC, 99.0, 99.0, L""}, // within the tolerance
        {99.99, DATA_FORMAT_VRANGE, DATA_FORMAT_4DEC, 99.0, 99.0, L""},
        {1000.0, DATA_FORMAT_VRANGE, DATA_FORMAT_5DEC, 500.0, 0.5, L"k"},
        {1000.0 * 50.0, DATA_FORMAT_PRANGE, DATA_FORMAT_5DEC, 12000.0, 12.0, L"k"},
        {1.0e6, DATA_FORMAT_PRANGE, DATA_FORMAT_5DEC, 2.0e6, 2.0, L"M"},
        {10.0, DATA_FORMAT_CRANGE, DATA_FORMAT_4DEC, 1.0, 1.0, L""},
        {1.0, DATA_FORMAT_CRANGE, DATA_FORMAT_5DEC, 1.0, 1.0, L""},
        {0.0, DATA_FORMAT_CRANGE, DATA_FORMAT_3DEC, 0.001, 1.0, L"m"},
        {1500.0, DATA_FORMAT_SI, DATA_FORMAT_SI, 7.0, 7.0, L""}, // not range driven: unchanged
    };
    for (const Case& c : cases) {
        DATA_FORMAT kind = c.kind;
        std::wstring prefix;
        double value = c.value;
        catalogue::ApplyRangeFormat(c.range, kind, prefix, value);
        EXPECT_EQ(kind, c.expectedKind) << c.range;
        EXPECT_DOUBLE_EQ(value, c.expectedValue) << c.range;
        EXPECT_EQ(prefix, c.prefix) << c.range;
    }
}

TEST(ValueText, NumberTextsAndTheDigitLimit)
{
    struct Case {
        DATA_FORMAT kind;
        double value;
        bool ok;
        const wchar_t* text;
        const wchar_t* prefix;
    };
    // Rounding to the kind's decimals comes before the length limit, and the limit cuts without
    // rounding again. 12345.678 is first "12345.678", then its first 7 characters "12345.6", not
    // "12345.7". 99999.999999 rounds up to "100000.00000", whose point at index 6 leaves "100000".
    // Negative zero counts among the other values and keeps its minus.
    const Case cases[] = {
        {DATA_FORMAT_4DEC, 12.34567, true, L"12.3457", L""},
        {DATA_FORMAT_5DEC, 1.234567, true, L"1.23457", L""},
        {DATA_FORMAT_3DEC, 123.4567, true, L"123.457", L""},
        {DATA_FORMAT_4DEC_LIMIT, 0.0, true, L"0.0000", L""},
        {DATA_FORMAT_4DEC, -0.0, true, L"-0.0000", L""},
        // Positive values: at most 7 characters; a point at 6 cuts the decimals off.
        {DATA_FORMAT_3DEC, 12345.678, true, L"12345.6", L""},
        {DATA_FORMAT_3DEC, 123456.7, true, L"123456", L""},
        {DATA_FORMAT_3DEC, 1234567.0, false, L"-OF-", L""},
        {DATA_FORMAT_5DEC, 99999.999999, true, L"100000", L""},
        // Other values: at most 8 characters; a point at 7 cuts the decimals off.
        {DATA_FORMAT_3DEC, -12345.678, true, L"-12345.6", L""},
        {DATA_FORMAT_3DEC, -123456.7, true, L"-123456", L""},
        {DATA_FORMAT_3DEC, -1234567.0, false, L"-OF-", L""},
        {DATA_FORMAT_4DEC_LIMIT, 1e300, false, L"-OF-", L""},
        // SI kind: no digit limit, prefix from the conversion.
        {DATA_FORMAT_SI, 1500.0, true, L"1.5000", L"k"},
        {DATA_FORMAT_SI, 1000.0, true, L"1000.0000", L""},
        {DATA_FORMAT_SI, -0.012, true, L"-12.0000", L"m"},
        {DATA_FORMAT_SI, 2e12, false, L"-OF-", L""},
    };
    for (const Case& c : cases) {
        // A preset "k" stands for the prefix a range has already chosen, which makes it visible
        // whether FormatNumber keeps or empties it. The SI kind starts empty because it sets its
        // own.
        std::wstring prefix = L"k";
        if (c.kind == DATA_FORMAT_SI) {
            prefix.clear();
        }
        std::wstring text;
        const bool ok = catalogue::FormatNumber(c.kind, c.value, prefix, text);
        EXPECT_EQ(ok, c.ok) << c.value;
        EXPECT_EQ(text, c.text) << c.value;
        // An overflow must also empty the prefix, otherwise "-OF-" would be shown with a leftover
        // "k".
        if (c.kind == DATA_FORMAT_SI || !c.ok) {
            EXPECT_EQ(prefix, c.prefix) << c.value;
        } else {
            EXPECT_EQ(prefix, L"k") << "a fitting number keeps the range prefix";
        }
    }
}

// The digits are those of printf's "%.3lf", "%.4lf" and "%.5lf", rounding included: values on an exact
// half at the last decimal go to the even digit, and random values of every magnitude that fit the digit
// count read the same as the C library writes them.
TEST(ValueText, NumberTextsHaveTheDigitsOfPrintf)
{
    struct Kind {
        DATA_FORMAT kind;
        const char* format;
    };
    const Kind kinds[] = {
        {DATA_FORMAT_3DEC, "%.3lf"}, {DATA_FORMAT_4DEC, "%.4lf"}, {DATA_FORMAT_5DEC, "%.5lf"}};
    const auto printed = [](const char* format, double value) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, format, value);
        // Copying char by char into wide characters is enough here, as the printed numbers are
        // plain ASCII.
        return std::wstring(buffer, buffer + std::strlen(buffer));
    };
    const auto formatted = [](DATA_FORMAT kind, double value) {
        std::wstring prefix;
        std::wstring text;
        catalogue::FormatNumber(kind, value, prefix, text);
        return text;
    };
    // These inputs are exact binary fractions, so they are true ties: 0.0625 lies midway between
    // 0.062 and 0.063 and goes to the even 2, while 0.1875 goes up to 0.188.
    EXPECT_EQ(formatted(DATA_FORMAT_3DEC, 0.0625), L"0.062");
    EXPECT_EQ(formatted(DATA_FORMAT_3DEC, 0.1875), L"0.188");
    EXPECT_EQ(formatted(DATA_FORMAT_4DEC, 1.03125), L"1.0312");
    EXPECT_EQ(formatted(DATA_FORMAT_4DEC, -1.09375), L"-1.0938");
    EXPECT_EQ(formatted(DATA_FORMAT_5DEC, 0.015625), L"0.01562");
    EXPECT_EQ(formatted(DATA_FORMAT_4DEC, std::numeric_limits<double>::infinity()), L"inf");
    EXPECT_EQ(formatted(DATA_FORMAT_4DEC, -std::numeric_limits<double>::infinity()), L"-inf");
    EXPECT_EQ(formatted(DATA_FORMAT_5DEC, 5e-324), L"0.00000");

    // The fixed seed makes a failure repeatable with the same compiler and library; the
    // distributions' results and the order of the argument calls may differ elsewhere.
    std::mt19937_64 random(52);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 3);
    std::uniform_int_distribution<int64_t> halves(-2000000, 2000000);
    for (int i = 0; i < 20000; ++i) {
        // The first value spans magnitudes from below 2^-36 up to 2^9. The second is a whole
        // number divided by 2^16, which a double holds exactly, so it can hit real ties: 4096
        // gives 0.0625.
        const double values[] = {std::ldexp(mantissa(random), exponent(random) * 3),
                                 std::ldexp(static_cast<double>(halves(random)), -16)};
        for (const double value : values) {
            for (const Kind& k : kinds) {
                const std::wstring expected = printed(k.format, value);
                // Seven characters is the stricter of the two limits, so such a text is not cut
                // for either sign. Longer ones, such as "123.45678", may lose digits and no longer
                // match printf.
                if (expected.size() <= 7) {
                    // ASSERT stops at the first mismatch instead of flooding the log from 20000
                    // rounds.
                    ASSERT_EQ(formatted(k.kind, value), expected) << k.format << " of " << value;
                }
            }
        }
    }
}

TEST(ValueText, PlaceholderMarks)
{
    struct Case {
        double value;
        bool mark;
        const wchar_t* text;
    };
    // Widening 9.91e37f does not give the double 9.91e37, so both forms must be recognised. NaN
    // equals nothing, itself included, so comparing with ==  cannot find it. 1e300 is no mark;
    // FormatNumber turns it into "-OF-" instead.
    const Case cases[] = {
        {9.91e37, true, L"------"},
        {static_cast<double>(9.91e37f), true, L"------"}, // the float mark widened
        {9.9e37, true, L"Error"},
        {static_cast<double>(9.9e37f), true, L"Error"},
        {std::numeric_limits<double>::infinity(), true, L"Error"},
        {-std::numeric_limits<double>::infinity(), true, L"Error"},
        {std::numeric_limits<double>::quiet_NaN(), true, L"Error"},
        {9.89e37, false, L""}, // the other instrument texts are numbers here
        {9.86e37, false, L""},
        {1e300, false, L""},
        {230.0, false, L""},
    };
    for (const Case& c : cases) {
        std::wstring text;
        EXPECT_EQ(catalogue::GetMarkText(c.value, text), c.mark) << c.value;
        EXPECT_EQ(text, c.text) << c.value;
    }
}

TEST(ValueText, IntegrationTime)
{
    // 3725 is 1 * 3600 + 2 * 60 + 5. Minutes and seconds are padded to two digits, while hours are
    // neither padded nor wrapped at a day, so 360000 gives 100 hours.
    EXPECT_EQ(catalogue::FormatIntegrationTime(3725), L"1:02:05");
    EXPECT_EQ(catalogue::FormatIntegrationTime(0), L"0:00:00");
    EXPECT_EQ(catalogue::FormatIntegrationTime(59), L"0:00:59");
    EXPECT_EQ(catalogue::FormatIntegrationTime(360000), L"100:00:00");
}

} // namespace

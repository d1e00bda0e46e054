// Packed exponent/mantissa numbers against frexp/ldexp references (fixtures/packed.txt).
#include "math/tests/Fixtures.h"
#include "math/tests/NumbraLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using math::test::Fixture;
using math::test::Table;

// Checks the conversions between floating-point values and a 64-bit packed form, in both
// directions. A packed number stands for mantissa / 2^31 * 2^exponent, with the signed exponent in
// the low 16 bits and the signed mantissa in the high 32. The tests pack a value, split it with
// unpack, compare the fields with the fixture and feed them back to the expanding functions. Those
// take exponent and mantissa as separate arguments, so unpack is needed between the two
// directions.
struct Unpacked {
    int exponent;
    std::int32_t mantissa;
    std::uint32_t unusedBits; // bits 16 to 31
};

Unpacked unpack(MathPackedNumber p)
{
    // The int16_t cast restores the sign of the exponent: low bits 0xff82 become -126, where a
    // plain widening would give 65410.
    return {static_cast<std::int16_t>(p & 0xffffu), static_cast<std::int32_t>(p >> 32),
            static_cast<std::uint32_t>((p >> 16) & 0xffffu)};
}

TEST(NumbraPackedNumber, FloatsPackExactlyAndReadBack)
{
    Fixture f("packed.txt");
    const auto& t = Table();
    auto names = f.namesStartingWith("from_float.");
    // Without a matching row the loop would run zero times and the test would pass unchecked.
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        const auto& r = f.row(name);
        const auto x = static_cast<float>(r[0]);
        Unpacked u = unpack(t.FloatToExpMant(x));
        EXPECT_EQ(u.exponent, static_cast<int>(r[1])) << name;
        EXPECT_EQ(u.mantissa, static_cast<std::int32_t>(r[2])) << name;
        EXPECT_EQ(u.unusedBits, 0u) << name;
        // A float has 24 significant bits and the mantissa has room for 31, so the round trip must
        // be exact.
        EXPECT_EQ(t.ExpMantToFloat(static_cast<std::int16_t>(u.exponent), u.mantissa), x) << name;
        EXPECT_EQ(t.ExpMantToDouble(static_cast<std::int16_t>(u.exponent), u.mantissa),
                  static_cast<double>(x))
            << name;
    }
}

TEST(NumbraPackedNumber, DoublesKeepTheTop30FractionBits)
{
    Fixture f("packed.txt");
    const auto& t = Table();
    for (const auto& name : f.namesStartingWith("from_double.")) {
        const auto& r = f.row(name);
        // For 1 + 2^-40 the scaled fraction is 2^30 + 2^-10; the part below 1 is dropped, leaving
        // mantissa 2^30 with exponent 1, which reads back as 1.0.
        Unpacked u = unpack(t.DoubleToExpMant(r[0]));
        EXPECT_EQ(u.exponent, static_cast<int>(r[1])) << name;
        EXPECT_EQ(u.mantissa, static_cast<std::int32_t>(r[2])) << name;
        EXPECT_EQ(u.unusedBits, 0u) << name;
        // Dropping fraction bits moves the value toward zero by less than 2^-30 of it.
        const double back = t.ExpMantToDouble(static_cast<std::int16_t>(u.exponent), u.mantissa);
        // Rejects rounding to nearest, which could move the value away from zero.
        EXPECT_LE(std::fabs(back), std::fabs(r[0])) << name;
        EXPECT_NEAR(back, r[0], std::fabs(r[0]) * 0x1p-30) << name;
    }
}

TEST(NumbraPackedNumber, ExpandsToDoubleAndToFloat)
{
    Fixture f("packed.txt");
    const auto& t = Table();
    for (const auto& name : f.namesStartingWith("to_double.")) {
        const auto& r = f.row(name);
        // Rows here hold exponent, mantissa and then the expected value. A 32-bit mantissa fits in
        // a double, so equality is exact.
        EXPECT_EQ(t.ExpMantToDouble(static_cast<std::int16_t>(r[0]), static_cast<std::int32_t>(r[1])), r[2])
            << name;
    }
    for (const auto& name : f.namesStartingWith("to_float.")) {
        const auto& r = f.row(name);
        // A mantissa can have more bits than a float holds, so the slot must round just as the
        // cast of the double reference does.
        EXPECT_EQ(t.ExpMantToFloat(static_cast<std::int16_t>(r[0]), static_cast<std::int32_t>(r[1])),
                  static_cast<float>(r[2]))
            << name;
    }
}

TEST(NumbraPackedNumber, ZerosSubnormalsAndNonFiniteValues)
{
    const auto& t = Table();
    struct Case {
        const char* what;
        MathPackedNumber packed;
        int exponent;
        std::int32_t mantissa;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const double dinf = std::numeric_limits<double>::infinity();
    // Infinities and NaN pack to the same fields as zero, so they cannot be told apart afterwards.
    // Subnormals of both types give exponent -126 with mantissa 0.
    const Case cases[] = {
        {"+0f", t.FloatToExpMant(0.0f), 0, 0},
        {"-0f", t.FloatToExpMant(-0.0f), 0, 0},
        {"subnormal f", t.FloatToExpMant(std::numeric_limits<float>::denorm_min()), -126, 0},
        {"inf f", t.FloatToExpMant(inf), 0, 0},
        {"-inf f", t.FloatToExpMant(-inf), 0, 0},
        {"nan f", t.FloatToExpMant(std::numeric_limits<float>::quiet_NaN()), 0, 0},
        {"+0", t.DoubleToExpMant(0.0), 0, 0},
        {"-0", t.DoubleToExpMant(-0.0), 0, 0},
        {"subnormal", t.DoubleToExpMant(std::numeric_limits<double>::denorm_min()), -126, 0},
        {"inf", t.DoubleToExpMant(dinf), 0, 0},
        {"nan", t.DoubleToExpMant(std::numeric_limits<double>::quiet_NaN()), 0, 0},
    };
    for (const auto& c : cases) {
        Unpacked u = unpack(c.packed);
        EXPECT_EQ(u.exponent, c.exponent) << c.what;
        EXPECT_EQ(u.mantissa, c.mantissa) << c.what;
    }
    // 2^30 / 2^31 is 0.5, and exponent 1 doubles it to 1.0.
    EXPECT_EQ(t.ExpMantToDouble(1, 1 << 30), 1.0);
    // The smallest mantissa, -2^31, has no positive counterpart in 32 bits; it must still expand
    // to exactly -1.
    EXPECT_EQ(t.ExpMantToDouble(0, std::numeric_limits<std::int32_t>::min()), -1.0);
    EXPECT_EQ(t.ExpMantToFloat(0, std::numeric_limits<std::int32_t>::min()), -1.0f);
    // A zero mantissa gives 0 whatever the exponent.
    EXPECT_EQ(t.ExpMantToDouble(77, 0), 0.0);
    EXPECT_EQ(t.ExpMantToFloat(-77, 0), 0.0f);
}

} // namespace

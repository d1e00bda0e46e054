// Conversions of the instruments' packed exponent/mantissa numbers (value M * 2^(E - 31), |M| normalised to
// 2^30 <= |M| < 2^31 when we produce one).
#include "math/MathFunctionTable.h"
#include "math/TableSlots.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace math {

namespace {

MathPackedNumber pack(int exponent, std::int32_t mantissa)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(mantissa)) << 32) |
           static_cast<std::uint16_t>(static_cast<std::int16_t>(exponent));
}

float expMantToFloat(std::int16_t exponent, std::int32_t mantissa)
{
    if (mantissa == 0)
        return 0.0f;
    int e = exponent;
    if (mantissa == std::numeric_limits<std::int32_t>::min()) {
        // Its magnitude does not fit the signed mantissa: the same value, one exponent up.
        mantissa = -(1 << 30);
        ++e;
    }
    std::uint32_t magnitude =
        mantissa < 0 ? 0u - static_cast<std::uint32_t>(mantissa) : static_cast<std::uint32_t>(mantissa);
    // A float holds 24 significant bits; the rest are cut off (toward zero), not rounded.
    int bits = 32 - std::countl_zero(magnitude);
    if (bits > 24)
        magnitude &= ~((1u << (bits - 24)) - 1u);
    float value = std::ldexp(static_cast<float>(magnitude), e - 31);
    return mantissa < 0 ? -value : value;
}

double expMantToDouble(std::int16_t exponent, std::int32_t mantissa)
{
    if (mantissa == 0)
        return 0.0;
    // 32 mantissa bits fit a double exactly; ldexp only moves the exponent.
    return std::ldexp(static_cast<double>(mantissa), static_cast<int>(exponent) - 31);
}

MathPackedNumber floatToExpMant(float x)
{
    const auto bits = std::bit_cast<std::uint32_t>(x);
    const int field = static_cast<int>((bits >> 23) & 0xffu);
    const std::uint32_t fraction = bits & 0x7fffffu;
    if (field == 0)
        return fraction == 0 ? pack(0, 0) : pack(-126, 0);
    if (field == 255)
        return pack(0, 0);
    auto magnitude = static_cast<std::int32_t>((1u << 30) + (fraction << 7));
    return pack(field - 126, (bits >> 31) ? -magnitude : magnitude);
}

MathPackedNumber doubleToExpMant(double x)
{
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int field = static_cast<int>((bits >> 52) & 0x7ffu);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1u);
    if (field == 0)
        return fraction == 0 ? pack(0, 0) : pack(-126, 0);
    if (field == 2047)
        return pack(0, 0);
    // The top 30 of the 52 fraction bits; the lower 22 are dropped.
    auto magnitude = static_cast<std::int32_t>((1u << 30) + static_cast<std::uint32_t>(fraction >> 22));
    return pack(field - 1022, (bits >> 63) ? -magnitude : magnitude);
}

} // namespace

void FillPackedNumberSlots(MathFunctionTable& table)
{
    table.ExpMantToFloat = expMantToFloat;
    table.ExpMantToDouble = expMantToDouble;
    table.FloatToExpMant = floatToExpMant;
    table.DoubleToExpMant = doubleToExpMant;
}

} // namespace math

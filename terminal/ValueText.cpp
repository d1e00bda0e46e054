/*
 * Turns a double into display text in two steps: Scale moves the value into a printable magnitude
 * and picks the prefix, then Print writes it in fixed or scientific form. Both public formatters
 * use these steps and differ in their special cases and limits. No state is kept between calls.
 */
#include "terminal/ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace terminal {
namespace {

constexpr double kNoPrefixLimit = 9.999e12;
constexpr const char* kPrefixes[] = {"m", "", "K", "M"};

// value x 1000, then divided by 1000 while it has four integer digits, at most three times.
const char* Scale(double& value)
{
    // 0.5 stays at 500 with step 0 and "m"; 230500 takes two divisions to reach 230.5 and "K".
    // Stopping at step 3 keeps the index inside kPrefixes.
    value *= 1000.0;
    int step = 0;
    while (step < 3 && (value >= 1000.0 || value <= -1000.0)) {
        value /= 1000.0;
        ++step;
    }
    return kPrefixes[step];
}

std::string Print(bool scientific, double value, const char* prefix)
{
    char text[64];
    std::snprintf(text, sizeof text, scientific ? "%.3e %s" : "%.3f %s", value, prefix);
    return text;
}

} // namespace

bool IsInvalidValue(double value)
{
    return std::isnan(value) || value == static_cast<double>(9.91e37f);
}

std::string FormatPrefixedValue(double value, bool usePrefix, ValueStyle style)
{
    if (IsInvalidValue(value) || std::isinf(value))
        return "------";
    if (value == 0.0)
        return "0.0";
    const bool large = value > kNoPrefixLimit || value < -kNoPrefixLimit;
    double y = value;
    const char* prefix = "";
    if (usePrefix && !large)
        prefix = Scale(y);
    const double magnitude = std::fabs(y);
    // 5e12 with a prefix becomes 5e6 and "M": ReadOut prints "5.000e+06 M", Legend "5000000.000
    // M".
    const bool scientific = style == ValueStyle::ReadOut ? (magnitude >= 1000.0 || magnitude <= 0.001)
                                                         : (large || magnitude <= 0.001);
    return Print(scientific, y, prefix);
}

std::string FormatSIValue(double value)
{
    if (std::fabs(value) < 1e-6)
        return "0.000";
    double y = std::clamp(value, -kNoPrefixLimit, kNoPrefixLimit);
    const char* prefix = Scale(y);
    const double magnitude = std::fabs(y);
    return Print(magnitude >= 1000.0 || magnitude <= 0.001, y, prefix);
}

} // namespace terminal

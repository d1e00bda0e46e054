#pragma once

// Value texts of the terminal displays: the read-out and legend formatter with decimal prefixes, and the
// graph-label formatter. Every text is a number with three decimals, a blank and the prefix, so that the
// caller appends the unit directly: 230.5 V reads "230.500 V", 0.5 A with a prefix "500.000 mA".

#include <string>

namespace terminal {

// The instruments' invalid marker is the single-precision 9.91e37 widened to double (9.909999530030929e37);
// a double holding exactly 9.91e37 is an ordinary number. NaN is invalid as well.
bool IsInvalidValue(double value);

enum class ValueStyle {
    ReadOut, // scientific form when the printed magnitude is at least 1000 or at most 0.001
    Legend,  // scientific form when the value is beyond 9999 x 10^9 or the printed magnitude at most 0.001
};

// "------" for an invalid value or an infinity, "0.0" for 0; otherwise, with usePrefix and a magnitude up
// to 9999 x 10^9, the value in milli units divided by 1000 at most three times while it has four integer
// digits, with the prefix "m", "", "K" or "M"; without usePrefix (or beyond that magnitude) the plain value
// and an empty prefix. "%.3f %s", or "%.3e %s" as the style says.
std::string FormatPrefixedValue(double value, bool usePrefix, ValueStyle style);

// The read-out formatter of the modules' value texts: FormatPrefixedValue in the read-out style.
inline std::string FormatValue(bool usePrefix, double value)
{
    return FormatPrefixedValue(value, usePrefix, ValueStyle::ReadOut);
}

// Graph labels: "0.000" below 1e-6 in magnitude; otherwise the value clamped to +-9.999e12 and always
// prefixed as above ("1.500 K", "50.000 m", "230.000 "), scientific when the printed magnitude is at least
// 1000 or at most 0.001.
std::string FormatSIValue(double value);

} // namespace terminal

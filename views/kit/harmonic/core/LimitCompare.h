#pragma once

// Whether a measured value lies above a limit, for the verdicts of the harmonic emission tests.
//
// Averages are running sums divided by the frame count, and limits come out of products, quotients and the
// limit lines' round trip (the Rsce a value needs, then the line's value at that Rsce): each rounds in its
// last bits. A steady current exactly at its limit then averages a hair above it (80 frames of 1.14 A sum
// to 91.20000000000003, a mean of 1.1400000000000003), and a THD that chooses the Rsce meets its own line
// a hair below or above itself. A value is above its limit only when it is above by more than that
// rounding: a billionth of the limit, far below the resolution of any reading, so that equal values never
// fail against each other.

#include <cmath>

namespace overtonia {

inline constexpr double kLimitRounding = 1e-9;

inline bool AboveLimit(double value, double limit)
{
    return value > limit + kLimitRounding * std::fabs(limit);
}

inline bool WithinLimit(double value, double limit)
{
    return !AboveLimit(value, limit);
}

} // namespace overtonia

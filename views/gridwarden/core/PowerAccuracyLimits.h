#pragma once

// The set points and the permitted deviation of the active-power accuracy test, from PEmax.

#include <array>
#include <cmath>

namespace gridwarden {

inline constexpr int kAccuracySteps = 10;

// Step k (0..9) holds (10 - k) x 10 % of PEmax: 100 %, 90 %, ... 10 %.
inline std::array<double, kAccuracySteps> AccuracySetPoints(double maxPower)
{
    std::array<double, kAccuracySteps> points{};
    for (int k = 0; k < kAccuracySteps; ++k)
        points[static_cast<size_t>(k)] = (10 - k) * 0.1 * maxPower;
    return points;
}

// 5 % of PEmax.
inline double AccuracyMaxDeviation(double maxPower)
{
    return 0.05 * maxPower;
}

// A deviation equal to the permitted one still passes. The set point, the deviation and the limit are each
// rounded in binary, which leaves a reading exactly 5 % off a few units of the last place on either side of
// the limit (1000 W at the 60 % step, most steps of 3.5 W); the margin of a billionth of the limit, far below
// any reading's resolution, keeps such a reading in.
inline bool AccuracyDeviationPasses(double deviation, double permitted)
{
    return deviation <= permitted + std::fabs(permitted) * 1e-9;
}

} // namespace gridwarden

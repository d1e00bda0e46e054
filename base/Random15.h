#pragma once

namespace Utility {

// The run-time library's rand() that results of the suite were computed with: a linear congruential
// generator per thread (x = x * 214013 + 2531011, result bits 16..30), values 0 to 32767, seed 1 on a new
// thread unless seeded.
constexpr int kRand15Max = 32767;
ORVIX_EXPORT void SeedRand15(unsigned seed);
ORVIX_EXPORT int Rand15();

} // namespace Utility

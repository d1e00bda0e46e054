#pragma once

#include <cstdint>

namespace support {

// Sizes of the extended measured-data block (QW_DATA_EX) as the analysers' block table states them, with
// the capacities the suite's devices set: written out here apart from every layout code, so that the
// simulator's encoder and the suite's records are both checked against the same independent oracle.
// 0 for a mode that has no block.
inline uint64_t DocumentedExSize(uint32_t mode, uint64_t c, uint64_t g)
{
    const uint64_t O = 129, K = 260, F = 100001, Y = 4000, A = 257, B = 1025;
    if (mode <= 11)
        return 472 + 176 * c + 32 * c + (16 * K + 76 * O + 256) * c + 416 * g + (112 * c + 88 * g);
    if (mode == 128 || mode == 129)
        return 472 + 176 * c + 32 * c + (12 * g + 8 * F * (g + 2 * c + 1) + 20 * c + 12) + 416 * g +
               (112 * c + 88 * g);
    if (mode == 130)
        return 472 + 176 * c + 32 * c + (16 * K + 76 * O + 256) * c + 416 * g;
    if (mode == 131)
        return 472 + ((B + 2 * A) * 32 + 200) * c;
    if (mode == 133)
        return 472 + 27480 * c;
    if (mode == 134)
        return 472 + ((g + 2 * c) * 48 + 56) * Y + 8 * g + 12 * c;
    return 0;
}

} // namespace support

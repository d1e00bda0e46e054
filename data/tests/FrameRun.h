#pragma once

// A run of frames as a live instrument sends them, made from the "normal" and "harmonic" fixtures by
// patching their bytes at places found by a walk of the frame kept here, apart from the parser.

#include "FrameFixture.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace data::test {

using Frame = std::vector<uint8_t>;

inline uint32_t WordAt(const Frame& f, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, f.data() + at, 4);
    return v;
}

// The frame's blocks, walked here apart from the parser: where block `id` under section (index, kind)
// starts.
inline size_t BlockAt(const Frame& f, uint32_t kind, uint32_t index, uint32_t id)
{
    size_t at = 4;
    uint32_t sectionKind = 0, sectionIndex = 0;
    while (at + 8 <= f.size()) {
        const uint32_t word = WordAt(f, at);
        if (word == 0xABCDABCD) {
            sectionIndex = WordAt(f, at + 4);
            sectionKind = WordAt(f, at + 8);
            at += 12;
            continue;
        }
        if (word == id && sectionKind == kind && sectionIndex == index)
            return at;
        at = WordAt(f, at + 4);
    }
    ADD_FAILURE() << "no block " << id << " under section " << index << " of kind " << kind;
    return 0;
}

// The record a record block points at (its payload word 2).
inline size_t RecordOf(const Frame& f, uint32_t kind, uint32_t index, uint32_t id)
{
    return WordAt(f, BlockAt(f, kind, index, id) + 16);
}

inline void PutDouble(Frame& f, size_t at, double v)
{
    std::memcpy(f.data() + at, &v, 8);
}

inline void PutWord(Frame& f, size_t at, uint32_t v)
{
    std::memcpy(f.data() + at, &v, 4);
}

constexpr uint32_t kElement = 2, kGroup = 3;

// The run of frames. Frame 1 keeps frame 0's layout with other values: element 1's Urms low and its λ
// between 1 and 2, its voltage over range (element 2's cleared), its integration no longer valid, group
// A's λ above 2. Frame 2 has frame 1's size but element 2's values record points at element 1's.
inline std::vector<Frame> FrameRun()
{
    const Frame normal = LoadFrame("normal");
    Frame changed = normal;
    const size_t e0 = RecordOf(changed, kElement, 0, 3);
    PutDouble(changed, e0 + 16, 0.5);    // Urms1: low on 600 V
    PutDouble(changed, e0 + 24, 0.0001); // Irms1: low on 0.05 A
    PutDouble(changed, e0 + 152, 7.25);  // P1
    PutDouble(changed, e0 + 192, 1.5);   // λ1
    PutWord(changed, e0 + 208, 0);       // integration not valid
    changed[BlockAt(changed, kElement, 0, 1) + 8 + 12] = 1;
    changed[BlockAt(changed, kElement, 1, 1) + 8 + 12] = 0;
    changed[BlockAt(changed, kElement, 2, 1) + 8 + 13] = 1; // element 3's current over range
    const size_t g0 = RecordOf(changed, kGroup, 0, 23);
    PutDouble(changed, g0 + 96, 2.5); // λΣA
    PutDouble(changed, g0 + 0, 0.25); // UrmsΣA
    Frame moved = changed;
    PutWord(moved, BlockAt(moved, kElement, 1, 3) + 16, static_cast<uint32_t>(e0));
    return {normal, changed, moved, LoadFrame("harmonic"), normal, changed};
}

} // namespace data::test

#pragma once

// The cycle buffers of the cycle display and the copy of one cycle-by-cycle update they are filled from.
// The copy is made on the device's acquisition thread (CopyCycleUpdate, bounded by the display's own
// element and group counts and by what the update's records hold); the buffers are filled from it on the
// window's thread.

#include "base/records/QwDataEx.h"

#include <cstdint>
#include <vector>

class QW_DATA_HDR;
class QW_DATA_EX;

// Over-range flags: bit 0 the positive peak exceeded 1.4 times the range, bit 1 the negative one.
struct CycElementSample {
    double u = 0, i = 0, p = 0, s = 0, q = 0, lambda = 0, freqU = 0, freqI = 0;
    std::int32_t uOver = 0;
    std::int32_t iOver = 0;
};
struct CycElementBuffer {
    std::vector<CycElementSample> samples;
    std::int32_t status = 0;
    std::int32_t count = 0;
    std::int32_t valid = 0;
    std::int32_t present = 0;
};
struct CycGroupSample {
    double u = 0, i = 0, p = 0, s = 0, q = 0, lambda = 0;
};
struct CycGroupBuffer {
    std::vector<CycGroupSample> samples;
    std::int32_t count = 0;
    std::int32_t valid = 0;
};
struct CycMotorSample {
    double reserved = 0, speed = 0, torque = 0, pm = 0;
};
struct CycMotorBuffer {
    std::vector<CycMotorSample> samples;
    std::int32_t count = 0;
    std::int32_t status = 0;
    std::int32_t present = 0;
};

// What the display takes of one update of mode 134.
struct CycUpdate {
    struct Element {
        std::int32_t valid = 0;
        double uRange = 0;
        double iRange = 0;
        std::uint32_t status = 0;
        std::uint32_t count = 0; // as received
        std::vector<QwCycleElementResult> results;
    };
    struct Group {
        std::uint32_t count = 0;
        std::vector<QwCycleGroupResult> results;
    };
    std::vector<Element> elements;
    std::uint32_t groupRecords = 0; // the group count the update gives
    std::vector<Group> groups;
    std::uint32_t motorCount = 0;
    std::uint32_t motorStatus = 0;
    std::uint32_t motorPresent = 0;
    std::vector<QwCycleMotorResult> motor;
};

// The copy of an update for a display of `elements` elements and `groups` wiring groups: elements beyond
// the header's are not valid, groups beyond the extended record's are not taken, and every result array is
// only as long as the record really holds (a count may say more). Acquisition thread; no lock.
CycUpdate CopyCycleUpdate(const QW_DATA_HDR& header, const QW_DATA_EX& extended, int elements, int groups);

// The display state of an instrument status word: bit 0 timed out (8); then bit 1 frequency low (0x10)
// or else bit 2 high (0x20); a status with none of these gives 0.
std::int32_t MapCycleStatus(std::uint32_t status);

#pragma once

// The number of one measurement item in one parsed frame, with its status: which record of the frame holds
// the value of each function, for an element, a wiring group, a phase entry or a motor channel; whether the
// instrument flagged an over-range; whether the value counts as a low signal; or that there is no value.
// Reads only: the frame, the device information and the update record are not changed.

#include "data/CQwDataContainer.h"
#include "data/Qw75Catalogue.h"
#include "data/Qw75UpdateData.h"

#include <array>
#include <cstdint>
#include <span>

class IQwInfo;

namespace data {

enum Qw75ValueStatus : int {
    kQw75Value = 0,
    kQw75NoKind = 1,    // the item has no value of this kind (wrong index kind or order)
    kQw75NoData = 2,    // no data in this frame
    kQw75OverRange = 3, // a value, with the instrument's over-range flag set
    kQw75TooLarge = 4,  // too large to show
    kQw75Error = 5,     // for example a power factor above 2, or a low-signal phase angle
    kQw75LowSignal = 6, // shown as a zero
};

struct Qw75ItemValue {
    Qw75ValueStatus status = kQw75NoData;
    double value = 0; // meaningful for statuses 0, 3 and 6
};

Qw75ItemValue GetQw75ItemValue(const Qw75ItemRecord& item, const CQwDataContainer& container,
                               const IQwInfo* info, const Qw75UpdateData& update);

// What every item of one frame reads alike (the device information's fixed blocks and settings, the
// frame's data blocks by class), gathered once: a report or trend asks tens of items of each frame. Valid
// while the container keeps its parse and the device information stays as it was; rebuild it after either.
struct Qw75FrameContext {
    using Bytes = std::span<const std::uint8_t>;
    const CQwDataContainer* container = nullptr;
    const IQwInfo* info = nullptr;
    Bytes general, measure, config;
    uint32_t elementCount = 0;
    uint32_t motorCount = 0;
    uint8_t harmonicMode = 0;
    uint32_t updatePeriod = 0;
    int32_t commonLowest = 0;
    int32_t commonHighest = 0;
    int digitMode = 0;
    const CQwDataStatus* status = nullptr;
    const CQwNormalData* normal = nullptr;
    const CQwHarmonicData* harmonic = nullptr;
    bytes::Bytes userValues, userFunctions;
    // The records of the first elements, asked for once: every item of an element reads its record
    // several times.
    static constexpr int32_t kCachedElements = 8;
    std::array<Bytes, kCachedElements> elements{};
    int32_t cachedElements = 0;

    // The device information's record of an element index (empty for none), as info->GetElementInfo.
    Bytes ElementInfo(int32_t index) const
    {
        return index >= 0 && index < cachedElements ? elements[static_cast<size_t>(index)]
                                                    : UncachedElementInfo(index);
    }

private:
    Bytes UncachedElementInfo(int32_t index) const;
};

Qw75FrameContext MakeQw75FrameContext(const CQwDataContainer& container, const IQwInfo* info);

// GetQw75ItemValue on a frame's context: the same value, without asking the frame-wide blocks again.
Qw75ItemValue GetQw75ItemValue(const Qw75ItemRecord& item, const Qw75FrameContext& frame,
                               const Qw75UpdateData& update);

} // namespace data

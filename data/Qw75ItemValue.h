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

// UpdateLowSignalMasks on a frame's context (made before the flags are refreshed: it holds none of them),
// for the elements whose bit is set in elements (from element 64 on, for all): the flags of the others
// stay as they were, so a caller asks for every element whose flags any of its items reads (an element
// item reads its element's, a wiring-group item those of the group's elements).
void UpdateLowSignalMasks(const Qw75FrameContext& frame, const Qw75ItemRecord& item, Qw75UpdateData* record,
                          uint64_t elements = ~uint64_t{0});

// GetQw75ItemValue on a frame's context: the same value, without asking the frame-wide blocks again.
Qw75ItemValue GetQw75ItemValue(const Qw75ItemRecord& item, const Qw75FrameContext& frame,
                               const Qw75UpdateData& update);

// One item resolved against the layout of the frame its container holds: where the item's number and its
// over-range and low-signal inputs lie, found once. On that frame, and on every later frame of the same
// layout that the container keeps (Qw75FrameLayout), ReadQw75Item gives exactly what GetQw75ItemValue
// gives; the device information and the low-signal flags are read anew each time, as they may change
// between frames. Resolve again after the container parses a frame of another layout, after the wiring
// groups are rebuilt, or for another item (its element count included). Items that are not plain element
// or wiring-group values (harmonic orders of a frame with harmonic data, motor, delta, user and other
// values) are read through GetQw75ItemValue itself.
struct Qw75ItemPlan {
    enum class Kind : uint8_t { Reference, Simple, Power, LambdaOrPhi };
    Qw75ItemRecord item;
    Kind kind = Kind::Reference;
    // A status the rule gives whatever the frame's values (after the device information's checks), or
    // kQw75Value.
    Qw75ValueStatus fixed = kQw75Value;
    int32_t functionGroup = 0;
    bool isElement = false;
    bool isGroup = false;
    bool hasGroup = false;
    Qw75Group group;
    const uint8_t* value = nullptr;       // the double
    const uint8_t* lambda = nullptr;      // the double λ is checked against (λ and φ); null reads 0
    const uint8_t* integration = nullptr; // the integration-valid word (integrated values); null reads 0
    bool needsIntegration = false;
    const uint8_t* voltageOver = nullptr; // the element's over-range bytes; null reads 0
    const uint8_t* currentOver = nullptr;
    int lowRow = -1;         // the low-signal row of a plain value; -1 none
    bool lowVoltage = false; // which table that row is read from
    double limit = 0;        // the value λ between 1 and 2 shows as
};

Qw75ItemPlan ResolveQw75Item(const Qw75ItemRecord& item, const Qw75FrameContext& frame,
                             const Qw75UpdateData& update);
Qw75ItemValue ReadQw75Item(const Qw75ItemPlan& plan, const Qw75FrameContext& frame,
                           const Qw75UpdateData& update);

} // namespace data

#pragma once

// The number of one measurement item in one parsed frame, with its status: which record of the frame holds
// the value of each function, for an element, a wiring group, a phase entry or a motor channel; whether the
// instrument flagged an over-range; whether the value counts as a low signal; or that there is no value.
// Reads only: the frame, the device information and the update record are not changed.

#include "data/CQwDataContainer.h"
#include "data/Qw75Catalogue.h"
#include "data/Qw75UpdateData.h"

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

} // namespace data

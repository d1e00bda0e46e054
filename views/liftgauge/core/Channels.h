#pragma once

// The input settings of the elements as the measurement page edits them: the five current-range lists,
// which list an element uses, each element's defaults, and the four copies of one element's settings to
// the others ("应用到所有通道").

#include "views/liftgauge/core/LiftSettings.h"

#include <functional>
#include <vector>

namespace device {
class IDevController;
}

namespace liftgauge {

// Lists 0 to 3 in amperes, by the element's lowest current range; list 4 in volts, for the external
// current sensor.
inline constexpr int kSensorRangeList = 4;
const std::vector<double>& CurrentRangeList(int list);

inline constexpr double kVoltageRanges[8] = {0.3, 1, 3, 10, 30, 100, 300, 1000};

// The list an element uses: 4 with the sensor on; else the list whose first entry is the element's lowest
// current range as the controller keeps it; -1 without a controller, when the controller does not answer,
// or when no list starts at that range.
int GetRangeList(int sensorOn, device::IDevController* controller, int element);

// The element's defaults: 300 V, sensor off, range entry 5 of its list (the record's range stays when
// it has no list), ratios and factors 1, filters and scaling off.
void SetChannelDefaults(CHANNEL_SETTINGS& record, int list);

// The entry of a list, or `fallback` for an index outside it or no list.
double RangeEntry(int list, int index, double fallback);

// The four copies from element a's record to another element's b. `listOf` gives the list an element
// would use with a record's sensor switch (GetRangeList of that element); the copy of the ranges returns
// b's list after the copy (the page refills b's range box from it).
void CopyFrequencyFilters(const CHANNEL_SETTINGS& a, CHANNEL_SETTINGS& b);
void CopyLineFilters(const CHANNEL_SETTINGS& a, CHANNEL_SETTINGS& b);
void CopyScaling(const CHANNEL_SETTINGS& a, CHANNEL_SETTINGS& b);
// Nothing when a has no list (-1; returns b's list as it was).
int CopyRanges(const CHANNEL_SETTINGS& a, int listA, CHANNEL_SETTINGS& b,
               const std::function<int(const CHANNEL_SETTINGS&)>& listOf);

// The codes the instrument takes for the filter positions: frequency filter off 0, 500 Hz 2; line filter
// off 0, 100 kHz 5, 10 kHz 3, 1 kHz 2.
int FrequencyFilterCode(int position);
int LineFilterCode(int position);

} // namespace liftgauge

/*
 * Holds the rules by which the elements' input settings stay consistent when they are defaulted or
 * copied. A current range is stored as an index and a value, and the index has meaning only within
 * one range list; GetRangeList finds that list, and -1 stands for none. CopyRanges therefore
 * compares the lists of both elements before it carries a range over.
 */
#include "views/liftgauge/core/Channels.h"

#include "app/device/IDevController.h"

#include <cmath>

namespace liftgauge {

const std::vector<double>& CurrentRangeList(int list)
{
    static const std::vector<double> kLists[5] = {
        {0.003, 0.01, 0.1, 0.3, 1, 2}, {0.01, 0.03, 0.1, 0.3, 1, 3, 5}, {0.3, 1, 3, 10, 15, 30},
        {1, 3, 5, 15, 30, 50},         {0.03, 0.1, 0.3, 1, 3, 10},
    };
    static const std::vector<double> kNone;
    // The lists are static, so the returned reference stays valid; an unknown list gives the empty
    // one.
    return list >= 0 && list < 5 ? kLists[list] : kNone;
}

int GetRangeList(int sensorOn, device::IDevController* controller, int element)
{
    if (!controller)
        return -1;
    if (sensorOn)
        return kSensorRangeList;
    float lowest = 0.01f;
    if (controller->GetCachedElementValue2(element, &lowest) != 0)
        return -1;
    // The tolerance is needed because the float 0.01 widens to about 0.0099999998. The sensor list
    // is left out, its entries being volts.
    for (int list = 0; list < kSensorRangeList; ++list)
        if (std::fabs(CurrentRangeList(list).front() - static_cast<double>(lowest)) < 1e-6)
            return list;
    return -1;
}

double RangeEntry(int list, int index, double fallback)
{
    const auto& entries = CurrentRangeList(list);
    return index >= 0 && static_cast<std::size_t>(index) < entries.size()
               ? entries[static_cast<std::size_t>(index)]
               : fallback;
}

void SetChannelDefaults(CHANNEL_SETTINGS& r, int list)
{
    r.voltageRangeIndex = 6;
    r.sensorOn = 0;
    r.currentRangeIndex = 5;
    // Entry 5 depends on the list: 2 A in list 0, 3 A in list 1.
    r.currentRange = RangeEntry(list, 5, r.currentRange);
    r.sensorRatio = 1.0f;
    r.voltageFreqFilter = r.currentFreqFilter = 0;
    r.voltageLineFilter = r.currentLineFilter = 0;
    r.scalingOn = 0;
    r.ptRatio = r.ctRatio = r.scalingFactor = 1.0f;
}

void CopyFrequencyFilters(const CHANNEL_SETTINGS& a, CHANNEL_SETTINGS& b)
{
    b.voltageFreqFilter = a.voltageFreqFilter;
    b.currentFreqFilter = a.currentFreqFilter;
}

void CopyLineFilters(const CHANNEL_SETTINGS& a, CHANNEL_SETTINGS& b)
{
    b.voltageLineFilter = a.voltageLineFilter;
    b.currentLineFilter = a.currentLineFilter;
}

void CopyScaling(const CHANNEL_SETTINGS& a, CHANNEL_SETTINGS& b)
{
    b.scalingOn = a.scalingOn;
    b.ptRatio = a.ptRatio;
    b.ctRatio = a.ctRatio;
    b.scalingFactor = a.scalingFactor;
}

int CopyRanges(const CHANNEL_SETTINGS& a, int listA, CHANNEL_SETTINGS& b,
               const std::function<int(const CHANNEL_SETTINGS&)>& listOf)
{
    // Asked before b's switch changes, so this is the list b has used so far.
    int listB = listOf(b);
    if (listA < 0)
        return listB;
    b.voltageRangeIndex = a.voltageRangeIndex;
    b.sensorRatio = a.sensorRatio;
    const auto takeRange = [&] {
        b.currentRange = a.currentRange;
        b.currentRangeIndex = a.currentRangeIndex;
    };
    if (listA == kSensorRangeList) {
        // b moves to the sensor list with a.
        b.sensorOn = a.sensorOn;
        takeRange();
        return kSensorRangeList;
    }
    if (listB == kSensorRangeList) {
        // Only b is on the sensor list: it takes a's switch and the list that gives.
        b.sensorOn = a.sensorOn;
        // b's switch has just changed, so its list must be asked for again.
        listB = listOf(b);
        if (listB == listA) {
            takeRange();
        } else {
            // a's index would mean another range in this list, so b starts at the lowest entry.
            b.currentRangeIndex = 0;
            b.currentRange = RangeEntry(listB, 0, b.currentRange);
        }
        return listB;
    }
    // With different lists b keeps its own current range; only the voltage range and sensor ratio
    // were copied.
    if (listB == listA)
        takeRange();
    return listB;
}

int FrequencyFilterCode(int position)
{
    return position == 1 ? 2 : 0;
}

int LineFilterCode(int position)
{
    static constexpr int kCodes[4] = {0, 5, 3, 2};
    return position >= 0 && position < 4 ? kCodes[position] : 0;
}

} // namespace liftgauge

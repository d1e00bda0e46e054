#pragma once

// The data recorder's recordings as record sets. A recording is a history folder (its meta-data file is the
// path), read through the history reader; the set cuts it into records of at most 10000 values per
// channel (one value per d samples, d = rate / 100000 and at least 1), pairs the channels into up to six
// elements (a voltage and a current channel each) and hands every record's values to the recorder's
// derived-value calculation, which fills the frame the views read.

#include "app/record/RecordSet.h"

#include <cstdint>
#include <span>

struct QW_FRAME;

namespace record {

// The derived-value calculation a recorder device lends its record sets.
class IMXRCalculation {
public:
    virtual void SetSampleRate(double rate) = 0;
    // One record: per element its voltage and current values (null for an element not used), n values
    // each (an element with fewer is zero-filled up to n). Fills the frame's hdr, data and ex, and ends the
    // integration where the update reaches its end.
    virtual void ComputeRecord(const QwInfo& info, std::span<const double* const> voltage,
                               std::span<const double* const> current, uint32_t n, QW_FRAME& frame) = 0;

protected:
    ~IMXRCalculation() = default;
};

inline constexpr int kMXRElements = 6;
inline constexpr int kMXRChannels = 12;
inline constexpr uint32_t kMXRValuesPerRecord = 10000;
// Opening a history folder that cannot be read.
inline constexpr int kRecordSetNoHistory = 1;

// Samples per value of a recording at that rate: rate / 100000, at least 1.
ORVIX_EXPORT int MXRDecimation(double rate);

// Per element: voltage channel index, current channel index, enabled (0 = not used).
struct MXRElementMap {
    uint8_t entries[kMXRElements][3];
};

// Opens the recording whose meta-data file is path for device with a copy of its information. 0 with the
// set in *out (one reference, given up through IRecordSet::Release); 3 without a device, 8 without device
// information or elements, 1 when the recording cannot be read; *out stays null then.
ORVIX_EXPORT int CreateMXRRecordSet(IDevice* device, IRecordSet** out, IMXRCalculation* calculation,
                                    const wchar_t* path, const QwInfo* info, const MXRElementMap& elements,
                                    AdoptDeviceInfo adopt = {});

} // namespace record

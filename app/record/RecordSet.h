#pragma once

// Record sets: an opened recording (.qwd or instrument CSV) seen as a sequence of frames with a cursor, as
// the analyser devices open them (IDevice::OpenRecordFile). CreateRecordSet picks the loader by the path,
// checks the file against the opening device (mini model or not, channel count), and hands back a set that
// is open, or a result code and no set.

#include "app/sdk/IRecordSet.h"
#include "base/records/QwInfo.h"

#include <cstdint>
#include <functional>

class IAllocator;
class IDevice;

namespace record {

// Results of CreateRecordSet.
enum RecordSetResult : int {
    kRecordSetOpened = 0,
    kRecordSetCannotOpen = 2,      // the loader could not open the file
    kRecordSetNoDevice = 3,        // no device
    kRecordSetTooManyChannels = 5, // the file has more channels than the device information
    kRecordSetNotMiniDevice = 6,   // an indexed (mini) file, but the device is not a mini model
    kRecordSetNotMiniFile = 7,     // a mini device, but the file is not an indexed file
    kRecordSetNoDeviceInfo = 8,    // the device information is missing or has no elements
};

// How the set lets the opening device adopt the file's device information (IRecordSet::ReadHeader); its
// result is ReadHeader's. Without one, ReadHeader reports 0 after reading the information.
using AdoptDeviceInfo = std::function<int(const QwInfo* info)>;

// Opens path (UTF-32 wide text) for device with a copy of its information. 0 with the set in *out (one
// reference, given up through IRecordSet::Release); any other result leaves *out null. allocator: where
// the set's memory record takes its pool's buffer (kept by the caller for the set's life); null: a buffer
// of the set's own.
ORVIX_EXPORT int CreateRecordSet(IDevice* device, IRecordSet** out, const wchar_t* path, const QwInfo* info,
                                 AdoptDeviceInfo adopt = {}, IAllocator* allocator = nullptr);

} // namespace record

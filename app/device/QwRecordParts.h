#pragma once

// What the devices that keep a QwInfo record (the QW760 family and the recorder) do alike with it: hand
// out its parts through GetInfoData, adopt a record file's information, and attach a display to it.

#include "app/device/DisplayList.h"
#include "app/sdk/IBase.h"
#include "app/sdk/IDisplay.h"
#include "base/MemBuffer.h"
#include "base/bytes/Codec.h"
#include "base/records/QwInfo.h"

#include <cstdint>
#include <vector>

namespace device {

// Copies part `type` of the record into buffer: 0 the element count, 1 the group count, 2 to 6 the
// setting blocks (device, math, motor, network, hardware). 0, or 1 when the part lies outside the record
// or the copy fails. The caller has checked type (0 to 6).
//
// The record's pointer slots hold offsets into the device's own block, which a caller never sees: so the
// per-element arrays a part's slots name are copied behind the part, and each slot of the copy holds its
// array's offset from the start of the copy (0 = absent). A reader then needs nothing but the copy and the
// element count (part 0) to read the per-element settings.
inline int CopyInfoPart(const QwInfo& record, int type, Utility::MemBuffer& buffer)
{
    struct Part {
        uint32_t offset, size;
    };
    static constexpr Part kParts[] = {{20, 4},
                                      {24, 4},
                                      {qwinfo::kDeviceInfoOffset, qwinfo::kDeviceInfoSize},
                                      {qwinfo::kMathParamOffset, qwinfo::kMathParamSize},
                                      {qwinfo::kMotorConfigOffset, qwinfo::kMotorConfigSize},
                                      {qwinfo::kNetworkConfigOffset, qwinfo::kNetworkConfigSize},
                                      {qwinfo::kHardwareInfoOffset, qwinfo::kHardwareInfoSize}};
    const Part part = kParts[type];
    const auto bytes = record.bytes();
    if (part.offset + part.size > bytes.size())
        return 1;
    std::vector<uint8_t> copy(bytes.begin() + part.offset, bytes.begin() + part.offset + part.size);
    const uint64_t elements = record.channel();
    for (const auto& array : qwinfo::kPackedArrays) {
        if (array.offset < part.offset || array.offset + 4 > part.offset + part.size)
            continue;
        uint8_t* slot = copy.data() + (array.offset - part.offset);
        const uint32_t at = bytes::Codec<uint32_t>::read(bytes.data() + array.offset);
        const uint64_t length = elements * array.element_size;
        if (at == 0 || elements == 0 || at + length > bytes.size() || copy.size() + length > UINT32_MAX) {
            bytes::Codec<uint32_t>::write(slot, 0u);
            continue;
        }
        bytes::Codec<uint32_t>::write(slot, static_cast<uint32_t>(copy.size()));
        copy.insert(copy.end(), bytes.begin() + at, bytes.begin() + at + length);
    }
    return buffer.CopyData(copy.data(), static_cast<uint32_t>(copy.size())) ? 0 : 1;
}

// Adopts a record file's device information into record when it has the record's channel count: the
// settings are copied, the channel and group counts stay. False when not adopted.
inline bool AdoptRecordInfo(QwInfo& record, const QwInfo* info)
{
    if (!info || info->channel() != record.channel())
        return false;
    const uint32_t channels = record.channel();
    const uint32_t groups = record.max_element_group();
    if (CopyQwInfo(&record, info) == 0)
        return false;
    record.set(qwinfo::channel, channels);
    record.set(qwinfo::max_element_group, groups);
    return true;
}

// Attaches the view's IQwDisplay (when it has one and takes the record and the host table) and shows it
// the record.
inline void AddRecordDisplay(DisplayList<IQwDisplay>& displays, IBase* view, QwInfo* record,
                             const void* hostTable = nullptr)
{
    displays.Add(sdk::QueryAs<IQwDisplay>(view, IID_DISPLAY), [record, hostTable](IQwDisplay* display) {
        if (!display->Attach(hostTable, record))
            return false;
        display->Show(record);
        return true;
    });
}

} // namespace device

// Feeds arbitrary bytes to the decoders of record-file messages: as a frame payload (against a device
// and a file header made from the first bytes), as a file header's device information, and as a mini
// model's header.
#include "app/record/DataDeserialization.h"
#include "app/record/QwInfoSerialize.h"

#include "app/schema/Schema.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    QwDataSerialize::QwInfoSerialize device;
    device.set_channel(data[0] % 8);
    device.set_max_element_group(data[1] % 4);
    device.mutable_math_param()->set_hrm_max_order(data[2] % 64);
    QwdFile::FileHeader header;
    header.set_version(60000);
    header.set_sample_count(data[3] * 16u);
    header.set_channel_selected(0xFF);
    *header.mutable_device_info() = device;

    const uint8_t* payload = data + 4;
    const auto length = static_cast<uint32_t>(size - 4);
    qwdata::qwdata_frame frame;
    record::DataDeserialization().Deserialize(frame, device, header, payload, length);
    QwFrameTime time;
    record::ParseFrameTime(time, length, payload);

    QwDataSerialize::QwInfoSerialize file;
    if (schema::ParseFromBytes(file, payload, length) || file.channel() < 64) {
        CQwInfoWrapper wrapper;
        record::QwInfoDeserialization::FillQwInfoFromFileHeader(wrapper, device, file);
    }
    pb::PBQwInfo mini;
    schema::ParseFromBytes(mini, payload, length);
    if (mini.channel() <= 64)
        record::FillQwInfoFromMiniInfo(mini);
    return 0;
}

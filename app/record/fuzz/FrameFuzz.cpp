// Feeds arbitrary bytes to the decoders of record-file messages: as a frame payload (against a device
// and a file header made from the first bytes) into a heap frame and into a frame over a pool whose size
// the fifth byte picks (so that sections fail to fit), as a file header's device information, and as a
// mini model's header and record. The frame payload is also read both ways apart, from the wire and
// through the message library, on the heap and over two equal pools: where the library accepts the
// bytes the wire reading must accept them and give the same frame, where it refuses them so must the
// wire reading.
#include "app/record/fuzz/FrameDifference.h"
#include "app/record/fuzz/MallocAllocator.h"
#include "app/record/DataDeserialization.h"
#include "app/record/MemPool.h"
#include "app/record/QwInfoSerialize.h"

#include "app/schema/Schema.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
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

    const uint8_t* payload = data + 5;
    const auto length = static_cast<uint32_t>(size - 5);
    {
        qwdata::qwdata_frame frame;
        record::DataDeserialization().Deserialize(frame, device, header, payload, length);
    }
    fuzzsupport::MallocAllocator allocator;
    record::mempool_lite pool(&allocator, 64u + 512u * data[4]);
    const uint64_t whole = pool.freeBytes();
    {
        qwdata::qwdata_frame frame(&pool);
        record::DataDeserialization().Deserialize(frame, device, header, payload, length);
    }
    if (pool.freeBytes() != whole || pool.freeList().size() > 1)
        std::abort(); // a frame's blocks did not all come back
    QwFrameTime time;
    record::ParseFrameTime(time, length, payload);

    record::DataDeserialization reader;
    auto same = [&](qwdata::qwdata_frame& wire, qwdata::qwdata_frame& parsed) {
        const bool fromWire = reader.DecodeWire(wire, device, header, payload, length);
        const bool fromMessage = reader.ParseAndConvert(parsed, device, header, payload, length);
        if (fromWire != fromMessage)
            std::abort(); // the two readings disagree on whether the record is well-formed
        if (fromWire && !fuzzsupport::FrameDifference(wire, parsed).empty())
            std::abort(); // or on what it holds
    };
    {
        qwdata::qwdata_frame wire, parsed;
        same(wire, parsed);
    }
    {
        record::mempool_lite forWire(&allocator, 64u + 512u * data[4]),
            forMessage(&allocator, 64u + 512u * data[4]);
        qwdata::qwdata_frame wire(&forWire), parsed(&forMessage);
        same(wire, parsed);
    }

    QwDataSerialize::QwInfoSerialize file;
    if (schema::ParseFromBytes(file, payload, length) || file.channel() < 64) {
        CQwInfoWrapper wrapper;
        record::QwInfoDeserialization::FillQwInfoFromFileHeader(wrapper, device, file);
    }
    pb::PBQwInfo mini;
    schema::ParseFromBytes(mini, payload, length);
    if (mini.channel() <= 64)
        record::FillQwInfoFromMiniInfo(mini);
    pb::PBQwData miniData;
    if (schema::ParseFromBytes(miniData, payload, length)) {
        qwdata::qwdata_frame frame(&pool);
        record::FillFrameFromMiniData(frame, miniData, data[0] % 8, data[1] % 4);
    }
    return 0;
}

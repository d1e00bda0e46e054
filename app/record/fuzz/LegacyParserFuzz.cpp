// A legacy file header and one data record through the legacy record parser. The input's first word says
// how many of the following bytes are the header; the rest is the record.

#include "app/record/fuzz/MallocAllocator.h"
#include "app/record/Frame.h"
#include "app/record/MemPool.h"
#include "app/record/RecordParser.h"
#include "base/records/QwInfoWrapper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CQwInfoWrapper device = [] {
        CQwInfoWrapper w;
        w.Create(4, 2);
        return w;
    }();
    if (size < 4)
        return 0;
    uint32_t split = 0;
    std::memcpy(&split, data, 4);
    data += 4;
    size -= 4;
    split = static_cast<uint32_t>(split % (size + 1));
    const bytes::Bytes header(data, split), record(data + split, size - split);
    auto parser = record::CreateRecordInfoParser(0, &device);
    parser->GetHeaderSectionSize(record);
    parser->GetSampleSectionSize(header);
    parser->GetProcessedSectionSize(header, record);
    parser->FillInfo(header);
    {
        qwdata::qwdata_frame frame;
        parser->FillFrame(header, record, frame);
    }
    // The same record over a pool, small or large as the input says: every block comes back.
    fuzzsupport::MallocAllocator allocator;
    record::mempool_lite pool(&allocator, 64u + 4096u * (size % 256));
    const uint64_t whole = pool.freeBytes();
    {
        qwdata::qwdata_frame frame(&pool);
        parser->FillFrame(header, record, frame);
    }
    if (pool.freeBytes() != whole || pool.freeList().size() > 1)
        std::abort();
    return 0;
}

// Instrument CSV text through the scanner and the parser, once as a header (against a device of four
// elements) and once as a record (against the information the header built, or the device's). Each record
// is read twice, by the record reader where it takes the text and by the grammar alone, and both must give
// the same status, error and frame; the input is also read behind a record's first lines, so that the
// fuzzer's texts reach the record sections.

#include "app/record/fuzz/MallocAllocator.h"
#include "app/record/Frame.h"
#include "app/record/MemPool.h"
#include "app/record/csv/CsvParser.h"
#include "base/records/QwInfoWrapper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct Result {
    int status = 0;
    std::string error;
    std::string frame; // time and the bytes of the three records
};

void Append(std::string& out, bytes::Bytes b)
{
    out += std::to_string(b.size()) + ":";
    out.append(reinterpret_cast<const char*>(b.data()), b.size());
}

// The record through a parser into a frame over pool; every block of the frame must come back to it.
Result ReadRecord(const std::string& text, const QwInfo* source, record::mempool_lite& pool, bool grammarOnly)
{
    const uint64_t whole = pool.freeBytes();
    Result r;
    {
        csv_parser_util::csv_scanner scanner(text);
        qwdata::qwdata_frame holder(&pool);
        std::optional<QwInfo> scratch;
        csv_parser_util::csv_parser parser(scanner, source, r.error, holder, scratch);
        parser.setGrammarOnly(grammarOnly);
        r.status = parser.parse();
        const QW_FRAME& f = *holder.frame();
        r.frame.append(reinterpret_cast<const char*>(&f.frame_time), sizeof f.frame_time);
        if (f.hdr)
            Append(r.frame, f.hdr->bytes());
        if (f.data)
            Append(r.frame, f.data->bytes());
        if (f.ex)
            Append(r.frame, f.ex->bytes());
    }
    if (pool.freeBytes() != whole || pool.freeList().size() > 1)
        std::abort();
    return r;
}

void CompareWays(const std::string& text, const QwInfo* source, uint32_t poolSize)
{
    fuzzsupport::MallocAllocator allocator;
    record::mempool_lite pool(&allocator, poolSize);
    const Result automatic = ReadRecord(text, source, pool, false);
    const Result grammar = ReadRecord(text, source, pool, true);
    if (automatic.status != grammar.status || automatic.error != grammar.error ||
        automatic.frame != grammar.frame)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CQwInfoWrapper device = [] {
        CQwInfoWrapper w;
        w.Create(4, 2);
        return w;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<QwInfo> built;
    {
        csv_parser_util::csv_scanner scanner(text);
        qwdata::qwdata_frame holder;
        std::string error;
        csv_parser_util::csv_parser parser(scanner, device.record(), error, holder, built);
        parser.parse();
    }
    // The record over a pool, too small or large enough as the input's length says.
    const QwInfo* source = built ? &*built : device.record();
    const uint32_t poolSize = size % 2 ? 4096u : 8u << 20;
    CompareWays(std::string(text), source, poolSize);
    CompareWays("***************\r\nStore No.,1,Date,2024/01/02,Time,10:00:05,250ms,End,00:00:00\r\n" +
                    std::string(text),
                source, poolSize);
    return 0;
}

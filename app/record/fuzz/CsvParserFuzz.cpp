// Instrument CSV text through the scanner and the parser, once as a header (against a device of four
// elements) and once as a record (against the information the header built, or the device's).

#include "app/record/fuzz/MallocAllocator.h"
#include "app/record/Frame.h"
#include "app/record/MemPool.h"
#include "app/record/csv/CsvParser.h"
#include "base/records/QwInfoWrapper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
    // The record over a pool, too small or large enough as the input's length says: every block of the
    // frame comes back.
    fuzzsupport::MallocAllocator allocator;
    record::mempool_lite pool(&allocator, size % 2 ? 4096u : 8u << 20);
    const uint64_t whole = pool.freeBytes();
    {
        csv_parser_util::csv_scanner scanner(text);
        qwdata::qwdata_frame holder(&pool);
        std::string error;
        std::optional<QwInfo> scratch;
        csv_parser_util::csv_parser parser(scanner, built ? &*built : device.record(), error, holder,
                                           scratch);
        parser.parse();
    }
    if (pool.freeBytes() != whole || pool.freeList().size() > 1)
        std::abort();
    return 0;
}

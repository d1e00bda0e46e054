// An analyser update from arbitrary bytes as the vector display takes it: the header and extended blocks
// through the device's decoders, the accepted records copied with a display's own counts (which may be
// smaller, larger or beyond the records' limits) and taken as the device's shared frame (kept only when it
// equals those copies byte for byte), and every value of every item code and element looked up in what
// was taken and read out, entry by entry.
//
// Input: elements (1 + b0 % 8), groups (1 + b1 % 4), mode code b2, the display's channels (b3 % 66) and
// groups (b4 % 66), then the header block (72 + 27 x elements bytes) and the extended block (the rest).
#include "terminal/Arrowfield/ValueLocator.h"

#include "app/scpi/DataBlocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const uint32_t elements = 1 + data[0] % 8;
    const uint32_t groups = 1 + data[1] % 4;
    const uint32_t mode = data[2];
    const FrameCounts counts{data[3] % 66u, data[4] % 66u};
    const bytes::Bytes rest(data + 5, size - 5);

    SCPI_COMM::QwDataHdrBlock header(elements, groups);
    const size_t headerSize = std::min<size_t>(rest.size(), header.GetSize());
    const bool headerAccepted = header.Attach(rest.first(headerSize));
    SCPI_COMM::QwDataExBlock extended({}, elements, groups);
    const bool extendedAccepted = SCPI_COMM::LoadDataExBlock(rest.subspan(headerSize), mode, extended);

    QW_DATA_HDR headerCopy;
    QW_DATA_EX extendedCopy;
    const bool headerCopied = CopyHeaderFrame(&header.record(), &headerCopy, counts);
    const bool extendedCopied = CopyExtFrame(&extended.record(), &extendedCopy, counts);
    // Counts beyond the records' limits are refused, never allocated.
    if (!CountsAcceptable(counts) && (headerCopied || extendedCopied))
        __builtin_trap();
    (void)headerAccepted;
    (void)extendedAccepted;
    TakenFrame taken;
    const bool took = taken.Take(QwLiveFrame::Make(header.record(), QW_DATA(), extended.record()), counts);
    if (took != CountsAcceptable(counts))
        __builtin_trap();
    const auto same = [](bytes::Bytes a, bytes::Bytes b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    };
    if (took && !(same(taken.Header().bytes(), headerCopy.bytes()) &&
                  same(taken.Extended().bytes(), extendedCopy.bytes())))
        __builtin_trap();

    // The element indexes that matter: the channels the copies can hold and one beyond (the display's
    // count may exceed the update's), the same for the sigma groups, and -1 and the first index past the
    // display's counts. Walking every index of a 65-channel display would spend the run on refusals.
    std::vector<int32_t> indexes{-1, static_cast<int32_t>(counts.channels + counts.groups)};
    for (uint32_t c = 0; c < std::min(counts.channels, elements + 1); ++c)
        indexes.push_back(static_cast<int32_t>(c));
    for (uint32_t g = 0; g < std::min(counts.groups, groups + 1); ++g)
        indexes.push_back(static_cast<int32_t>(counts.channels + g));
    // Every code of the item table and the codes between and beyond its rows.
    for (int32_t code = -1; code <= 152; ++code) {
        for (int32_t element : indexes) {
            for (int32_t order : {-1, 0, 1, 50, 128, 129}) {
                const TerminalItem item{code, element, order, nullptr};
                ChannelValue value;
                FindChannelValues(&taken.Header(), item, &taken.Extended(), nullptr, counts, &value);
                // Read every entry, as the display does, so that the sanitizers see each access.
                volatile double sink = 0;
                for (uint32_t i = 0; i < value.count(); ++i)
                    sink = sink + value.at(i);
            }
        }
    }
    FreeExtFrame(&extendedCopy);
    FreeHeaderFrame(&headerCopy);
    return 0;
}

// A cycle-by-cycle update from arbitrary bytes as the cycle display takes it: the header and extended
// blocks through the device's decoders as an update of mode 134, the display's copy of what it reads, and
// the manager's take of that copy into its buffers for a cycle count of 10 to 4000, then every cell of
// every function and channel (and one beyond) read back.
//
// Input: elements (1 + b0 % 8), groups (1 + b1 % 4), the arrays' room (1 + b2 % 64 cycles), the cycle
// count (b3 odd: the room when it is at least 10; else 10 + b3 * 15 + b4, at most 4000), the display's
// elements (b5 % 9) and groups (b6 % 5), then the header block and the extended block (the rest).
#include "base/records/QwInfo.h"
#include "terminal/Roundel/CycControl.h"
#include "terminal/Roundel/CycleManager.h"

#include "app/scpi/DataBlocks.h"

#include <QApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "CycleFrameFuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    App();
    const uint32_t elements = 1 + data[0] % 8;
    const uint32_t groups = 1 + data[1] % 4;
    QwDataExCapacities capacities;
    capacities.cycle_points = 1 + data[2] % 64;
    int count = (data[3] & 1) && capacities.cycle_points >= 10 ? static_cast<int>(capacities.cycle_points)
                                                               : 10 + data[3] * 15 + data[4];
    count = std::min(count, 4000);
    const uint32_t displayElements = data[5] % 9, displayGroups = data[6] % 5;
    const bytes::Bytes rest(data + 7, size - 7);

    SCPI_COMM::QwDataHdrBlock header(elements, groups);
    const size_t headerSize = std::min<size_t>(rest.size(), header.GetSize());
    header.Attach(rest.first(headerSize));
    SCPI_COMM::QwDataExBlock extended(capacities, elements, groups);
    SCPI_COMM::LoadDataExBlock(rest.subspan(headerSize), 134, extended);

    QwInfo record = *QwInfo::Create(displayElements, displayGroups);
    for (uint32_t e = 0; e < displayElements; ++e)
        record.set(qwinfo::card_exist, e, int8_t(e % 3 != 2));
    DisplayHostTable host;
    CCycleManager manager(&host, &record);
    CycSettings& s = manager.Control().Settings();
    s.cycleCount = count;
    s.syncSource = data[4] % 20;
    manager.Control().SetState(cycle::kMeasuring);
    const CycUpdate update =
        CopyCycleUpdate(header.record(), extended.record(), static_cast<int>(displayElements),
                        static_cast<int>(displayGroups));
    manager.AnalysisData(update);
    // Buffers hold exactly the count or nothing.
    for (const CycElementBuffer& b : manager.Elements())
        if (!b.samples.empty() && b.samples.size() != static_cast<size_t>(count))
            __builtin_trap();
    for (const CycGroupBuffer& b : manager.Groups())
        if (!b.samples.empty() && b.samples.size() != static_cast<size_t>(count))
            __builtin_trap();
    double sum = 0;
    for (int32_t f = -1; f <= cycle::kFunctionCount; ++f)
        for (int32_t ch = -1; ch <= static_cast<int32_t>(displayElements + displayGroups); ++ch)
            for (int c : {-1, 0, count - 1, count}) {
                double v = 0;
                int over = 0;
                if (manager.CellValue(f, ch, c, v, &over))
                    sum += v + over;
            }
    return sum == 12345.678 ? 1 : 0;
}

// A result file is outside input: any bytes either load as a store within the limits or are refused with
// the store cleared; the header reader, the evaluation over a loaded store and the result-file list's
// refresh (which reads every listed file's header) never read past what they hold.
#include "views/iec61000_3_3/core/DataList.h"
#include "base/bytes/ScratchFolder.h"
#include "views/iec61000_3_3/core/FlickerDataStore.h"
#include "views/iec61000_3_3/core/FlickerEvaluation.h"
#include "views/iec61000_3_3/core/NumberTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace glimmer33;
    static const std::string folder = bytes::MakeScratchFolder("f33fuzz") + "/";
    const std::string path = folder + "t.f33";
    (void)bytes::WriteScratchFile(path, data, size);
    (void)ReadFlickerFileHeader(path);
    // The list over an index naming the folder: one row, its texts from whatever the header holds.
    static DataListStore list = [] {
        const std::string index = folder + "DataList.xml";
        if (FILE* f = std::fopen(index.c_str(), "wb")) {
            const std::string text = "<DataList><Path path=\"" + folder + "\" /></DataList>";
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        DataListStore l;
        l.Attach(index, folder);
        return l;
    }();
    if (!list.Reload() || list.Entries().size() != 1)
        std::abort();
    (void)DataListStore::RowTexts(list.Entries()[0]);
    FlickerDataStore store;
    if (store.LoadFile(path)) {
        const int units = store.UnitCount();
        if (units < 1 || units > kMaxUnits)
            std::abort();
        if (kFileHeaderSize + store.FrameCount() * units * kUnitValuesSize > size)
            std::abort();
        FlickerSettings s = store.Settings();
        if (s.periodCount > 1000)
            s.periodCount = 1000; // the dialog allows 99
        FlickerEvaluation e;
        e.Init(store.Frames(), s);
        (void)DumpFinalTables(e, store.Frames());
        for (int u = -1; u <= kMaxUnits; ++u)
            (void)e.GetVerdict(u);
    } else if (store.FrameCount() != 0) {
        std::abort();
    }
    return 0;
}

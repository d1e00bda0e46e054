// The model's settings file is outside input: any bytes in it load into settings and trigger lists
// within their ranges.
#include "app/device/CIni.h"
#include "views/PMValuelist/StoreSettings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Writes the fuzzer's bytes to a scratch file, parses it once and loads it as models 1 to 3. The
// first value out of range aborts the process, which is how the fuzzer learns that an input is
// bad.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process id keeps fuzzers that run side by side from overwriting each other's file.
    static const std::string path = "/tmp/pmview-settings-fuzz-" + std::to_string(::getpid()) + ".ini";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const CIni ini(path);
    for (int model = 1; model <= 3; ++model) {
        pmview::StoreSettings s(model);
        s.LoadFromIni(ini);
        if (s.storeMode < 0 || s.storeMode > 4 || s.harmOrderBegin < 1 || s.harmOrderEnd > 50 ||
            s.startList.size() > 30 || s.endList.size() > 30)
            std::abort();
        for (const auto& c : s.startList)
            if (c.item < 1004 || c.item > 1037 || c.comparison < 0 || c.comparison > 5)
                std::abort();
        // The editor's item runs from 0 to 33, as many values as 1004 to 1037 in the list above.
        const pmview::TrigerEditor e = pmview::LoadTrigerEditor(ini, "BeginTriger", model);
        if (e.item < 0 || e.item > 33 || e.order < 0 || e.order > 49)
            std::abort();
    }
    return 0;
}

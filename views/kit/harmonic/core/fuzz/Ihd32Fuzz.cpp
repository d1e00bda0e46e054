// A test-data file is outside input: any bytes either give a header and whole frames within the limits or
// are refused; the test-file list builds an entry for every file, readable or not.
#include "views/kit/harmonic/core/HarmonicTestFile.h"
#include "base/bytes/ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace overtonia;
    const std::span<const uint8_t> in(data, size);
    CHarmonicTestFile file;
    if (file.ReadBytes(in, true) == ReadStatus::ok) {
        if (file.UnitCount() > kMaxUnits)
            std::abort();
        const FrameList frames = file.Frames();
        if (!frames.empty() && kTestFileHeaderSize + frames.size() * file.GetFrameSize() > size)
            std::abort();
        for (const auto& f : frames) {
            if (!f || f->harmonicCount() != kOrders || f->powerCount() != kOrders)
                std::abort();
        }
        // The evaluation walks every frame of every unit the file names.
        for (int u = 0; u < file.Settings().EnabledUnitCount() + 1; ++u) {
            auto e = CreateQueryLimits(u % 4);
            e->Evaluate(frames, u, 1000);
            for (int n = 0; n < e->ResultCount(); ++n)
                (void)e->GetStatus(n);
        }
    }
    CHarmonicTestFile header;
    (void)header.ReadBytes(in, false);

    // The list builder over a folder holding these bytes as a test file.
    static const std::string folder = bytes::MakeScratchFolder("ihd32fuzz") + "/";
    const std::string path = folder + "t.ihd_3_2";
    (void)bytes::WriteScratchFile(path, data, size);
    TestFileList list;
    if (list.Rescan(folder) != 1 || !list.Find(0))
        std::abort();
    return 0;
}

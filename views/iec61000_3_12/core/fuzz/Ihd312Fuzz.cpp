// A test-data file is outside input: any bytes either give a header and whole frames within the limits or
// are refused; the evaluation walks every frame of every unit the file names; the index builds an entry for
// every file, readable or not.
#include "views/iec61000_3_12/core/TestFile.h"
#include "base/bytes/ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace iec312;
    const std::span<const uint8_t> in(data, size);
    CHarmonicTestFile file;
    if (file.ReadBytes(in, true) == ReadStatus::ok) {
        if (file.UnitSlots() > kMaxUnits || file.PresentUnits() > kMaxUnits)
            std::abort();
        const overtonia::FrameList frames = file.Frames();
        if (!frames.empty() && kHeaderSize + frames.size() * file.FrameSize() > size)
            std::abort();
        TestSettings settings = file.Settings();
        Evaluators evaluators;
        for (int k = 0; k < file.PresentUnits(); ++k) {
            evaluators[k].Evaluate(frames, k, &settings);
            evaluators[k].CheckSupply(settings);
            for (int n = 0; n <= 16; ++n)
                (void)evaluators[k].CheckMaximum(n);
        }
    }
    CHarmonicTestFile header;
    (void)header.ReadBytes(in, false);

    static const std::string folder = bytes::MakeScratchFolder("ihd312fuzz") + "/";
    const std::string path = folder + "t.ihd_3_12";
    (void)bytes::WriteScratchFile(path, data, size);
    TestFileIndex index;
    if (index.Rescan(folder) != 1 || !index.Find(0))
        std::abort();
    return 0;
}

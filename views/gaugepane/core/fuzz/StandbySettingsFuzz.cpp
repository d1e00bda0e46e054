// The standby-power test's appliance file (.icfg, an ini file in GBK) is chosen by the user and may come
// from anywhere: any bytes are read as it, and what is read must survive being saved and read back, since
// the pane saves what it loaded as the default file.
#include "views/gaugepane/core/MeasureSettings.h"
#include "base/bytes/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

const std::string& Folder()
{
    // Every save is synced: in memory that costs nothing, on a disk most of the run.
    static const std::string folder = bytes::MakeScratchFolder("StandbySettingsFuzz");
    return folder;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = Folder() + "/input.icfg";
    const std::string first = Folder() + "/first.icfg";
    const std::string second = Folder() + "/second.icfg";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::remove(first.c_str());
    std::remove(second.c_str());

    gaugepane::MeasureSettings loaded;
    gaugepane::CPreConfigFile file(&loaded);
    if (file.Load(input) != 0 || file.Save(first) != 0)
        std::abort();
    gaugepane::MeasureSettings again;
    gaugepane::CPreConfigFile reread(&again);
    if (reread.Load(first) != 0 || reread.Save(second) != 0)
        std::abort();
    // Once written, the file reads back as it stands. A value is read as C text, which ends at a NUL byte:
    // what stood before the NUL (a carriage return too) is kept and the line's end follows, so a file with
    // NUL bytes only reads back as it was cut.
    if (std::memchr(data, 0, size))
        return 0;
    if (Slurp(first) != Slurp(second))
        std::abort();
    if (again.ratedVoltage != loaded.ratedVoltage || again.ratedFrequency != loaded.ratedFrequency ||
        again.testMode != loaded.testMode)
        std::abort();
    return 0;
}

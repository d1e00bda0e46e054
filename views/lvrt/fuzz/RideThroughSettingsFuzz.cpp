// The ride-through settings file (Config/LVRT.ini) is typed into by hand as often as the settings form
// writes it: any bytes are read as it, and what is read must survive being written and read back, since the
// form saves what it loaded whenever the user confirms it.
#include "views/lvrt/settings/SettingsFile.h"
#include "base/bytes/ScratchFolder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

const std::string& Folder()
{
    // Every save is synced: in memory that costs nothing, on a disk most of the run.
    static const std::string folder = bytes::MakeScratchFolder("RideThroughSettingsFuzz");
    return folder;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The numbers are written with "%.5f" and read back through 20 characters: a value that needs more is
// one no instrument is rated at, and its text cannot come back whole.
bool Representable(double v)
{
    return std::isfinite(v) && std::fabs(v) < 1e9;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = Folder() + "/input.ini";
    const std::string first = Folder() + "/first.ini";
    const std::string second = Folder() + "/second.ini";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::remove(first.c_str());
    std::remove(second.c_str());

    TestSettings loaded;
    lvrt::LoadSettingsFile(loaded, input);
    if (!lvrt::SaveSettingsFile(loaded, first))
        std::abort(); // the folder is ours: a failed save is a fault
    TestSettings again;
    lvrt::LoadSettingsFile(again, first);
    if (!lvrt::SaveSettingsFile(again, second))
        std::abort();
    const bool plain = Representable(loaded.ratedVoltage) && Representable(loaded.ratedPower / 1000) &&
                       Representable(loaded.reactiveCurrent) && Representable(loaded.dropVoltage);
    // Once written, the file reads back as it stands.
    if (plain && Slurp(first) != Slurp(second))
        std::abort();
    if (again.autoStopSeconds != loaded.autoStopSeconds || again.dataDirPath != loaded.dataDirPath)
        std::abort();
    return 0;
}

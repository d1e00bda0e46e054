// Takes arbitrary bytes as a raw-wave CSV recording and as its .dqw cache: the reader maps and splits it,
// converts every field, and the cache is written and read back; the same bytes are then loaded as a cache
// of their own. Nothing may read outside the mapping or the file.

#include "views/lvrt/analysis/RawWaveCsv.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace {

volatile double g_sink;

std::string MemoryFile(const char* name, const uint8_t* data, size_t size, int& fd)
{
    fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        return {};
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int csvFd = -1;
    const std::string csv = MemoryFile("lvrtcsv", data, size, csvFd);
    if (csv.empty())
        return 0;
    lvrt::RawWaveSet set;
    lvrt::ReadRideThroughCsv(
        set, csv, [](double v) { g_sink = v; }, 0.75);
    for (const auto& r : set.records)
        g_sink = r.v[0] + r.v[13];

    // The cache of what was read goes to a memory file of its own and is read back.
    int cacheFd = ::memfd_create("lvrtdqw", MFD_CLOEXEC);
    if (cacheFd >= 0) {
        const std::string cache = "/proc/self/fd/" + std::to_string(cacheFd);
        lvrt::SaveRawWaveCache(set, cache);
        lvrt::RawWaveSet back;
        lvrt::LoadRawWaveCache(back, cache);
        ::close(cacheFd);
    }
    // The bytes themselves as a cache.
    lvrt::RawWaveSet asCache;
    if (lvrt::LoadRawWaveCache(asCache, csv))
        for (const auto& r : asCache.records)
            g_sink = r.v[7];
    ::close(csvFd);
    return 0;
}

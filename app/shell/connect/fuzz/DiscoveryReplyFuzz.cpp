// The LAN search's recognition of reply datagrams: any bytes give a known model or nothing.
#include "app/shell/connect/LanSearch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto analyser = shell::connect::AnalyserModelOfReply(data, size);
    const auto meter = shell::connect::PowerMeterModelOfReply(data, size);
    if (analyser && analyser->empty())
        std::abort();
    if (meter && meter->size() < 4)
        std::abort();
    return 0;
}

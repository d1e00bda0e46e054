// The data recorder's reply decoding on arbitrary bytes: the channel lists and the containment look-ups of
// every argument table.
#include "app/scpi/MXRScpiComm.h"
#include "app/scpi/MxrArgTables.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int list[MXRScpiComm::kMaxChannelListEntries];
    if (ParseChannelList(text, list, MXRScpiComm::kMaxChannelListEntries) >
        MXRScpiComm::kMaxChannelListEntries)
        __builtin_trap();
    for (int32_t table = 0; table <= 6; ++table) {
        int32_t value = -1;
        SCPI_COMM::MxrTextToEnum(text, table, value);
    }
    return 0;
}

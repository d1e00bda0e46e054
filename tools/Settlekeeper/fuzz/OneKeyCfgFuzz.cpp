// Loads arbitrary bytes as a one-key configuration file and writes the record back: a document that
// loads must save, its saved form must load again, and from then on saving and loading change nothing
// (the first save may round numbers to the file's five decimals).
#include "tools/Settlekeeper/core/OneKeyCfgRecord.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    settlekeeper::OneKeyCfgRecord record;
    if (!settlekeeper::LoadOneKeyCfgText(record, data, size, nullptr))
        return 0;
    const std::string saved = settlekeeper::FormatOneKeyCfg(record, nullptr);
    if (saved.empty())
        std::abort();
    settlekeeper::OneKeyCfgRecord again;
    if (!settlekeeper::LoadOneKeyCfgText(again, saved.data(), saved.size(), nullptr))
        std::abort();
    const std::string twice = settlekeeper::FormatOneKeyCfg(again, nullptr);
    settlekeeper::OneKeyCfgRecord third;
    if (!settlekeeper::LoadOneKeyCfgText(third, twice.data(), twice.size(), nullptr) ||
        settlekeeper::FormatOneKeyCfg(third, nullptr) != twice)
        std::abort();
    return 0;
}

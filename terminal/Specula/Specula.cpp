// Specula: the FFT display module. One export, GetInterface; everything else is hidden.
#include "terminal/DisplayLog.h"
#include "terminal/Specula/FftDisplay.h"

#include <memory>
#include <type_traits>

namespace {

// The library's log, made on the first GetInterface call that brings a host table and kept until the
// library is unloaded.
std::unique_ptr<DisplayLog>& ModuleLog()
{
    static std::unique_ptr<DisplayLog> log;
    return log;
}

} // namespace

extern "C" ORVIX_EXPORT IQwSubDisplay* GetInterface(int, const DisplayHostTable* host, const QwInfo* record)
{
    if (!host || !record)
        return nullptr;
    if (!ModuleLog())
        ModuleLog() = std::make_unique<DisplayLog>(host);
    return new CFftSubDisplayImpl(host, record);
}
static_assert(std::is_same_v<decltype(&GetInterface), GetInterfaceFunction>);

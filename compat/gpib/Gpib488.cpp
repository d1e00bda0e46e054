/*
 * Loads the GPIB driver library on first use and forwards device calls to it one at a time. Each
 * wrapper passes a lambda to call, which holds the lock while it finds the driver, runs the lambda
 * and copies the driver's status variables. The status returned therefore belongs to that very
 * call, and LastStatus can repeat it later.
 */
#include "compat/gpib/Gpib488.h"

#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/module/Module.h"

#include <mutex>
#include <optional>

namespace compat::gpib {

namespace {

struct Driver {
    int (*dev)(int, int, int, int, int, int);
    int (*rd)(int, void*, long);
    int (*wrt)(int, const void*, long);
    int (*tmo)(int, int);
    int (*onl)(int, int);
    int (*clr)(int);
    // The driver's own process-wide variables; it changes them inside every call.
    volatile int* sta;
    volatile long* cntl;
};

std::mutex g_lock;
// Guarded by g_lock.
std::optional<Driver> g_driver;
CallResult g_last{-1, 0, 0};

// Serves functions and variables alike: for ibsta and ibcntl the symbol's address is the pointer
// to the variable.
template <class Symbol> bool lookUp(ModuleHandle module, const char* name, Symbol& out)
{
    out = reinterpret_cast<Symbol>(GetModuleSymbol(module, name));
    return out != nullptr;
}

// Under g_lock. The loaded driver stays loaded for the life of the process: its status variables are
// read after every call.
const Driver* driver()
{
    // Only success is remembered. After a failure the next call reads the library name and tries
    // to load it again.
    if (g_driver)
        return &*g_driver;
    ModuleHandle module = LoadModule(DriverLibraryName());
    if (!module)
        return nullptr;
    Driver d{};
    if (!lookUp(module, "ibdev", d.dev) || !lookUp(module, "ibrd", d.rd) || !lookUp(module, "ibwrt", d.wrt) ||
        !lookUp(module, "ibtmo", d.tmo) || !lookUp(module, "ibonl", d.onl) ||
        !lookUp(module, "ibclr", d.clr) || !lookUp(module, "ibsta", d.sta) ||
        !lookUp(module, "ibcntl", d.cntl)) {
        // All eight symbols or none: g_driver is set only when complete, so callers need no null
        // checks on its members.
        FreeModule(module);
        return nullptr;
    }
    g_driver = d;
    return &*g_driver;
}

// The body runs with g_lock held and must not call this namespace's public functions, as the mutex
// is not recursive. A slow driver call holds up all others, LastStatus included.
template <class Call> CallResult call(Call&& body)
{
    std::scoped_lock lock(g_lock);
    const Driver* d = driver();
    if (!d) {
        g_last = CallResult{-1, kStatusError, 0};
        return g_last;
    }
    // The driver must run before its variables are read, since they describe the latest call.
    int value = body(*d);
    g_last = CallResult{value, *d->sta, *d->cntl};
    return g_last;
}

} // namespace

std::string DriverLibraryName()
{
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    return compat::GetProfileText("GPIB", "Library", "GPIB-32.dll", ini);
}

CallResult OpenDevice(int board, int primaryAddress, int secondaryAddress, int timeoutCode, int eot, int eos)
{
    return call([&](const Driver& d) {
        return d.dev(board, primaryAddress, secondaryAddress, timeoutCode, eot, eos);
    });
}

CallResult ReadDevice(int device, void* buf, long count)
{
    return call([&](const Driver& d) { return d.rd(device, buf, count); });
}

CallResult WriteDevice(int device, const void* buf, long count)
{
    return call([&](const Driver& d) { return d.wrt(device, buf, count); });
}

CallResult SetTimeout(int device, int timeoutCode)
{
    return call([&](const Driver& d) { return d.tmo(device, timeoutCode); });
}

CallResult SetOnline(int device, int online)
{
    return call([&](const Driver& d) { return d.onl(device, online); });
}

CallResult ClearDevice(int device)
{
    return call([&](const Driver& d) { return d.clr(device); });
}

// Reads the saved copy, not the driver, so it loads nothing; before the first call it gives -1, 0,
// 0.
CallResult LastStatus()
{
    std::scoped_lock lock(g_lock);
    return g_last;
}

} // namespace compat::gpib

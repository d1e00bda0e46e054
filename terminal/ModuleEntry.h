#pragma once

// What the entry of every display module does alike. Include it only in a module's entry file, the one that
// defines the module's one export, GetInterface, declared here as the contract's GetInterfaceFunction says
// (a definition that differs does not compile).

#include "terminal/DisplayLog.h"
#include "terminal/TerminalDisplay.h"

#include <memory>
#include <type_traits>

extern "C" ORVIX_EXPORT IQwSubDisplay* GetInterface(int id, const DisplayHostTable* host,
                                                    const QwInfo* record);
static_assert(std::is_same_v<decltype(&GetInterface), GetInterfaceFunction>);

namespace terminal {

// The module's log, made on the first GetInterface call that brings a host table and kept until the module
// is unloaded. Each module has its own: this code is compiled into each, and its symbols stay inside.
inline DisplayLog& ModuleLog(const DisplayHostTable* host)
{
    static std::unique_ptr<DisplayLog> log;
    if (!log)
        log = std::make_unique<DisplayLog>(host);
    return *log;
}

// GetInterface's rule: null without a host table or without a record; otherwise the display that
// make(module log) creates, which the host releases through its Release.
template <class Make>
IQwSubDisplay* OpenDisplay(const DisplayHostTable* host, const QwInfo* record, Make&& make)
{
    if (!host || !record)
        return nullptr;
    return make(ModuleLog(host));
}

} // namespace terminal

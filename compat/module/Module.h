#pragma once

#include <string>

namespace compat {

// A loaded library: the handle dlopen gave, null for none. It is also the "module instance" that resources
// and plug-ins are keyed by.
using ModuleHandle = void*;

// The absolute path under which a library named the way the suite names its libraries is loaded:
// - '\' becomes '/';
// - the file name goes through the alias table first (libraries that another deliverable of ours serves:
//   "SCPI.dll" is Relaybridge.so), compared without regard to case, as Windows compares module names;
// - otherwise a final ".dll" (any case) becomes ".so", and a name without any extension gets ".so";
// - an absolute path keeps its folder; a relative one is taken below `folder`, or below the program folder
//   when `folder` is empty (a relative `folder` is itself below the program folder).
// An empty name gives an empty path.
std::string ResolveModulePath(const std::string& name, const std::string& folder = {});

// Loads the library that `name` resolves to (see ResolveModulePath) with its own symbols kept local, so
// two plug-ins never bind to each other's symbols. A loaded library is never unmapped, even after its last
// FreeModule. Null on failure, with the reason in `error` when given.
ModuleHandle LoadModule(const std::string& name, const std::string& folder = {},
                        std::string* error = nullptr);

// The address of an exported symbol, null when the module is null or lacks it (reason in `error`).
void* GetModuleSymbol(ModuleHandle module, const char* symbol, std::string* error = nullptr);

template <class Function>
Function GetModuleFunction(ModuleHandle module, const char* symbol, std::string* error = nullptr)
{
    return reinterpret_cast<Function>(GetModuleSymbol(module, symbol, error));
}

// Gives a loaded library's reference back. A null handle is ignored. The code stays mapped.
void FreeModule(ModuleHandle module);

} // namespace compat

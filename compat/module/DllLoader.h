#pragma once

#include "compat/module/Module.h"

#include <string>

// Holder of one loaded library. Whoever needs a library to stay loaded shares one holder through a
// std::shared_ptr, so the library goes with the last holder. The holder reports nothing: its owner tests
// handle() and logs error() as it sees fit.
class dll_loader {
public:
    // Loads the library at `path`; a bare name or relative path resolves below the program folder, and
    // "X.dll" loads X.so (compat::ResolveModulePath). A null or empty path, like a failed load, leaves the
    // handle null.
    explicit dll_loader(const char* path);
    explicit dll_loader(const std::string& path);
    virtual ~dll_loader();
    dll_loader(const dll_loader&) = delete;
    dll_loader& operator=(const dll_loader&) = delete;

    compat::ModuleHandle handle() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    // Why the load failed; empty when it succeeded.
    const std::string& error() const { return m_error; }

    // A function exported by the library, or null (also when nothing is loaded).
    template <class Function> Function function(const char* symbol) const
    {
        return m_handle ? compat::GetModuleFunction<Function>(m_handle, symbol) : nullptr;
    }

private:
    compat::ModuleHandle m_handle = nullptr;
    std::string m_error;
};

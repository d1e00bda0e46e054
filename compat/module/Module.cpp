#include "compat/module/Module.h"

#include "base/ProgramFolder.h"
#include "base/StringFunctions.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

namespace compat {

namespace {

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// Libraries that callers load under a name another deliverable of ours answers to.
struct ModuleAlias {
    const char* name;
    const char* file;
};
constexpr ModuleAlias kAliases[] = {
    // The data recorder's connection loads an intermediate connection library of its own name; ours
    // serves the same export and contract.
    {"SCPI.dll", "Relaybridge.so"},
};

bool equalsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && Utility::toLowerA(a) == Utility::toLowerA(b);
}

bool endsWithNoCase(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && equalsNoCase(text.substr(text.size() - tail.size()), tail);
}

std::string mapFileName(const std::string& file)
{
    for (const auto& alias : kAliases)
        if (equalsNoCase(file, alias.name))
            return alias.file;
    if (endsWithNoCase(file, ".dll"))
        return file.substr(0, file.size() - 4) + ".so";
    if (file.find('.') == std::string::npos)
        return file + ".so";
    return file;
}

} // namespace

std::string ResolveModulePath(const std::string& name, const std::string& folder)
{
    std::string path = Utility::NormaliseSeparators(name);
    if (path.empty())
        return {};
    auto slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string file = mapFileName(slash == std::string::npos ? path : path.substr(slash + 1));
    std::string full;
    if (path.front() == '/') {
        full = dir + file;
    } else {
        std::string base = Utility::GetProgramFolder();
        std::string named = Utility::NormaliseSeparators(folder);
        if (!named.empty())
            base = named.front() == '/' ? named : Utility::JoinPath(base, named);
        full = Utility::JoinPath(Utility::JoinPath(base, dir), file);
    }
    return std::filesystem::path(full).lexically_normal().string();
}

ModuleHandle LoadModule(const std::string& name, const std::string& folder, std::string* error)
{
    std::string path = ResolveModulePath(name, folder);
    if (path.empty()) {
        setError(error, "no library name given");
        return nullptr;
    }
    ::dlerror();
    // RTLD_NODELETE: a library stays mapped once loaded, so a thread it started that outlives the last
    // release (a transport's worker, a plug-in's timer) never runs unmapped code.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = ::dlerror();
        setError(error, why ? why : "cannot load " + path);
        return nullptr;
    }
    setError(error, {});
    return handle;
}

void* GetModuleSymbol(ModuleHandle module, const char* symbol, std::string* error)
{
    if (!module || !symbol) {
        setError(error, "no library or no symbol name");
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(module, symbol);
    if (!address) {
        const char* why = ::dlerror();
        setError(error, why ? why : std::string("symbol ") + symbol + " is null");
        return nullptr;
    }
    setError(error, {});
    return address;
}

void FreeModule(ModuleHandle module)
{
    if (!module)
        return;
    // The library stays mapped (RTLD_NODELETE); this gives back the reference, and the leak checker can
    // still name frames of code that lived in it.
    ::dlclose(module);
}

} // namespace compat

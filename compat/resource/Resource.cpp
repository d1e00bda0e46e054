#include "compat/resource/Resource.h"

#include <dlfcn.h>
#include <link.h>

namespace compat {

namespace {

constexpr const char* kTableSymbol = "orvix_resource_table";

const link_map* linkMapOfHandle(ModuleHandle module)
{
    link_map* map = nullptr;
    if (!module || ::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0)
        return nullptr;
    return map;
}

const link_map* linkMapOfAddress(const void* address)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (!address || ::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    return map;
}

} // namespace

bool FindModuleResource(ModuleHandle module, uint32_t type, uint32_t id, ResourceData& out)
{
    const link_map* own = linkMapOfHandle(module);
    if (!own)
        return false;
    using TableFunction = const OrvixResourceTable* (*)();
    void* symbol = ::dlsym(module, kTableSymbol);
    // dlsym also searches the module's dependencies; a table found there belongs to another module.
    if (!symbol || linkMapOfAddress(symbol) != own)
        return false;
    return FindTableResource(reinterpret_cast<TableFunction>(symbol)(), type, id, out);
}

bool FindTableResource(const OrvixResourceTable* table, uint32_t type, uint32_t id, ResourceData& out)
{
    if (!table || table->version != 1 || (table->count && !table->entries))
        return false;
    for (uint32_t i = 0; i < table->count; ++i) {
        const OrvixResourceEntry& entry = table->entries[i];
        if (entry.type == type && entry.id == id) {
            out.data = entry.data;
            out.size = static_cast<size_t>(entry.size);
            return true;
        }
    }
    return false;
}

ModuleHandle ModuleOfAddress(const void* address)
{
    const link_map* map = linkMapOfAddress(address);
    if (!map)
        return nullptr;
    void* program = ::dlopen(nullptr, RTLD_LAZY);
    if (program && linkMapOfHandle(program) == map)
        return program;
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname)
        return nullptr;
    // Only a handle of a module that is loaded already: RTLD_NOLOAD, and the reference it took is given
    // back at once (the handle stays valid as long as the module stays loaded).
    void* handle = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle;
}

} // namespace compat

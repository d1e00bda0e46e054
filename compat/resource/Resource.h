#pragma once

#include <cstddef>
#include <cstdint>

// Resources compiled into the module that owns them.
//
// Each library or program that has resources carries one table, (type, id) -> bytes, generated at build
// time from its files by the CMake function orvix_add_resources (cmake/OrvixResources.cmake). The table is
// reached through the module's exported function "orvix_resource_table"; it needs no registration at start-up
// and goes with the module when the module is unloaded. A module is named by its "module instance": the
// handle compat/module gives for a loaded library (a dlopen handle), or CurrentModule() for the calling
// code's own module.

namespace compat {

using ModuleHandle = void*;

// Resource types, numbered as the platform the suite comes from numbers them.
enum ResourceType : uint32_t {
    kResourceBitmap = 2,
    kResourceIcon = 3,
    kResourceString = 6,
    kResourceRcData = 10,
    kResourceHtml = 23,
};

struct ResourceData {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

// The bytes of resource (type, id) in module, or false when the module is null, has no table, or has no
// such resource. The bytes live as long as the module stays loaded. Only the module's own table is
// searched, never that of a library it depends on.
bool FindModuleResource(ModuleHandle module, uint32_t type, uint32_t id, ResourceData& out);

// The module instance of the module that holds address (a function or variable of it); null when the
// address lies in no loaded module.
ModuleHandle ModuleOfAddress(const void* address);

// The module instance of the calling code's own module. Inline with a hidden local, so each module that
// calls it gets an address of its own.
inline ModuleHandle CurrentModule()
{
    static const char anchor = 0;
    return ModuleOfAddress(&anchor);
}

} // namespace compat

// The layout of a generated table (C linkage, so the symbol name is fixed). A function rather than a
// variable: every module exports one, and a variable of one name in many modules would be one object to the
// dynamic linker.
extern "C" {
struct OrvixResourceEntry {
    uint32_t type;
    uint32_t id;
    const unsigned char* data;
    uint64_t size;
};
struct OrvixResourceTable {
    uint32_t version; // 1
    uint32_t count;
    const OrvixResourceEntry* entries;
};

// The table of the module that holds the calling code, bound when that module is linked, so that it needs
// no export: a view plug-in, which exports GetInterface only, hands its own to its frame. Only a module
// with resources (orvix_add_resources) has one to link.
const OrvixResourceTable* orvix_resource_table();
}

namespace compat {

// The bytes of resource (type, id) in table, as FindModuleResource finds them in a module's table; false
// for a null or malformed table.
bool FindTableResource(const OrvixResourceTable* table, uint32_t type, uint32_t id, ResourceData& out);

} // namespace compat

/*
 * Pairs one library load at construction with one release at destruction, keeping the load's error
 * text between them.
 */
#include "compat/module/DllLoader.h"

dll_loader::dll_loader(const char* path)
{
    if (path && *path)
        m_handle = compat::LoadModule(path, {}, &m_error);
    else
        m_error = "no library path given";
}

dll_loader::dll_loader(const std::string& path) : dll_loader(path.c_str()) {}

dll_loader::~dll_loader()
{
    compat::FreeModule(m_handle);
}

/*
 * Loads a plug-in library, resolves its exported functions into pointers and passes session
 * buffers through them. LoadPlugin checks the name and the file before the library is opened, and
 * keeps the library only when the required functions are all there. The transform and restore
 * calls remember buffers that UnloadPlugin hands back to the plug-in before it asks for shutdown.
 * The module handle and m_loaded are separate state: after a refused shutdown the handle stays
 * while m_loaded is false.
 */
#include "remote/core/QSXPlugin.h"

#include "remote/core/Log.h"
#include "base/ProgramFolder.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace remote {

namespace {

// An empty folder stands for the program folder, for loading and listing alike.
std::string FolderOrProgram(const std::string& folder)
{
    return folder.empty() ? Utility::GetProgramFolder() : folder;
}

bool IsRegularFile(const std::string& path)
{
    // lstat: a link is not the plug-in itself, and could point anywhere.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

CQSXPlugin::~CQSXPlugin()
{
    // The result is not looked at: if the plug-in refuses to shut down, its library simply stays
    // in the process.
    if (m_module)
        UnloadPlugin();
}

bool CQSXPlugin::IsPluginFileName(const std::string& name)
{
    // The name must be longer than the extension, so ".qsx" alone is refused. Separators of both
    // kinds and ".." are refused so that joining the name to the folder cannot lead out of it.
    if (name.size() <= 4 || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
        return false;
    std::string ext = name.substr(name.size() - 4);
    // The case of the extension does not matter, so "a.QSX" passes. The parameter is unsigned char
    // because tolower is undefined for negative values other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".qsx";
}

bool CQSXPlugin::LoadPlugin(const std::string& name, const std::string& folder)
{
    // A library that is already held is never replaced, whatever name is asked for; UnloadPlugin
    // has to succeed first. After a refused unload this returns false.
    if (m_module)
        return m_loaded;
    if (!IsPluginFileName(name)) {
        Log(0, "Plug-in name refused: %s\n", name.c_str());
        return false;
    }
    const std::string path = Utility::JoinPath(FolderOrProgram(folder), name);
    if (!IsRegularFile(path))
        return false;
    std::string error;
    m_module = compat::LoadModule(path, {}, &error);
    if (!m_module) {
        Log(0, "Plug-in %s not loaded: %s\n", path.c_str(), error.c_str());
        return false;
    }
    // Takes the function type from the field it fills, so each pointer is cast to its own declared
    // type. The symbol names must match the plug-in's exports exactly.
    auto get = [&](auto& fn, const char* symbol) {
        fn = compat::GetModuleFunction<std::remove_reference_t<decltype(fn)>>(m_module, symbol);
    };
    get(m_description, "Description");
    get(m_startup, "Startup");
    get(m_shutdown, "Shutdown");
    get(m_setParams, "SetParams");
    get(m_getParams, "GetParams");
    get(m_transform, "TransformBuffer");
    get(m_restore, "RestoreBuffer");
    get(m_freeBuffer, "FreeBuffer");
    get(m_reset, "Reset");
    get(m_createInterface, "CreatePluginInterface");
    get(m_createIntegrated, "CreateIntegratedPluginInterface");
    get(m_config, "Config");
    // Only these seven functions are required. Description, Reset, Config and the two interface
    // factories may be missing, and the methods that use them test for null.
    if (m_startup && m_shutdown && m_setParams && m_getParams && m_transform && m_restore && m_freeBuffer) {
        m_loaded = true;
        m_loadedName = name;
        return true;
    }
    Log(0, "Plug-in %s lacks a required entry point\n", path.c_str());
    compat::FreeModule(m_module);
    m_module = nullptr;
    // The pointers led into the library just freed, so they are cleared along with the handle; the
    // null tests elsewhere depend on it.
    m_description = nullptr;
    m_startup = nullptr;
    m_shutdown = nullptr;
    m_setParams = nullptr;
    m_getParams = nullptr;
    m_transform = nullptr;
    m_restore = nullptr;
    m_freeBuffer = nullptr;
    m_reset = nullptr;
    m_createInterface = m_createIntegrated = nullptr;
    m_config = nullptr;
    return false;
}

bool CQSXPlugin::UnloadPlugin()
{
    if (!m_module)
        return true;
    // The buffers belong to the plug-in, so they go back through its own FreeBuffer while its code
    // is still mapped and before it shuts down.
    if (m_freeBuffer) {
        if (m_lastTransformed)
            m_freeBuffer(m_lastTransformed);
        if (m_lastRestored)
            m_freeBuffer(m_lastRestored);
    }
    // Cleared before the shutdown is tried, so a second attempt after a refusal does not free the
    // same buffers again.
    m_lastTransformed = m_lastRestored = nullptr;
    m_loaded = false;
    if (m_shutdown && !m_shutdown())
        return false; // the plug-in keeps its library
    compat::FreeModule(m_module);
    m_module = nullptr;
    m_enabled = false;
    return true;
}

std::string CQSXPlugin::DescribePlugin()
{
    if (!m_description)
        return "No Plugin loaded";
    const std::string text = m_description() ? m_description() : "";
    std::string* fields[5] = {&m_displayName, &m_version, &m_date, &m_author, &m_fileName};
    const std::size_t limits[5] = {127, 15, 15, 63, 129};
    std::size_t from = 0;
    for (int k = 0; k < 5; ++k) {
        // from is one past the end once the last comma is used up. For "A,B" the first two fields
        // become A and B and the other three are emptied instead of keeping their old text.
        if (from > text.size()) {
            fields[k]->clear();
            continue;
        }
        // A field ends at the next comma, or at the end of the text for the last one, and is then
        // cut to its limit in bytes. The text returned is not cut.
        const std::size_t comma = text.find(',', from);
        *fields[k] = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from)
                         .substr(0, limits[k]);
        from = comma == std::string::npos ? text.size() + 1 : comma + 1;
    }
    return text;
}

std::vector<std::string> CQSXPlugin::ListPlugins(const std::string& folder)
{
    std::vector<std::string> names;
    const std::string dir = FolderOrProgram(folder);
    DIR* d = ::opendir(dir.c_str());
    // A folder that cannot be opened gives an empty list, the same as one without plug-ins.
    if (!d)
        return names;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (IsPluginFileName(name) && IsRegularFile(Utility::JoinPath(dir, name)))
            names.push_back(name);
    }
    ::closedir(d);
    // readdir returns entries in no fixed order, so sorting keeps the list stable between calls.
    std::sort(names.begin(), names.end());
    return names;
}

// The window argument is passed as null in both cases. Without either function the result is 0.
int CQSXPlugin::Configure(const char* params)
{
    if (m_config)
        return m_config(nullptr, params, 0, 0);
    return m_setParams ? m_setParams(nullptr, params) : 0;
}

unsigned char* CQSXPlugin::TransformBuffer(unsigned char* data, int length, int* outLength)
{
    // Held during the plug-in's call as well, so transforms on this object run one at a time and
    // the remembered pointer belongs to the call that just ended.
    std::scoped_lock lock(m_transformLock);
    m_lastTransformed = m_transform ? m_transform(data, length, outLength) : nullptr;
    return m_lastTransformed;
}

unsigned char* CQSXPlugin::RestoreBuffer(unsigned char* data, int length, int* outLength)
{
    unsigned char* r = m_restore ? m_restore(data, length, outLength) : nullptr;
    // Only the first call's area is the plug-in's own; the second returns the caller's destination,
    // which must never reach FreeBuffer.
    if (!data)
        m_lastRestored = r;
    return r;
}

} // namespace remote

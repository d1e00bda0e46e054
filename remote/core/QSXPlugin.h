#pragma once

#include "compat/module/Module.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace remote {

// The interface object a plug-in may hand out: sends and receives go through it instead of the library's
// exported functions. Its table holds the destructor, then the transform and the restore.
class PluginStream {
public:
    virtual ~PluginStream() = default;
    virtual unsigned char* TransformBuffer(unsigned char* data, int length, int* outLength) = 0;
    virtual unsigned char* RestoreBuffer(unsigned char* data, int length, int* outLength) = 0;
};

// The interface object of CreateIntegratedPluginInterface: besides the stream it runs the plug-in's own
// logon (security type 114), a challenge and response per step. The operations follow the stream's in
// this order; a plug-in is built against this header with the same compiler, so only the order matters
// (the table is the C++ ABI's: the virtual destructor takes two entries there). Called on the handshake's
// thread only.
class IntegratedPluginStream : public PluginStream {
public:
    // Gives back a block that BuildResponse returned.
    virtual void FreeResponse(unsigned char* block) = 0;
    // The text of the last failure (may be null).
    virtual const char* ErrorText() = 0;
    // A status text; this viewer shows it nowhere.
    virtual const char* StatusText() = 0;
    // Called once the server's SecurityResult of the plug-in's logon was read.
    virtual void EndAuthentication() = 0;
    // The password the next challenges are processed with; null and 0 reset it.
    virtual void SetPassword(const char* text, int length) = 0;
    // Processes the server's challenge of a step. False on failure. done: the step's response can be built;
    // else the plug-in needs a password (passphrase: it may be longer than 8 characters).
    virtual bool ProcessChallenge(const unsigned char* data, int length, int step, bool* done,
                                  bool* passphrase) = 0;
    // The step's response (owned by the plug-in until FreeResponse); more: another step follows.
    virtual void BuildResponse(unsigned char** block, uint16_t* length, int step, bool* more) = 0;
};

// A data-stream plug-in: a library with the extension .qsx that lies directly in the program folder and
// transforms a session's bytes. The viewer loads it, configures it and hands buffers to it.
class CQSXPlugin {
public:
    using DescriptionFn = const char* (*)();
    using StartupFn = int (*)();
    using ShutdownFn = bool (*)();
    using SetParamsFn = int (*)(void* window, const char* params);
    using GetParamsFn = const char* (*)();
    using TransformFn = unsigned char* (*)(unsigned char* data, int length, int* outLength);
    using RestoreFn = unsigned char* (*)(unsigned char* data, int length, int* outLength);
    using FreeBufferFn = void (*)(unsigned char* buffer);
    using ResetFn = int (*)();
    using CreateInterfaceFn = void* (*)();
    using ConfigFn = int (*)(void* window, const char* params, int, int);

    CQSXPlugin() = default;
    virtual ~CQSXPlugin();
    CQSXPlugin(const CQSXPlugin&) = delete;
    CQSXPlugin& operator=(const CQSXPlugin&) = delete;

    // The plug-in named in the options: a plain file name ending in ".qsx" (no folder, no "..") of a regular
    // file directly in folder (the program folder when empty), loaded by its absolute path. Whatever else
    // the options hold is refused, so that no library elsewhere is ever loaded. False when refused, when
    // it cannot be loaded or when a required entry point is missing (the library is freed then).
    bool LoadPlugin(const std::string& name, const std::string& folder = {});
    bool UnloadPlugin();
    // Reads the five comma-separated fields of the description; "No Plugin loaded" without one.
    std::string DescribePlugin();
    // The names of the regular *.qsx files in folder (the program folder when empty), sorted.
    static std::vector<std::string> ListPlugins(const std::string& folder = {});
    // Whether name is one that LoadPlugin would look for.
    static bool IsPluginFileName(const std::string& name);

    unsigned char* TransformBuffer(unsigned char* data, int length, int* outLength);
    unsigned char* RestoreBuffer(unsigned char* data, int length, int* outLength);

    bool Loaded() const { return m_loaded; }
    // The file name the loaded library was loaded by (kept after a refused unload).
    const std::string& LoadedName() const { return m_loadedName; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }
    int Startup() { return m_startup ? m_startup() : -1; }
    const char* GetParams() { return m_getParams ? m_getParams() : ""; }
    // Config when exported, else SetParams.
    int Configure(const char* params);
    bool OffersInterfaces() const { return m_createInterface || m_createIntegrated; }
    // The interface objects (owned by the caller; null when the factory is not exported or gives none).
    IntegratedPluginStream* CreateIntegratedInterface()
    {
        return m_createIntegrated ? static_cast<IntegratedPluginStream*>(m_createIntegrated()) : nullptr;
    }
    PluginStream* CreateStreamInterface()
    {
        return m_createInterface ? static_cast<PluginStream*>(m_createInterface()) : nullptr;
    }
    bool OffersIntegratedInterface() const { return m_createIntegrated != nullptr; }
    const std::string& DisplayName() const { return m_displayName; }
    const std::string& Version() const { return m_version; }
    const std::string& Author() const { return m_author; }

private:
    compat::ModuleHandle m_module = nullptr;
    std::mutex m_transformLock;
    bool m_loaded = false;
    bool m_enabled = false;
    std::string m_displayName = "Unknown";
    std::string m_version = "0.0.0";
    std::string m_date = "12-12-2002";
    std::string m_author = "Someone";
    std::string m_fileName = "Plugin.qsx";
    std::string m_loadedName;
    DescriptionFn m_description = nullptr;
    StartupFn m_startup = nullptr;
    ShutdownFn m_shutdown = nullptr;
    SetParamsFn m_setParams = nullptr;
    GetParamsFn m_getParams = nullptr;
    TransformFn m_transform = nullptr;
    RestoreFn m_restore = nullptr;
    FreeBufferFn m_freeBuffer = nullptr;
    ResetFn m_reset = nullptr;
    CreateInterfaceFn m_createInterface = nullptr;
    CreateInterfaceFn m_createIntegrated = nullptr;
    ConfigFn m_config = nullptr;
    unsigned char* m_lastTransformed = nullptr;
    unsigned char* m_lastRestored = nullptr;
};

} // namespace remote

#pragma once

#include "app/sdk/IAllocator.h"
#include "app/sdk/IComponent.h"
#include "app/sdk/IModelRegistry.h"
#include "app/shell/sdk/IToolbar.h"
#include "compat/winmsg/WinMsg.h"

#include <log4cplus/logger.h>

#include <QIcon>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class dll_loader;
class ITraitbox;

namespace shell {

class MessageHookList;
class ToolbarManager;
class TreeImageList;
class ViewRegistry;

// The device list as the application object uses it: its model registry and the loading and saving of the
// stored list. The device list fills this in the program's start-up; every part may be missing (a test, a
// build without devices), and then that step is left out.
struct DeviceListAccess {
    IModelRegistry* registry = nullptr;
    std::function<void()> load;         // loads app_data/qw_devs.xml, or creates an empty list
    std::function<void()> saveIfLoaded; // saves the list when it is loaded and marks it unloaded
};

// The factories of the four device families. A family without a factory registers no models.
struct FamilyFactories {
    DeviceFactory analyser = nullptr;   // QwDevice
    DeviceFactory powerMeter = nullptr; // PMDevice
    DeviceFactory recorder = nullptr;   // MXRDevice
    DeviceFactory qw750 = nullptr;      // Qw750Device
};

// The shared registries the application object fills; the program's own by default, fresh ones in tests.
struct AppRegistries {
    ViewRegistry* views = nullptr;
    TreeImageList* images = nullptr;
    MessageHookList* hooks = nullptr;
    // The ribbon's providers are registered here; null: the application object keeps a manager of its own.
    ToolbarManager* toolbars = nullptr;
};

// Where the application object finds its files. programFolder: libraries, Language/, skin/ (no trailing
// '/'); dataRoot: Config/, app_data/, TempLog/.
struct AppFolders {
    std::string programFolder;
    std::string dataRoot;
    // The property panel's library in the program folder; empty runs the program without a panel (tests whose
    // program folder holds the real panel but that check the program without one).
    std::string panelFile = "Traitbox.dll";
};

// The main program's application object: program folder and version, the application log, the record
// buffer, the model registry, the property panel and the loaded view libraries; it carries status texts
// and search results from worker code to the main window. Built on the user-interface thread; Init and
// Exit run there once each. PostStatusText and PostSearchedDevice may be called from any thread.
class App final : public IApp {
public:
    // The program's one application object, built on the first call.
    static App& GetInstance();

    App(AppFolders folders, AppRegistries registries);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // IApp
    int OnMessage(int msg, std::intptr_t param) override;
    MessageHook GetMessageHook() override { return nullptr; }
    std::wstring GetVersion() override { return m_version; }
    int Init() override;
    int Exit() override;
    const wchar_t* GetAppFolder() override { return m_folder.c_str(); }
    ITraitbox* GetPropertyProvider() override { return m_provider; }
    int PostSearchedDevice(const std::wstring& model, const wchar_t* address, int port,
                           int sevenChannel) override;
    void PostStatusText(const std::wstring& text) override;

    // Whether the object still exists, for holders of a reference to it on other threads: a device thread
    // may post a status text while exit() destroys the program's static App (the X server went away). The
    // destructor clears alive under lock, so a post holding lock either finishes first or is not made.
    struct Lifetime {
        std::mutex lock;
        bool alive = true;
    };
    std::shared_ptr<Lifetime> GetLifetime() const { return m_lifetime; }

    // Set before Init by the start-up.
    void SetDeviceList(DeviceListAccess access) { m_deviceList = std::move(access); }
    void SetFamilyFactories(FamilyFactories factories) { m_factories = factories; }
    // The main frame's window, set in its creation before Init.
    void SetMainWindow(compat::winmsg::HWND window) { m_mainWindow = window; }
    compat::winmsg::HWND MainWindow() const { return m_mainWindow; }

    // Registers the fifteen models with their family factories in registry, and the analysers' ribbon tab
    // ("QW") with the toolbar manager.
    void RegisterModels(IModelRegistry& registry) const;
    void LoadPluginTrees();

    void AddAppLog(const std::wstring& text);
    std::shared_ptr<IAllocator> Allocator() const { return m_allocator; }

    // The loaded view libraries (full paths) and what went wrong while loading (one line per problem, as
    // the status bar showed it).
    std::vector<std::string> LoadedLibraries() const;
    const std::vector<std::wstring>& LoadProblems() const { return m_problems; }
    std::size_t GroupIconCount() const { return m_groupIcons.size(); }
    // The ribbon provider a view descriptor offered under key, or null; the view keys with a provider in
    // plug-in tree order. Each is registered with the toolbar manager as it is found.
    ToolbarProvider RibbonProvider(const std::wstring& key) const;
    std::vector<std::wstring> RibbonProviderKeys() const;
    // The toolbar manager the ribbon is built from ("Begin" is registered by Init).
    ToolbarManager& Toolbars() const { return *m_registries.toolbars; }
    // The message hooks the property panel and the view libraries added; the main frame runs them on
    // every message it handles and adds the tools' hooks to them.
    MessageHookList& Hooks() const { return *m_registries.hooks; }

private:
    class TreeLoader;

    void LoadPanel();
    void ReportProblem(const std::wstring& text);

    std::map<std::string, std::shared_ptr<dll_loader>> m_plugins;
    std::map<std::string, std::shared_ptr<QIcon>> m_groupIcons;
    std::unique_ptr<dll_loader> m_panelLibrary;
    ITraitbox* m_provider = nullptr;
    std::wstring m_folder; // with a trailing '/'
    compat::winmsg::HWND m_mainWindow = nullptr;
    std::shared_ptr<IAllocator> m_allocator;
    std::wstring m_version;
    log4cplus::Logger m_logger;

    AppFolders m_folders;
    AppRegistries m_registries;
    DeviceListAccess m_deviceList;
    FamilyFactories m_factories;
    std::vector<std::wstring> m_problems;
    // first registration of a key wins; in the order the plug-in trees name them
    std::vector<std::pair<std::wstring, ToolbarProvider>> m_ribbonProviders;
    std::unique_ptr<ToolbarManager> m_ownToolbars;
    std::shared_ptr<Lifetime> m_lifetime = std::make_shared<Lifetime>();
};

} // namespace shell

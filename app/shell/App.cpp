/*
 * Brings the application shell up and down and connects the view libraries named in the plug-in
 * tree files to the shell's registries. Init registers the built-in toolbars and device models,
 * loads the property panel and then walks the trees, where each usable leaf can add a view, an
 * icon, a toolbar and a message hook. Libraries stay loaded in m_plugins because the registered
 * functions live in them, and Exit lets them go. Failures in the trees don't stop the start: they
 * go through ReportProblem to the log and the status line. Found devices and status texts reach
 * the main window as posted messages that own their data.
 */
#include "app/shell/App.h"

#include "app/sdk/DeviceEntry.h"
#include "app/shell/MessageHookList.h"
#include "app/shell/PluginTrees.h"
#include "app/shell/TreeImageList.h"
#include "app/shell/ViewRegistry.h"
#include "app/shell/sdk/ITraitbox.h"
#include "app/shell/sdk/IView.h"
#include "app/shell/services/RecallAllocator.h"
#include "app/shell/toolbar/ProgramToolbars.h"
#include "app/shell/toolbar/ToolbarManager.h"
#include "base/FileHelpers.h"
#include "base/Logging.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "base/XmlFile.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/module/DllLoader.h"
#include "compat/winmsg/Messages.h"

#include <log4cplus/loggingmacros.h>
#include <tinyxml.h>

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstring>
#include <set>

namespace shell {

namespace {

// Used when App.ini gives no Version value.
constexpr const char* kDefaultVersion = "2.0.0.9915(20141009)";

// The factory is a pointer to a member of FamilyFactories, not a function. The table can therefore
// be constant while the real factory is read from m_factories at registration.
struct ModelRow {
    const wchar_t* model;
    DeviceFactory FamilyFactories::*factory;
};
constexpr ModelRow kModels[] = {
    {L"QW760", &FamilyFactories::analyser},  {L"QW760mini", &FamilyFactories::analyser},
    {L"QW720", &FamilyFactories::analyser},  {L"QW730", &FamilyFactories::analyser},
    {L"QW770", &FamilyFactories::analyser},  {L"QW720mini", &FamilyFactories::analyser},
    {L"QW41", &FamilyFactories::powerMeter}, {L"QW41H", &FamilyFactories::powerMeter},
    {L"QW43", &FamilyFactories::powerMeter}, {L"QW45", &FamilyFactories::powerMeter},
    {L"QW46", &FamilyFactories::powerMeter}, {L"QW46H", &FamilyFactories::powerMeter},
    {L"MXR900", &FamilyFactories::recorder}, {L"QW750", &FamilyFactories::qw750},
    {L"QW780", &FamilyFactories::qw750},
};

// Turns a missing attribute into an empty text; building a std::string from the null that TinyXML
// returns would be undefined behaviour.
std::string Attribute(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? value : "";
}

std::wstring Wide(const std::string& utf8)
{
    return UTF8ToUnicode(utf8.c_str());
}

// A picture file as a 16x16 tree image; a null icon when the file cannot be loaded.
QIcon LoadTreeIcon(const std::string& path)
{
    QImage image(QString::fromStdString(path));
    if (image.isNull())
        return {};
    // The aspect ratio is kept, so a 64 by 32 picture becomes 16 by 8 and not a distorted square.
    return QIcon(QPixmap::fromImage(image.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

// Walks one plug-in tree file: groups and their icons, leaves and their libraries.
class App::TreeLoader {
public:
    TreeLoader(App& app, int mask) : m_app(app), m_mask(mask) {}

    // Handles an element and its following siblings: one with a module attribute is a leaf, any
    // other a group whose children are walked with its name. Only the nearest group's name is
    // passed down, so a leaf in B inside A belongs to "B". A null element, as from an empty group,
    // ends the walk at once.
    void Group(const TiXmlElement* element, const std::string& group)
    {
        for (; element; element = element->NextSiblingElement()) {
            if (element->Attribute("module")) {
                Leaf(element, group);
                continue;
            }
            std::string name = Attribute(element, "name");
            if (const char* icon = element->Attribute("icon"))
                GroupIcon(icon, name);
            Group(element->FirstChildElement(), name);
        }
    }

private:
    // Pictures are cached by path, so groups that share a file load it once, yet each group name
    // is registered. The map holds the icon through a shared pointer, which keeps the registered
    // address valid until Exit clears the map.
    void GroupIcon(const std::string& icon, const std::string& name)
    {
        std::string path = Utility::JoinPath(m_app.m_folders.programFolder, icon);
        auto& icons = m_app.m_groupIcons;
        auto found = icons.find(path);
        if (found == icons.end()) {
            QIcon loaded = LoadTreeIcon(path);
            if (loaded.isNull())
                return; // no picture; the next group with this path tries again
            found = icons.emplace(path, std::make_shared<QIcon>(std::move(loaded))).first;
        }
        m_app.m_registries.images->AddIcon(Wide(name), found->second.get());
    }

    // Resolves and loads the library, asks it to describe the view, then registers what the
    // description offers. Any failed step leaves this leaf out and the walk goes on with the next
    // one.
    void Leaf(const TiXmlElement* element, const std::string& group)
    {
        std::string name = Attribute(element, "name");
        std::string module = Attribute(element, "module");
        std::string view = Attribute(element, "view");

        // A tree file is configuration anyone may edit: it never gets to load code from outside the
        // program folder.
        std::string path = ResolveViewLibrary(m_app.m_folders.programFolder, module);
        if (path.empty()) {
            m_app.ReportProblem(L"View \"" + Wide(name) + L"\" was skipped: its library path \"" +
                                Wide(module) + L"\" is not a path inside the program folder.");
            return;
        }
        std::shared_ptr<dll_loader> library;
        // The key is the resolved path, so leaves naming the same library share one loaded copy.
        if (auto found = m_app.m_plugins.find(path); found != m_app.m_plugins.end()) {
            library = found->second;
        } else {
            library = std::make_shared<dll_loader>(path);
            if (!*library) {
                // The loader's reason starts with the path again; the module text names the library.
                std::string reason = library->error();
                // The 2 covers the colon and the blank: "/p/v.so: not found" becomes "not found".
                // A reason that doesn't start with the path is kept whole.
                if (reason.rfind(path + ": ", 0) == 0)
                    reason.erase(0, path.size() + 2);
                m_app.ReportProblem(L"View library " + Wide(module) + L" could not be loaded (" +
                                    Wide(reason) + L"); its views are not available.");
                return; // not cached: a later leaf naming it tries again
            }
            // Stored before the entry point is looked up, so a library without that entry stays
            // loaded and is not opened again for its next leaf.
            m_app.m_plugins.emplace(path, library);
        }
        auto getInterface = library->function<GetViewInterfaceFunction>(kViewPluginExport);
        if (!getInterface) {
            m_app.ReportProblem(L"View library " + Wide(path) +
                                L" has no entry \"GetInterface\"; its views are "
                                L"not available.");
            return;
        }
        ViewPluginDesc desc;
        // The checks below treat null as "not offered", so fields the library leaves alone must
        // start as zero.
        std::memset(&desc, 0, sizeof desc);
        std::wstring viewText = Wide(view);
        // A 0 means the library offers nothing under this view name; the leaf is dropped without a
        // problem report.
        if (getInterface(viewText.c_str(), &desc) == 0)
            return;

        // View, image and toolbar are all registered under this one key, which is what ties them
        // together.
        std::wstring key = MakeViewKey(m_mask, group, name);
        if (desc.create) {
            m_app.m_registries.views->Register(key, desc.create, desc.icon, desc.kind);
            m_app.m_registries.images->AddIcon(key, desc.icon);
        }
        // The first toolbar for a key wins, so a repeated leaf doesn't register a second one.
        // Toolbar and hook don't depend on create: a leaf without a view can still bring them.
        if (desc.toolbar && !m_app.RibbonProvider(key)) {
            m_app.m_ribbonProviders.emplace_back(key, desc.toolbar);
            m_app.Toolbars().RegisterProvider(key, desc.toolbar);
        }
        if (desc.hook)
            m_app.m_registries.hooks->Add(desc.hook);
    }

    App& m_app;
    int m_mask;
};

// The shared instance is built on the first call from the program's own folders and registries.
// The constructor takes both as arguments, so another App can be built around different ones.
App& App::GetInstance()
{
    static App app({Utility::GetProgramFolder(), Utility::GetDataRoot()},
                   {&ViewRegistry::Instance(), &TreeImageList::Instance(), &MessageHookList::Instance(),
                    &ToolbarManager::GetInstance()});
    return app;
}

App::App(AppFolders folders, AppRegistries registries)
    : m_allocator(std::make_shared<RecallAllocator>()), m_folders(std::move(folders)),
      m_registries(registries)
{
    // Without a toolbar manager from outside, the object makes and owns one, so later code can use
    // the pointer unchecked.
    if (!m_registries.toolbars) {
        m_ownToolbars = std::make_unique<ToolbarManager>();
        m_registries.toolbars = m_ownToolbars.get();
    }
    m_folder = Wide(m_folders.programFolder) + L"/";
    std::string ini = Utility::JoinPath(m_folders.dataRoot, "Config/App.ini");
    m_version = Wide(compat::GetProfileText("App", "Version", kDefaultVersion, ini));

    std::string logFolder;
    if (GetTempLogFolder(logFolder))
        m_logger = Utility::CreateFileLogger(logFolder + "App", logFolder + "App.log");
    LOG4CPLUS_INFO(m_logger, "App is Constructed()");
}

// Clears the flag under the lock: code that checks alive while holding the same lock either
// finishes before destruction goes on or sees false.
App::~App()
{
    const std::scoped_lock lock(m_lifetime->lock);
    m_lifetime->alive = false;
}

// Forwards only message 0, and only while a panel is loaded; the result is 1 either way.
int App::OnMessage(int msg, std::intptr_t param)
{
    if (msg == 0 && m_provider)
        m_provider->OnMessage(0, param);
    return 1;
}

// The order matters: the panel comes before the trees, so its message hook is added ahead of those
// from the view libraries. The result is 1 even when the panel or a library is unavailable.
int App::Init()
{
    // The start tab first: its tab id is 0 and its commands take the first ids.
    Toolbars().RegisterProvider(L"Begin", BeginToolbarInfo);
    std::wstring appData = Wide(Utility::JoinPath(m_folders.dataRoot, "app_data")) + L"/";
    if (!isDirectory(appData.c_str()))
        CreateNullFileHelper(appData.c_str());
    if (m_deviceList.load)
        m_deviceList.load();
    if (m_deviceList.registry)
        RegisterModels(*m_deviceList.registry);
    LoadPanel();
    LoadPluginTrees();
    return 1;
}

void App::RegisterModels(IModelRegistry& registry) const
{
    // A family whose factory is null is left out, so none of its models is registered.
    for (const auto& row : kModels)
        if (DeviceFactory factory = m_factories.*row.factory)
            registry.RegisterModel(row.model, factory);
    Toolbars().RegisterProvider(L"QW", QwToolbarInfo);
    // The device items' image; registered before the plug-in trees, so it is image 0, the one a group
    // without a picture of its own shows. A missing file leaves the items without a picture.
    const QIcon device = LoadTreeIcon(Utility::JoinPath(m_folders.programFolder, "skin/icons/device.png"));
    if (m_registries.images)
        m_registries.images->AddIcon(L"QW", &device);
}

// Returns null for an unknown key, which Leaf uses to detect duplicates. The list is a vector, so
// RibbonProviderKeys returns the keys in registration order.
ToolbarProvider App::RibbonProvider(const std::wstring& key) const
{
    for (const auto& [known, provider] : m_ribbonProviders)
        if (known == key)
            return provider;
    return nullptr;
}

std::vector<std::wstring> App::RibbonProviderKeys() const
{
    std::vector<std::wstring> keys;
    for (const auto& entry : m_ribbonProviders)
        keys.push_back(entry.first);
    return keys;
}

void App::LoadPanel()
{
    if (m_folders.panelFile.empty())
        return;
    m_panelLibrary =
        std::make_unique<dll_loader>(Utility::JoinPath(m_folders.programFolder, m_folders.panelFile));
    if (!*m_panelLibrary)
        return; // the program runs without a property panel
    auto getInterface = m_panelLibrary->function<GetTraitboxInterfaceFunction>("GetInterface");
    if (!getInterface)
        return;
    m_provider = getInterface();
    if (!m_provider)
        return;
    // The panel is initialised before it is asked for its message hook.
    m_provider->Init();
    m_registries.hooks->Add(m_provider->GetMessageHook());
}

void App::LoadPluginTrees()
{
    for (const auto& tree : kPluginTrees) {
        std::string path = Utility::JoinPath(Utility::JoinPath(m_folders.dataRoot, "Config"), tree.file);
        TiXmlDocument document;
        if (!Utility::LoadXmlFile(document, path))
            continue; // that family has no views
        const TiXmlElement* root = document.RootElement();
        // Only the first element has to be called "function"; Group then takes every following
        // sibling whatever its name. Leaves at this level get an empty group name.
        const TiXmlElement* first = root ? root->FirstChildElement("function") : nullptr;
        if (!first)
            continue;
        TreeLoader(*this, tree.mask).Group(first, {});
    }
}

// The toolbar functions and the panel provider come from the loaded libraries, so both are dropped
// before the libraries are released. With m_provider null, OnMessage no longer forwards anything.
int App::Exit()
{
    if (m_deviceList.saveIfLoaded)
        m_deviceList.saveIfLoaded();
    m_ribbonProviders.clear();
    m_provider = nullptr;
    m_panelLibrary.reset();
    m_plugins.clear();
    m_groupIcons.clear();
    m_allocator.reset();
    return 1;
}

int App::PostSearchedDevice(const std::wstring& model, const wchar_t* address, int port, int sevenChannel)
{
    auto entry = std::make_unique<DeviceEntry>();
    entry->type = model;
    entry->comtype = 0;
    entry->senvenChannel = sevenChannel;
    std::string ip = address ? Unicode2MBCS(address) : std::string();
    // Cuts the text to leave room for the terminator: in a 16-byte field, 20 characters would
    // become 15 plus the zero. A null address gives an empty text.
    std::size_t n = std::min(ip.size(), sizeof entry->ip - 1);
    std::memcpy(entry->ip, ip.data(), n);
    entry->ip[n] = '\0';
    entry->port = port;
    // Ownership moves into the message, so the entry must not be used after this call.
    compat::winmsg::PostOwned(m_mainWindow, compat::winmsg::WM_ADD_SEARCHED_DEVICE, std::move(entry));
    return 0;
}

void App::PostStatusText(const std::wstring& text)
{
    compat::winmsg::HWND main = compat::winmsg::GetMainWindow();
    // Before a main window exists the text is dropped here; a problem is still in the log and in
    // m_problems.
    if (!main)
        return;
    compat::winmsg::PostOwned(main, compat::winmsg::WM_STATUS_TEXT, std::make_unique<std::wstring>(text));
}

void App::AddAppLog(const std::wstring& text)
{
    LOG4CPLUS_INFO(m_logger, Utility::wstringToString(text, Utility::lenientConversion));
}

// Compares whole texts, so two views skipped under different names are both reported. The text is
// stored first and then logged and posted.
void App::ReportProblem(const std::wstring& text)
{
    if (std::find(m_problems.begin(), m_problems.end(), text) != m_problems.end())
        return; // three leaves of one broken library say it once
    m_problems.push_back(text);
    AddAppLog(text);
    PostStatusText(text);
}

// Lists the resolved paths of the view libraries, including any without a usable entry point; the
// panel library is held separately and doesn't appear.
std::vector<std::string> App::LoadedLibraries() const
{
    std::vector<std::string> paths;
    for (const auto& [path, library] : m_plugins)
        paths.push_back(path);
    return paths;
}

} // namespace shell

/*
 * Merges the providers' XML layouts into one master document, rewriting control, pop-up bar and
 * tab ids from running counters, and loads the result into the ribbon. BuildRibbon fixes the
 * order: merge all, load, run the init callbacks, then hang each provider's record on its tab as
 * item data. That record is the shared state: it turns a command id back into the owner's layout
 * id by subtracting the base id, and it holds the handler, the tool functions and the bound option
 * buttons. Routing starts from the selected tab's record, so ids are resolved only against that
 * tab. Destroy undoes the links before the records go.
 */
#include "app/shell/toolbar/ToolbarManager.h"

#include "base/Logging.h"
#include "base/TextConvert.h"
#include "compat/ui/LayoutAttributes.h"
#include "compat/ui/Ribbon.h"

#include <log4cplus/loggingmacros.h>
#include <pugixml.hpp>

#include <QAction>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace shell {

using compat::ui::IntAttr;

namespace {

const std::wstring kBeginKey = L"Begin";

// Overwrites the attribute or adds it when the node has none, so callers can renumber a node
// without checking it first.
void SetIntAttr(pugi::xml_node node, const char* name, int value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(std::to_string(value).c_str());
}

// Index of the last entry equal to value, or -1.
int LastIndexOf(const std::vector<int>& list, int value)
{
    for (std::size_t i = list.size(); i-- > 0;)
        if (list[i] == value)
            return static_cast<int>(i);
    return -1;
}

// The merge and AddToolButton enter a layout id only if this finds none, so layoutIds holds each
// value once and LastIndexOf gives the same answer there.
int FirstIndexOf(const std::vector<int>& list, int value)
{
    auto found = std::find(list.begin(), list.end(), value);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

std::wstring Wide(const std::string& text)
{
    return Utility::stringToWstring(text, Utility::lenientConversion);
}

log4cplus::Logger& Logger()
{
    static log4cplus::Logger logger = Utility::CreateTempLogger("Toolbar.log");
    return logger;
}

// A function-local static, so the pointer is null before the first GetInstance and can be reset by
// DeleteInstance through the returned reference.
ToolbarManager*& InstancePointer()
{
    static ToolbarManager* instance = nullptr;
    return instance;
}

} // namespace

// ---- the master layout ----

struct ToolbarManager::Master {
    // Owns the whole tree. The node members below are handles into it and are valid only as long
    // as it lives.
    pugi::xml_document document;
    pugi::xml_node settings;
    pugi::xml_node outerBars;
    // Holds the ribbon bar and, as its siblings, the pop-up bars that MergeLayout copies in.
    pugi::xml_node innerBars;
    pugi::xml_node ribbonBar;
    pugi::xml_node tabs;

    Master()
    {
        settings = document.append_child("Settings");
        settings.append_attribute("CompactMode") = "1";
        outerBars = settings.append_child("CommandBars");
        innerBars = outerBars.append_child("CommandBars");
        ribbonBar = innerBars.append_child("CommandBar");
        ribbonBar.append_attribute("Class") = "CXTPRibbonBar";
        ribbonBar.append_attribute("Customizable") = "1";
        ribbonBar.append_attribute("Type") = "3";
        ribbonBar.append_attribute("BarID") = "1";
        ribbonBar.append_attribute("Title") = "The Ribbon";
        ribbonBar.append_attribute("EnableAnimation") = "1";
        ribbonBar.append_attribute("Closeable") = "0";
        tabs = ribbonBar.append_child("Tabs");
    }

    std::string Text() const
    {
        std::ostringstream out;
        document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
        return out.str();
    }
};

// ---- providers and their service objects ----

class ToolbarManager::InitParam final : public IToolbarInitParam {
public:
    // Keeps references only. The provider owns this object, so an init callback may use it until
    // Destroy clears the providers.
    InitParam(ToolbarManager& manager, Provider& provider) : m_manager(manager), m_provider(provider) {}
    QWidget* GetCommandBars() override;
    int GetTabId() override;
    int MapId(int layoutId) override;

private:
    ToolbarManager& m_manager;
    Provider& m_provider;
};

// Held by unique_ptr in m_providers, so its address stays fixed when the list grows. The ribbon
// tabs' item data and InitParam both rely on that.
class ToolbarManager::Provider {
public:
    Provider(std::wstring key, ToolbarProvider function) : key(std::move(key)), function(function) {}

    std::wstring key;
    ToolbarProvider function;
    std::unique_ptr<InitParam> init;
    ToolbarTabRecord record;
};

QWidget* ToolbarManager::InitParam::GetCommandBars()
{
    return m_manager.m_bars.data();
}

int ToolbarManager::InitParam::GetTabId()
{
    return m_provider.record.tabId;
}

int ToolbarManager::InitParam::MapId(int layoutId)
{
    // Turns a layout id into the command id the ribbon uses: with base id 10040 and layout ids {5,
    // 7, 9}, 7 gives 10041 and an unknown id gives -1.
    int index = LastIndexOf(m_provider.record.layoutIds, layoutId);
    return index < 0 ? -1 : m_provider.record.baseId + index;
}

// The service object of one tab for the duration of one call into its owner.
class ToolbarManager::Callback final : public IToolbarCallback {
public:
    Callback(ToolbarManager& manager, compat::ui::RibbonTab* tab) : m_manager(manager), m_tab(tab) {}

    QAction* FindControl(int id) override
    {
        const ToolbarTabRecord* record = Record();
        if (!record)
            return nullptr;
        // A record implies a tab, so m_tab needs no check of its own below.
        int index = LastIndexOf(record->layoutIds, id);
        if (index < 0)
            return nullptr;
        const int command = record->baseId + index;
        for (compat::ui::RibbonGroup* group : m_tab->Groups()) {
            for (const auto& control : group->Controls()) {
                if (!control)
                    continue;
                if (control->Id() == command)
                    return control->Action();
                // A control inside a pop-up bar is not among the group's own controls, so each
                // control's pop-up is searched as well.
                if (control->PopupBar())
                    if (compat::ui::RibbonControl* inner = control->PopupBar()->FindControl(command))
                        return inner->Action();
            }
        }
        return nullptr;
    }

    QWidget* FindGroup(int id) override { return m_tab ? m_tab->FindGroup(id) : nullptr; }

    bool BindControl(int groupId, IToolbarCallback::Callback callback) override
    {
        compat::ui::RibbonGroup* group = m_tab ? m_tab->FindGroup(groupId) : nullptr;
        ToolbarTabRecord* record = Record();
        if (!group || !callback || !record)
            return false;
        // Group 2 on tab 3 gets 2 + 90 + 12000 = 12092. Computed as long long so that large ids
        // reach the range check without overflowing.
        const long long command = groupId + 30LL * record->tabId + kFirstBoundId;
        // The group limit keeps neighbouring tabs apart: group 30 on tab 0 would get the same id
        // as group 0 on tab 1. The upper bound also limits the tabs, as tab 33 has room only for
        // groups 0 to 9 (9 + 990 + 12000 = 12999).
        if (groupId < 0 || groupId >= kGroupsPerTab || record->tabId < 0 || command > kLastBoundId) {
            m_manager.Refuse(L"Ribbon: the option button of group " + std::to_wstring(groupId) + L" on tab " +
                             std::to_wstring(record->tabId) + L" would get the command id " +
                             std::to_wstring(command) +
                             L", outside 12000 ... 12999 (group ids 0 ... 29); it is " + L"not bound.");
            return false;
        }
        group->SetOptionId(static_cast<int>(command));
        // Binding the same group again replaces its earlier callback.
        record->bound[static_cast<int>(command)] = std::move(callback);
        return true;
    }

    void ShowGroup(int groupId, bool visible) override
    {
        if (compat::ui::RibbonGroup* group = m_tab ? m_tab->FindGroup(groupId) : nullptr)
            group->setVisible(visible);
    }

private:
    ToolbarTabRecord* Record() const
    {
        // Null for a tab without a provider, before BuildRibbon has attached the records and after
        // Destroy has removed them.
        return m_tab ? static_cast<ToolbarTabRecord*>(m_tab->ItemData()) : nullptr;
    }

    ToolbarManager& m_manager;
    compat::ui::RibbonTab* m_tab;
};

// ---- the manager ----

ToolbarManager& ToolbarManager::GetInstance()
{
    ToolbarManager*& instance = InstancePointer();
    // No lock is taken; this relies on all calls coming from the user-interface thread. A call
    // after DeleteInstance makes a new manager without providers.
    if (!instance)
        instance = new ToolbarManager; // deleted by DeleteInstance at the program's exit
    return *instance;
}

void ToolbarManager::DeleteInstance()
{
    ToolbarManager*& instance = InstancePointer();
    if (instance)
        instance->Destroy();
    delete instance;
    instance = nullptr;
}

// Defined here, as is the destructor, because the unique_ptr members need Provider and Master to
// be complete types.
ToolbarManager::ToolbarManager() = default;

ToolbarManager::~ToolbarManager()
{
    Destroy();
}

// Writes to the manager's own log in every case and to the two sinks only if they are set.
// SetProblemSinks must therefore come before BuildRibbon for merge refusals to reach the
// application log and the status bar.
void ToolbarManager::Refuse(const std::wstring& text)
{
    LOG4CPLUS_ERROR(Logger(), Utility::wstringToString(text, Utility::lenientConversion));
    if (m_problems.log)
        m_problems.log(text);
    if (m_problems.status)
        m_problems.status(text);
}

ToolbarManager::Provider* ToolbarManager::Find(const std::wstring& key) const
{
    for (const auto& provider : m_providers)
        if (provider->key == key)
            return provider.get();
    return nullptr;
}

ToolbarManager::Provider* ToolbarManager::FindByTab(int tabId) const
{
    // The test for tabId >= 0 keeps a provider whose layout was not merged (-1) from matching a
    // tab that itself reports -1.
    for (const auto& provider : m_providers)
        if (provider->record.tabId == tabId && tabId >= 0)
            return provider.get();
    return nullptr;
}

void ToolbarManager::RegisterProvider(const std::wstring& key, ToolbarProvider provider)
{
    if (Find(key))
        return;
    // The order of registration is the order of merging, and so decides which command, bar and tab
    // ids a provider gets.
    m_providers.push_back(std::make_unique<Provider>(key, provider));
}

bool ToolbarManager::BuildRibbon(compat::ui::RibbonBar* bars)
{
    if (m_built)
        return true; // the ribbon is built once; a second call would number every layout again
    m_built = true;
    m_bars = bars;
    if (!m_master)
        m_master = std::make_unique<Master>();
    // Runs even when bars is null, so Record and MasterLayout give results without a ribbon.
    for (const auto& provider : m_providers)
        MergeLayout(*provider);
    LoadRibbonLayout();
    // After the load: an init callback fills controls of its tab (a view's colour galleries), which exist
    // only once the ribbon holds the merged layout.
    InitProviders();
    if (!m_bars)
        return true;
    for (int i = 0; i < m_bars->TabCount(); ++i) {
        compat::ui::RibbonTab* tab = m_bars->Tab(i);
        // The records are attached only now, after the init callbacks. Until then TabOf finds no
        // tab, so a SetToolbarHandler call made from an init callback has no effect.
        if (Provider* provider = FindByTab(tab->Id()))
            tab->SetItemData(&provider->record);
        // Every tab starts hidden; ShowToolbar or SelectToolbar brings it up.
        m_bars->SetTabVisible(tab, false);
    }
    m_bars->SetCommandSink([this](int id, compat::ui::RibbonControl* control) {
        if (RoutesCommand(id)) {
            // Lives only for this call, so a handler must copy what it wants to keep from it.
            RibbonNotification notification;
            // The control's own code: an edit tells a lost focus from its spin buttons.
            notification.header = {m_bars.data(), id, control ? control->LastCode() : compat::ui::kCodeUsed};
            notification.control = control;
            RouteCommand(id, &notification);
        } else if (m_otherCommand) {
            m_otherCommand(id, control);
        }
    });
    m_bars->SetUpdateSink([this](compat::ui::ControlState& state) {
        // The owner works on a copy that is written back below. An id that nobody routes returns
        // early and leaves the control's state as it was.
        CommandUpdate update;
        update.id = state.id;
        update.enabled = state.enabled;
        update.checked = state.checked;
        if (RoutesUpdate(state.id))
            RouteUpdate(&update);
        else if (m_otherUpdate)
            m_otherUpdate(&update);
        else
            return;
        state.enabled = update.enabled;
        state.checked = update.checked;
        state.textSet = update.textSet;
        state.text = update.text;
    });
    return true;
}

void ToolbarManager::SetOtherRouting(std::function<void(int, compat::ui::RibbonControl*)> command,
                                     std::function<void(CommandUpdate*)> update)
{
    m_otherCommand = std::move(command);
    m_otherUpdate = std::move(update);
}

// Renumbers one provider's layout and copies its tab and pop-up bars into the master. All checks
// come before the first change to the record or the counters, so a layout that is left out uses up
// no ids and keeps tabId at -1.
void ToolbarManager::MergeLayout(Provider& provider)
{
    ToolbarInfo info{};
    // A provider that offers no layout simply gets no tab; this is not reported as a problem.
    if (!provider.function || !provider.function(&info) || !info.ribbon || !*info.ribbon)
        return;
    std::wstring text(info.ribbon);
    // A leading byte order mark is dropped so that the converted text starts with the markup
    // itself.
    if (!text.empty() && text.front() == L'\xFEFF')
        text.erase(0, 1);
    // The text is wide in memory whatever its declaration says; it reaches the parser as UTF-8.
    std::string utf8 = Utility::wstringToString(text, Utility::lenientConversion);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        Refuse(L"Ribbon: the layout of \"" + provider.key + L"\" cannot be read (" +
               Utility::stringToWstring(parsed.description()) + L" at offset " +
               std::to_wstring(parsed.offset) + L"); its tab is left out.");
        return;
    }
    pugi::xml_node tabs = document.select_node("//Tabs").node();
    if (!tabs) {
        Refuse(L"Ribbon: the layout of \"" + provider.key + L"\" has no Tabs; its tab is left out.");
        return;
    }
    // The first Tab with an Id is the provider's tab; its controls are numbered once.
    pugi::xml_node tab;
    for (pugi::xml_node candidate : tabs.children("Tab"))
        if (candidate.attribute("Id")) {
            tab = candidate;
            break;
        }
    if (!tab) {
        Refuse(L"Ribbon: the layout of \"" + provider.key +
               L"\" has no Tab with an Id; its tab is left out.");
        return;
    }

    // Taken from the whole document, not just the chosen tab, because the controls inside pop-up
    // bars need command ids too.
    pugi::xpath_node_set controls = document.select_nodes("//Control");
    // Every command id must stay inside the routed range; a layout that does not fit is left out whole,
    // so that none of its ids lands on another provider's or outside the routing.
    std::set<int> fresh;
    // A set, because a layout id used by several controls takes one command id. With 10000 next,
    // the ids 5, 7, 5 count as two and last becomes 10001.
    for (pugi::xpath_node control : controls)
        if (control.node().attribute("Id"))
            fresh.insert(IntAttr(control.node(), "Id", -1));
    const long long last = static_cast<long long>(m_nextCommandId) + static_cast<long long>(fresh.size()) - 1;
    if (!fresh.empty() && (m_nextCommandId < kFirstCommandId || last > kLastCommandId)) {
        Refuse(L"Ribbon: the layout of \"" + provider.key + L"\" needs the command ids " +
               std::to_wstring(m_nextCommandId) + L" ... " + std::to_wstring(last) +
               L", outside 10000 ... 11000; its tab is left out.");
        return;
    }

    ToolbarTabRecord& record = provider.record;
    // The new ids follow on without gaps from here, which is what makes command id = baseId +
    // index hold. For the ids 5, 7, 5 at base 10000, layoutIds becomes {5, 7} and the third
    // control gets 10000 again.
    record.baseId = m_nextCommandId;
    std::map<int, int> mergedBars; // the layout's bar id -> the master's
    std::vector<pugi::xml_node> barsToMove;
    for (pugi::xpath_node found : controls) {
        pugi::xml_node control = found.node();
        const int layoutId = IntAttr(control, "Id", -1);
        const int index = FirstIndexOf(record.layoutIds, layoutId);
        if (index >= 0) {
            SetIntAttr(control, "Id", record.baseId + index);
            continue;
        }
        if (control.attribute("Id")) {
            record.layoutIds.push_back(layoutId);
            // Pushed together with the layout id, with -1 when there is no Icon, so that both
            // lists keep the same index.
            record.iconIndexes.push_back(IntAttr(control, "Icon", -1));
            SetIntAttr(control, "Id", m_nextCommandId++);
        }
        const int barId = IntAttr(control, "CommandBarId", -1);
        if (!control.attribute("CommandBarId") || barId == -1)
            continue;
        auto merged = mergedBars.find(barId);
        // Another control has already claimed this pop-up bar, so both end up pointing at the same
        // renumbered bar.
        if (merged != mergedBars.end()) {
            SetIntAttr(control, "CommandBarId", merged->second);
            continue;
        }
        SetIntAttr(control, "CommandBarId", m_nextBarId);
        // A bar that was already renumbered is passed over, since its new id could equal an id
        // that the layout itself uses.
        for (pugi::xpath_node candidate : document.select_nodes("//CommandBar")) {
            pugi::xml_node bar = candidate.node();
            if (!bar.attribute("BarID") || IntAttr(bar, "BarID", -1) != barId ||
                std::find(barsToMove.begin(), barsToMove.end(), bar) != barsToMove.end())
                continue;
            SetIntAttr(bar, "BarID", m_nextBarId);
            barsToMove.push_back(bar);
            mergedBars[barId] = m_nextBarId;
            ++m_nextBarId;
            break;
        }
    }
    // Copied once every control is renumbered, so the copies carry the merged ids.
    for (const pugi::xml_node& bar : barsToMove)
        m_master->innerBars.append_copy(bar);
    SetIntAttr(tab, "Id", m_nextTabId);
    record.tabId = m_nextTabId++;
    m_master->tabs.append_copy(tab);
}

void ToolbarManager::InitProviders()
{
    for (const auto& provider : m_providers) {
        // The init callback runs whether or not the layout was merged (GetTabId then answers -1).
        ToolbarInfo info{};
        if (!provider->function)
            continue;
        // The provider's function is called again for each stage (merge, icons, init), so it has
        // to give the same answers every time.
        provider->function(&info);
        if (!info.init)
            continue;
        // Stored in the provider before the call, so the pointer handed to the callback outlives
        // it.
        provider->init = std::make_unique<InitParam>(*this, *provider);
        info.init(provider->init.get());
    }
}

// Loads the master text into the ribbon, then assigns each provider's image strip to its commands.
void ToolbarManager::LoadRibbonLayout()
{
    if (!m_bars)
        return;
    std::string error;
    if (!m_bars->LoadLayout(m_master->Text(), &error)) {
        Refuse(L"Ribbon: the merged layout was not taken: " + Wide(error));
        return;
    }
    for (int i = 0; i < m_bars->TabCount(); ++i) {
        // Matched by tab id, because the tabs carry no records yet at this point.
        Provider* provider = FindByTab(m_bars->Tab(i)->Id());
        if (!provider)
            continue;
        ToolbarInfo info{};
        if (!provider->function(&info) || !info.image || info.image->isNull() || info.image->height() <= 0)
            continue;
        // The strip holds square icons side by side, so its height is the width of one: 64 x 16
        // pixels make four icons.
        const int count = info.image->width() / info.image->height();
        std::vector<int> ids(static_cast<std::size_t>(std::max(count, 0)), 0);
        const ToolbarTabRecord& record = provider->record;
        for (std::size_t n = 0; n < record.iconIndexes.size(); ++n) {
            const int k = record.iconIndexes[n];
            // Entry k of ids names the command that shows icon k, and 0 marks an icon without a
            // command. With base 10000, icon indexes {2, -1, 0} and four icons, ids becomes
            // {10002, 0, 10000, 0}. Indexes beyond the strip are ignored.
            if (k >= 0 && k < count)
                ids[static_cast<std::size_t>(k)] = record.baseId + static_cast<int>(n);
        }
        m_bars->SetIcons(*info.image, ids);
    }
}

const ToolbarTabRecord* ToolbarManager::Record(const std::wstring& key) const
{
    Provider* provider = Find(key);
    return provider ? &provider->record : nullptr;
}

compat::ui::RibbonTab* ToolbarManager::TabOf(const std::wstring& key) const
{
    Provider* provider = Find(key);
    if (!provider || !m_bars || provider->record.tabId < 0)
        return nullptr;
    for (int i = 0; i < m_bars->TabCount(); ++i)
        if (m_bars->Tab(i)->ItemData() == &provider->record)
            return m_bars->Tab(i);
    return nullptr;
}

std::string ToolbarManager::MasterLayout() const
{
    return m_master ? m_master->Text() : std::string();
}

void ToolbarManager::SetToolbarHandler(const std::wstring& key, IToolbar* toolbar)
{
    // The handler is not owned and is called until it is replaced or cleared, so it must outlive
    // its time here. A null pointer clears it.
    if (Provider* provider = Find(key); provider && TabOf(key))
        provider->record.handler = toolbar;
}

// Makes the tab visible without selecting it. A key without a tab also returns true, unlike in
// SelectToolbar and RemoveToolbar.
bool ToolbarManager::ShowToolbar(const std::wstring& key)
{
    compat::ui::RibbonTab* tab = TabOf(key);
    if (!tab)
        return true;
    if (IToolbar* handler = static_cast<ToolbarTabRecord*>(tab->ItemData())->handler) {
        Callback callback(*this, tab);
        // Called before the tab becomes visible, so the owner can set up its groups and controls
        // first.
        handler->OnShow(&callback);
    }
    if (m_bars)
        m_bars->SetTabVisible(tab, true);
    return true;
}

// Does not call OnShow; an owner that needs it must go through ShowToolbar.
bool ToolbarManager::SelectToolbar(const std::wstring& key)
{
    compat::ui::RibbonTab* tab = TabOf(key);
    if (!tab)
        return false;
    m_bars->SetTabVisible(tab, true);
    m_bars->SelectTab(tab);
    return true;
}

bool ToolbarManager::RemoveToolbar(const std::wstring& key)
{
    compat::ui::RibbonTab* tab = TabOf(key);
    if (!tab)
        return false;
    // The "Begin" tab stays visible and keeps its handler, though the method still returns true.
    // Other tabs are only hidden, not deleted, so the same key can be shown again after a new
    // SetToolbarHandler.
    if (key != kBeginKey) {
        static_cast<ToolbarTabRecord*>(tab->ItemData())->handler = nullptr;
        m_bars->SetTabVisible(tab, false);
    }
    return true;
}

bool ToolbarManager::RoutesCommand(int id)
{
    return (id >= kFirstCommandId && id <= kLastCommandId) || (id >= kFirstBoundId && id <= kLastBoundId + 1);
}

// Option button ids from 12000 up are not included, so their updates go to the frame's own update
// routing, if one is set.
bool ToolbarManager::RoutesUpdate(int id)
{
    return id >= kFirstCommandId && id <= kLastCommandId;
}

ToolbarTabRecord* ToolbarManager::SelectedRecord(compat::ui::RibbonTab** tab) const
{
    if (!m_bars)
        return nullptr;
    compat::ui::RibbonTab* selected = m_bars->SelectedTab();
    if (!selected)
        return nullptr;
    *tab = selected;
    return static_cast<ToolbarTabRecord*>(selected->ItemData());
}

// Tries the bound option buttons, then the tool functions, then the tab's handler. The
// notification must point to something that begins with a Notification, because it is read as one
// here.
void ToolbarManager::RouteCommand(int id, void* notification)
{
    compat::ui::RibbonTab* tab = nullptr;
    ToolbarTabRecord* record = SelectedRecord(&tab);
    if (!record)
        return;
    const auto* header = static_cast<const Notification*>(notification);
    if (id >= kFirstBoundId && id <= kLastBoundId) {
        auto bound = record->bound.find(id);
        if (bound != record->bound.end() && bound->second) {
            IToolbarCallback::Callback call = bound->second; // the callback may rebind itself
            Callback callback(*this, tab);
            call(header, &callback);
        }
        // An option button without a callback ends here and is not offered to the handler.
        return;
    }
    auto tool = record->toolCommands.find(id);
    if (tool != record->toolCommands.end() && tool->second) {
        // Stays null when the tab has no handler, so a tool's function must be ready for a null
        // object.
        void* object = nullptr;
        if (record->handler)
            record->handler->QueryInterface(IID_SELF, &object);
        // Copied for the same reason as above: the entry may be replaced while its function runs.
        auto call = tool->second;
        call(header, object);
        return;
    }
    const int index = id - record->baseId;
    // The bounds check drops ids that belong to another tab. With base 10040 and five layout ids,
    // 10043 reaches the handler as layoutIds[3], while 10050 is ignored.
    if (record->handler && index >= 0 && index < static_cast<int>(record->layoutIds.size())) {
        Callback callback(*this, tab);
        record->handler->OnCommand(record->layoutIds[static_cast<std::size_t>(index)], notification,
                                   &callback);
    }
}

void ToolbarManager::RouteUpdate(CommandUpdate* update)
{
    compat::ui::RibbonTab* tab = nullptr;
    ToolbarTabRecord* record = SelectedRecord(&tab);
    // RemoveToolbar can hide a tab that is still the selected one, so visibility is checked
    // separately and a hidden tab's owner gets no updates.
    if (!record || !update || !tab->IsVisible())
        return;
    const int id = update->id;
    auto tool = record->toolUpdates.find(id);
    if (tool != record->toolUpdates.end() && tool->second) {
        auto call = tool->second;
        // A tool's function sees the command id in update->id, not the tool's own command number.
        call(update);
        return;
    }
    const int index = id - record->baseId;
    if (record->handler && index >= 0 && index < static_cast<int>(record->layoutIds.size())) {
        // The handler knows only the ids of its own layout, so the id is swapped for the call and
        // put back afterwards for the caller.
        update->id = record->layoutIds[static_cast<std::size_t>(index)];
        Callback callback(*this, tab);
        record->handler->OnUpdate(update, &callback);
        update->id = id;
    }
}

bool ToolbarManager::AddToolGroup(int groupId)
{
    compat::ui::RibbonTab* tab = TabOf(kBeginKey);
    if (!tab)
        return false;
    m_bars->AddGroup(tab, groupId, QStringLiteral("工具"));
    return true;
}

bool ToolbarManager::AddToolButton(ToolButtonInfo info)
{
    compat::ui::RibbonTab* tab = TabOf(kBeginKey);
    if (!tab)
        return false;
    auto* record = static_cast<ToolbarTabRecord*>(tab->ItemData());
    // Also rejects a number that the "Begin" layout itself uses, since tools and layout share one
    // id list. This case returns false without a report.
    if (FirstIndexOf(record->layoutIds, info.command) >= 0)
        return false;
    compat::ui::RibbonGroup* group = tab->FindGroup(info.groupId);
    // The group must already exist, either from the layout or through AddToolGroup.
    if (!group)
        return false;
    const long long command = static_cast<long long>(record->baseId) + record->layoutIds.size() + 1;
    if (command > kLastCommandId) {
        Refuse(L"Ribbon: the tool button \"" + info.caption + L"\" would get the command id " +
               std::to_wstring(command) + L", outside 10000 ... 11000; it is left out.");
        return false;
    }
    m_bars->AddButton(group, static_cast<int>(command), QString::fromStdWString(info.caption),
                      QString::fromStdWString(info.tooltip), info.icon ? *info.icon : QIcon());
    record->layoutIds.push_back(info.command);
    // The button was given its icon directly, so it has no place in the image strip; the entry
    // only keeps the two lists parallel.
    record->iconIndexes.push_back(-1);
    record->toolCommands[static_cast<int>(command)] = std::move(info.onCommand);
    record->toolUpdates[static_cast<int>(command)] = std::move(info.onUpdate);
    return true;
}

// Runs from DeleteInstance and again from the destructor, where the second pass finds nothing left
// to release. The id counters are not reset, so a later BuildRibbon continues numbering where the
// last one stopped.
void ToolbarManager::Destroy()
{
    // Empty if the ribbon widget was deleted first, because QPointer clears itself; there is then
    // nothing to detach.
    if (m_bars) {
        // The sinks capture this manager and the tabs point at records inside the providers, so
        // both links must be cut before the providers are cleared.
        m_bars->SetCommandSink({});
        m_bars->SetUpdateSink({});
        for (int i = 0; i < m_bars->TabCount(); ++i)
            m_bars->Tab(i)->SetItemData(nullptr);
    }
    m_bars = nullptr;
    m_providers.clear();
    m_master.reset();
    m_built = false;
}

} // namespace shell

#pragma once

// The ribbon's owner: gathers the ribbon layouts of every toolbar provider (the program's "Begin" and "QW"
// tabs and each view's), merges them into one layout with command ids, pop-up bar ids and tab ids of its
// own so that providers cannot collide, loads that into the ribbon widget, and then routes every command
// and update of a ribbon control to the owner of the selected tab, in the id the owner wrote in its own
// layout. Everything runs on the user-interface thread.
//
// Command ids the manager gives out (and the only ones it routes):
//   10000 ... 11000  controls of the merged layouts and the tool buttons of the "Begin" tab;
//   12000 ... 12999  group option buttons bound through IToolbarCallback::BindControl: group id +
//                    30 x tab id + 12000, so a tab has room for group ids 0 ... 29;
//   16777216 upward  pop-up bars of the merged layout.
// An id that would fall outside its range is refused (the layout, button or binding is left out), logged
// and reported, so that no command reaches another owner's callback or none at all.
//
// How the main frame uses it:
//   1. It places a compat::ui::RibbonBar at its top (QMainWindow::setMenuWidget).
//   2. Before that, the providers are registered: "Begin" (BeginToolbarInfo), "QW" (QwToolbarInfo), then
//      every view key whose descriptor has a toolbar function, in plug-in tree order.
//   3. SetProblemSinks (application log, status bar), BuildRibbon(ribbon), optionally SetOtherRouting for
//      the frame's own ids; SetToolbarHandler("Begin", the frame's IToolbar, which answers IID_SELF with
//      the property device) and SelectToolbar("Begin"); then ToolHost::LoadTools.
//   4. Node messages: shown -> SetToolbarHandler + ShowToolbar, selected -> SetToolbarHandler +
//      SelectToolbar, closed -> RemoveToolbar.
//   5. At close ToolHost::UnloadTools; at exit DeleteInstance (or the owner's end of its own manager).
// The ribbon itself sends every used control to the manager and runs the update pass on its timer.

#include "app/shell/sdk/CommandUpdate.h"
#include "app/shell/sdk/IToolbar.h"
#include "compat/ui/Ribbon.h"

#include <QIcon>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace shell {

// The notification a ribbon control sends: the header that IToolbar::OnCommand and the bound callbacks
// receive, followed by the control. A handler that needs the control converts the header pointer back
// (the header is the first member of this standard-layout struct).
struct RibbonNotification {
    Notification header;
    compat::ui::RibbonControl* control = nullptr; // null for a group's option button
};

// Where refusals go: the application log and the status bar.
struct ProblemSinks {
    std::function<void(const std::wstring&)> log;
    std::function<void(const std::wstring&)> status;
};

// A tool button of the "Begin" tab (the tool host's).
struct ToolButtonInfo {
    int groupId = 0;
    int command = 0; // the tool's own command number, unique on the "Begin" tab
    const QIcon* icon = nullptr;
    std::wstring caption;
    std::wstring tooltip;
    // notification, and the object the "Begin" tab's owner answers to QueryInterface(IID_SELF)
    std::function<void(const Notification*, void*)> onCommand;
    std::function<void(CommandUpdate*)> onUpdate;
};

// The part of a provider that its ribbon tab points at.
struct ToolbarTabRecord {
    int tabId = -1;
    int baseId = 0;
    std::vector<int> layoutIds;   // entry i has the command id baseId + i
    std::vector<int> iconIndexes; // parallel to layoutIds; -1 without an Icon attribute
    std::map<int, std::function<void(const Notification*, void*)>> toolCommands;
    std::map<int, std::function<void(CommandUpdate*)>> toolUpdates;
    std::map<int, IToolbarCallback::Callback> bound;
    IToolbar* handler = nullptr; // not owned
};

class ToolbarManager {
public:
    static constexpr int kFirstCommandId = 10000;
    static constexpr int kLastCommandId = 11000;
    static constexpr int kFirstBoundId = 12000;
    static constexpr int kLastBoundId = 12999;
    static constexpr int kGroupsPerTab = 30;
    static constexpr int kFirstBarId = 1 << 24;

    // The program's one manager, made on the first call; DeleteInstance (the application object's exit)
    // destroys it.
    static ToolbarManager& GetInstance();
    static void DeleteInstance();

    ToolbarManager();
    ~ToolbarManager();
    ToolbarManager(const ToolbarManager&) = delete;
    ToolbarManager& operator=(const ToolbarManager&) = delete;

    void SetProblemSinks(ProblemSinks sinks) { m_problems = std::move(sinks); }

    // A provider under a node key; the first registration of a key wins. Registered after BuildRibbon, a
    // provider never gets a tab.
    void RegisterProvider(const std::wstring& key, ToolbarProvider provider);
    // The command id the next new layout id gets (10000 unless changed before BuildRibbon).
    void SetNextCommandId(int id) { m_nextCommandId = id; }

    // Merges every provider's layout, loads the result into bars, runs their init callbacks and hides every
    // tab. From then on the manager routes the ribbon's commands and updates in its ranges; the ribbon's
    // other ids go to the frame's own routing (SetOtherRouting). bars must outlive the manager's use of it
    // (Destroy, or the manager's end). Once; true.
    bool BuildRibbon(compat::ui::RibbonBar* bars);
    // The frame's routing for ids outside the manager's ranges (may be empty).
    void SetOtherRouting(std::function<void(int id, compat::ui::RibbonControl*)> command,
                         std::function<void(CommandUpdate*)> update);

    // The tab of a node key (a key without provider or tab does nothing).
    void SetToolbarHandler(const std::wstring& key, IToolbar* toolbar);
    bool ShowToolbar(const std::wstring& key);
    bool SelectToolbar(const std::wstring& key);
    bool RemoveToolbar(const std::wstring& key);

    // True for the ids the frame routes to RouteCommand and RouteUpdate.
    static bool RoutesCommand(int id);
    static bool RoutesUpdate(int id);
    void RouteCommand(int id, void* notification);
    void RouteUpdate(CommandUpdate* update);

    // The tool host's groups and buttons on the "Begin" tab.
    bool AddToolGroup(int groupId);
    bool AddToolButton(ToolButtonInfo info);

    // Forgets providers, master layout and ribbon; nothing may use the ribbon's tab data afterwards.
    void Destroy();

    // What the merge produced, for the frame and for tests.
    const ToolbarTabRecord* Record(const std::wstring& key) const;
    compat::ui::RibbonTab* TabOf(const std::wstring& key) const;
    std::string MasterLayout() const;
    compat::ui::RibbonBar* Ribbon() const { return m_bars.data(); }

private:
    class Provider;
    class Callback;
    class InitParam;
    struct Master;

    Provider* Find(const std::wstring& key) const;
    Provider* FindByTab(int tabId) const;
    void MergeLayout(Provider& provider);
    void InitProviders();
    void LoadRibbonLayout();
    ToolbarTabRecord* SelectedRecord(compat::ui::RibbonTab** tab) const;
    void Refuse(const std::wstring& text);

    std::vector<std::unique_ptr<Provider>> m_providers;
    QPointer<compat::ui::RibbonBar> m_bars;
    int m_nextTabId = 0;
    int m_nextCommandId = kFirstCommandId;
    int m_nextBarId = kFirstBarId;
    std::unique_ptr<Master> m_master;
    bool m_built = false;
    ProblemSinks m_problems;
    std::function<void(int, compat::ui::RibbonControl*)> m_otherCommand;
    std::function<void(CommandUpdate*)> m_otherUpdate;
};

} // namespace shell

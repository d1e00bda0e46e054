#pragma once

// The host of the tool plug-ins: every library directly in the program's tools folder may be a tool. The
// host loads them, orders them by their number, gives each a button in the "Begin" tab's tool group of
// every device family it serves, and shuts them down at the end. Everything runs on the user-interface
// thread. The main frame owns one, calls LoadTools once after the "Begin" tab exists and the frame is its
// owner, ShowToolGroupsForModel on every update of that tab, and UnloadTools while it closes.

#include "app/shell/sdk/ITools.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IToolbarCallback;
class dll_loader;

namespace shell {

class ToolbarManager;

struct ToolHostServices {
    ToolbarManager* toolbar = nullptr;
    std::function<void(MessageHook)> addHook;        // the program-wide message-hook list (may be empty)
    std::function<void(const std::wstring&)> log;    // the application log
    std::function<void(const std::wstring&)> status; // the status bar
    std::string folder;                              // the tools folder; empty: <program folder>/tools
};

class ToolHost {
public:
    explicit ToolHost(ToolHostServices services);
    ~ToolHost(); // unloads what is still loaded
    ToolHost(const ToolHost&) = delete;
    ToolHost& operator=(const ToolHost&) = delete;

    // Loads, orders and binds the tools. Only regular files named *.so directly in the tools folder are
    // loaded, each by its absolute path; one that is no regular file, does not load or lacks the entry
    // "GetInterface" is logged, reported in the status bar with its reason and skipped.
    void LoadTools();
    // Calls every tool's Exit in tool order, then frees the libraries in load order.
    void UnloadTools();

    std::size_t ToolCount() const { return m_tools.size(); }
    // The kept records, in tool order.
    std::vector<ToolInfo> Infos() const;

private:
    struct Tool {
        ITools* tool;
        ToolInfo info;
    };
    void Report(const std::wstring& text);
    void Bind();

    ToolHostServices m_services;
    std::vector<std::unique_ptr<dll_loader>> m_libraries; // load order
    std::vector<Tool> m_tools;                            // tool order
};

// Shows the "Begin" tab's groups 2 to 7 that serve the property device's model and hides the others (an
// empty or unknown model hides them all); a group the tab lacks is skipped.
void ShowToolGroupsForModel(const std::wstring& model, IToolbarCallback* bars);

} // namespace shell

/*
 * Finds tool libraries in a folder, keeps those that describe themselves as tools and puts their
 * buttons on the toolbar. LoadTools collects the tools sorted by id; Bind then initialises them in
 * that order, passes on their message hooks and adds one button for each family they serve.
 * UnloadTools, which the destructor also runs, calls Exit before the libraries go.
 * ShowToolGroupsForModel works apart from this: it shows or hides toolbar groups by device model
 * without looking at the loaded tools.
 */
#include "app/shell/toolbar/ToolHost.h"

#include "app/shell/toolbar/ToolbarManager.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/module/DllLoader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace shell {

namespace {

// Each family bit owns a group of the "Begin" tab and a range of command numbers; buttons are added in
// this order of the bits.
struct FamilyGroup {
    int bit;
    int group;
    // Added to the tool's id to form the command number. The bases lie 100 apart, so ids 0 to 99
    // keep the families' numbers distinct.
    int commandBase;
};
// A tool with id 3 and families 9 (1 + 8) gets two buttons: command 303 in group 4 and command 603
// in group 7.
constexpr FamilyGroup kFamilies[] = {{1, 4, 300}, {8, 7, 600}, {2, 5, 400}, {4, 6, 500}};
constexpr int kToolGroups[] = {4, 5, 6, 7};

std::wstring Wide(const std::string& text)
{
    return Utility::stringToWstring(text, Utility::lenientConversion);
}

// Unused model slots are null and are skipped; unused group slots are 0, which matches none of the
// groups 2 to 7.
struct ModelGroups {
    const wchar_t* models[6];
    int shown[3];
};
// Groups 2 ... 7 of the "Begin" tab per model; every group not listed for a model is hidden.
const ModelGroups kModelGroups[] = {
    {{L"QW760", L"QW760mini", L"QW720", L"QW730", L"QW770", L"QW720mini"}, {2, 4, 0}},
    {{L"QW750", L"QW780"}, {7, 0, 0}},
    {{L"QW41", L"QW41H", L"QW43", L"QW45", L"QW46", L"QW46H"}, {3, 0, 0}},
    {{L"MXR900"}, {2, 3, 6}},
};

} // namespace

ToolHost::ToolHost(ToolHostServices services) : m_services(std::move(services))
{
    if (m_services.folder.empty())
        m_services.folder = Utility::JoinPath(Utility::GetProgramFolder(), "tools");
}

ToolHost::~ToolHost()
{
    UnloadTools();
}

void ToolHost::Report(const std::wstring& text)
{
    if (m_services.log)
        m_services.log(text);
    if (m_services.status)
        m_services.status(text);
}

// Copies in the order of the tools, by ascending id; empty before loading and after unloading.
std::vector<ToolInfo> ToolHost::Infos() const
{
    std::vector<ToolInfo> infos;
    for (const Tool& tool : m_tools)
        infos.push_back(tool.info);
    return infos;
}

void ToolHost::LoadTools()
{
    namespace fs = std::filesystem;
    // The error_code overloads keep a missing or unreadable folder from throwing.
    std::error_code error;
    const fs::path folder = fs::absolute(fs::path(m_services.folder), error).lexically_normal();
    if (error || !fs::is_directory(folder, error))
        return; // no folder: no tool, no tool group
    std::vector<fs::path> candidates;
    // An error while listing ends the loop, and the libraries found up to then are still tried.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".so")
            candidates.push_back(it->path());
    // Name order, so that tools with equal numbers keep one order from start to start.
    std::sort(candidates.begin(), candidates.end());

    for (const fs::path& path : candidates) {
        const std::string text = path.string();
        // Only a regular file of this folder itself: a link could point anywhere, a folder is no library.
        fs::file_status status = fs::symlink_status(path, error);
        if (error || !fs::is_regular_file(status)) {
            Report(L"Tool " + Wide(text) + L" is not a regular file; it is skipped.");
            continue;
        }
        // Held by this pass of the loop: each continue below lets the library go again, and just
        // an accepted tool's library is kept.
        auto library = std::make_unique<dll_loader>(text);
        if (!*library) {
            Report(L"LoadLibrary " + Wide(text) + L" Error:" + Wide(library->error()));
            continue;
        }
        auto getInterface = library->function<GetToolInterfaceFunction>("GetInterface");
        if (!getInterface) {
            Report(L"Tool " + Wide(text) + L" has no entry \"GetInterface\"; it is skipped.");
            continue;
        }
        ITools* tool = getInterface();
        if (!tool)
            continue; // the library says it is no tool
        ToolInfo info;
        // A tool can decline here by returning 0; that is no error, so nothing is reported.
        if (tool->GetToolInfo(&info) == 0)
            continue;
        // Insert before the first larger id, so equal ids keep name order: files giving 5, 2, 5
        // end as 2, 5, 5 with the first 5 still ahead.
        auto place = std::find_if(m_tools.begin(), m_tools.end(),
                                  [&](const Tool& kept) { return kept.info.id > info.id; });
        m_tools.insert(place, Tool{tool, std::move(info)});
        // The tool pointer leads into this library, which therefore has to stay loaded as long as
        // the tool is listed.
        m_libraries.push_back(std::move(library));
    }
    // Done after the loop so that buttons follow the ids, not the file names.
    Bind();
}

void ToolHost::Bind()
{
    ToolbarManager* toolbar = m_services.toolbar;
    // The groups must exist before buttons are put into them; without a tool none is added.
    if (!m_tools.empty() && toolbar)
        for (int group : kToolGroups)
            toolbar->AddToolGroup(group);
    for (Tool& entry : m_tools) {
        ITools* tool = entry.tool;
        // Init runs before the tool is asked for its hook, and both happen even without a toolbar.
        tool->Init();
        if (MessageHook hook = tool->GetMessageHook(); hook && m_services.addHook)
            m_services.addHook(hook);
        if (!toolbar)
            continue;
        for (const FamilyGroup& family : kFamilies) {
            if ((entry.info.families & family.bit) == 0)
                continue;
            ToolButtonInfo button;
            button.groupId = family.group;
            button.command = family.commandBase + entry.info.id;
            button.icon = entry.info.icon;
            button.caption = entry.info.caption;
            button.tooltip = entry.info.tooltip;
            // Captures the plain tool pointer, good until the tools are unloaded. The untyped
            // object has to be an IDevice pointer, as the cast does not check it.
            button.onCommand = [tool](const Notification* header, void* object) {
                tool->OnNotify(header, static_cast<IDevice*>(object));
            };
            button.onUpdate = [tool](CommandUpdate* update) { tool->OnUpdateCmdUI(update); };
            toolbar->AddToolButton(std::move(button));
        }
    }
}

void ToolHost::UnloadTools()
{
    // Exit is code inside the library, so it must run before m_libraries is cleared. Afterwards
    // both lists are empty and a second call does nothing.
    for (Tool& entry : m_tools)
        entry.tool->Exit();
    m_tools.clear();
    m_libraries.clear();
}

void ShowToolGroupsForModel(const std::wstring& model, IToolbarCallback* bars)
{
    if (!bars)
        return;
    // Stays null for a model not in the table; names are compared whole and with case.
    const ModelGroups* match = nullptr;
    for (const ModelGroups& entry : kModelGroups)
        for (const wchar_t* name : entry.models)
            if (name && model == name)
                match = &entry;
    // For QW780 group 7 is shown and 2 to 6 are hidden; for an unknown model all six are hidden.
    // Groups the toolbar does not have are passed over.
    for (int group = 2; group <= 7; ++group) {
        bool shown = match && std::find(std::begin(match->shown), std::end(match->shown), group) !=
                                  std::end(match->shown);
        if (bars->FindGroup(group))
            bars->ShowGroup(group, shown);
    }
}

} // namespace shell

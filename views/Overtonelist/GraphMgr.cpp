/*
 * Switches a view between its modes by pairing a frame arrangement with a strategy group. Init
 * builds the frames and then the groups, which share the pane of the single frame. Update shows
 * the frame, feeds the current group and records the mode; OnSize and the toolbar calls go by that
 * record, while refresh and connect notices go to the hidden groups as well.
 */
#include "views/Overtonelist/GraphMgr.h"

#include <array>

namespace overtonelist {

namespace {

// The frame kind of each view mode: the modes without a group show the three-pane frame.
constexpr std::array<int, 7> kFrameKinds = {0, 1, 0, 1, 0, 0, 0};

// The data items each mode's group reads: sub-groups, phases, index records, none (the bar chart makes its
// own).
int DataKindOf(int mode)
{
    // Modes 0 and 2 take the default, kind 0.
    switch (mode) {
    case 4:
        return 2;
    case 5:
        return 3;
    case 6:
        return 5;
    default:
        return 0;
    }
}

} // namespace

int GraphMgr::FrameKindOf(int mode)
{
    // A mode outside the table, such as 7, gives -1; no frame is stored under that kind, so Show
    // hides them all.
    return mode >= 0 && mode < static_cast<int>(kFrameKinds.size()) ? kFrameKinds[static_cast<size_t>(mode)]
                                                                    : -1;
}

void GraphMgr::Init(QWidget* parent, CHarmContainerView* owner)
{
    m_parent = parent;
    m_owner = owner;
    m_frames.Add(0, CreateFrame(0, parent));
    m_frames.Add(1, CreateFrame(1, parent));
    if (!owner)
        return;
    const std::vector<QWidget*> panes = m_frames.Get(0)->GetPanes();
    // Modes 1 and 3 get no entry, so they show the three-pane frame with no group in it.
    for (int mode : {4, 0, 2, 5, 6})
        m_graphs[mode] = CreateGraphs(panes, *owner, mode);
}

GraphMgr::Graphs GraphMgr::CreateGraphs(const std::vector<QWidget*>& panes, CHarmContainerView& owner,
                                        int mode)
{
    LogicPtr group = CreateGroup(mode, owner);
    if (!group || panes.empty())
        return {};
    group->dataKind = DataKindOf(mode);
    auto graph = std::make_shared<IGraph>();
    graph->SetLogic(group);
    graph->SetPane(panes.front());
    return {graph};
}

void GraphMgr::Update(int mode, bool repopulate)
{
    m_frames.Show(FrameKindOf(mode));
    for (const auto& [key, graphs] : m_graphs) {
        // Iterating over a copy keeps the loop valid should a call into a strategy change the
        // stored list.
        const Graphs copy = graphs;
        for (const GraphPtr& graph : copy) {
            const LogicPtr& logic = graph->Logic();
            if (!logic)
                continue;
            // The current group gets its data before it is shown; the others are hidden without
            // new data.
            if (key == mode)
                logic->OnData(MakeDataItems(logic->dataKind), repopulate);
            logic->Show(key == mode);
        }
    }
    // Set after the loop, so until then GetCurrentGraphs still answers for the previous mode.
    m_current = mode;
}

void GraphMgr::OnSize(QRect rect)
{
    // QRect::right() is left + width - 1, while Move takes exclusive edges: a rectangle 800 wide
    // at 0 has right() 799 and passes 800.
    m_frames.Move(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    for (const GraphPtr& graph : GetCurrentGraphs())
        if (graph->Logic())
            graph->Logic()->Move(rect);
}

GraphMgr::Graphs GraphMgr::GetCurrentGraphs() const
{
    // Before the first Update no mode is current, so sizes and toolbar requests reach no group.
    if (!m_current)
        return {};
    const auto it = m_graphs.find(*m_current);
    return it == m_graphs.end() ? Graphs{} : it->second;
}

LogicPtr GraphMgr::GroupOf(int mode) const
{
    const auto it = m_graphs.find(mode);
    return it == m_graphs.end() || it->second.empty() ? nullptr : it->second.front()->Logic();
}

void GraphMgr::RefreshAll()
{
    for (const auto& [key, graphs] : m_graphs)
        for (const GraphPtr& graph : Graphs(graphs))
            if (graph->Logic())
                graph->Logic()->Refresh();
}

void GraphMgr::NotifyConnected(bool connected)
{
    for (const auto& [key, graphs] : m_graphs)
        for (const GraphPtr& graph : Graphs(graphs)) {
            const LogicPtr& logic = graph->Logic();
            if (!logic)
                continue;
            // The group's toolbar hears of the connection before the group itself does.
            if (logic->toolbar)
                logic->toolbar->OnConnect(connected);
            logic->OnConnect(connected);
        }
}

bool GraphMgr::OnToolbarUpdate(int id, QAction* control, IToolbarCallback* callbacks)
{
    // The first toolbar that returns true takes the request and ends the search.
    for (const GraphPtr& graph : GetCurrentGraphs())
        if (graph->Logic() && graph->Logic()->toolbar &&
            graph->Logic()->toolbar->OnUpdate(id, control, callbacks))
            return true;
    return false;
}

bool GraphMgr::OnToolbarCommand(int id, QAction* control, IToolbarCallback* callbacks)
{
    for (const GraphPtr& graph : GetCurrentGraphs())
        if (graph->Logic() && graph->Logic()->toolbar &&
            graph->Logic()->toolbar->OnCommand(id, control, callbacks))
            return true;
    return false;
}

} // namespace overtonelist

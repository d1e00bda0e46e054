#pragma once

// The view modes of one harmonic list view: the frame arrangements of the container, one strategy group per
// mode made when the container's window is made, and on every update the current mode's frame and group
// shown, the others hidden, and the current group handed the data. It also tells every group of a connect
// and of a refresh, and passes the ribbon requests of the strategies' controls to the current group.
// User-interface thread only.

#include "views/Overtonelist/FrameLayouts.h"
#include "views/Overtonelist/strategies/ILogic.h"

#include <map>
#include <optional>
#include <vector>

namespace overtonelist {

class GraphMgr {
public:
    using Graphs = std::vector<GraphPtr>;

    // The frame kind of each mode 0..6.
    static int FrameKindOf(int mode);

    void Init(QWidget* parent, CHarmContainerView* owner);
    Graphs CreateGraphs(const std::vector<QWidget*>& panes, CHarmContainerView& owner, int mode);

    void Update(int mode, bool repopulate);
    void OnSize(QRect rect);
    Graphs GetCurrentGraphs() const;
    void RefreshAll();
    void NotifyConnected(bool connected);

    // Ribbon requests for the ids that are not the module's own (100, 7001, 7002); true when one took it.
    bool OnToolbarUpdate(int id, QAction* control, IToolbarCallback* callbacks);
    bool OnToolbarCommand(int id, QAction* control, IToolbarCallback* callbacks);

    std::optional<int> CurrentMode() const { return m_current; }
    const FrameSet& Frames() const { return m_frames; }
    // The group of a mode, or null.
    LogicPtr GroupOf(int mode) const;

private:
    QWidget* m_parent = nullptr;
    CHarmContainerView* m_owner = nullptr;
    FrameSet m_frames;
    std::map<int, Graphs> m_graphs;
    std::optional<int> m_current;
};

} // namespace overtonelist

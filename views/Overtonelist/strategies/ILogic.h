#pragma once

// The strategies of the view modes. Every view mode is a group strategy: a half-split window with a display
// strategy (a table or a chart) in its left pane and a control strategy (the check list that chooses what
// the display shows) in its right pane, and perhaps a ribbon handler for the mode's ribbon controls. Display
// and control strategies implement the same interface. Everything runs on the user-interface thread; work a
// strategy starts goes through the view's task queue.

#include "views/Overtonelist/MetaData.h"

#include <QRect>

#include <memory>

class QAction;
class QWidget;
class IToolbarCallback;

namespace overtonelist {

class CHarmContainerView;

class ILogic {
public:
    // A view mode's ribbon controls (ids 103 to 109). A true answer ends the dispatch.
    class IToolbar {
    public:
        virtual ~IToolbar() = default;
        // Sets the state or the contents of control id.
        virtual bool OnUpdate(int id, QAction* control, IToolbarCallback* callback) = 0;
        // The user changed control id.
        virtual bool OnCommand(int id, QAction* control, IToolbarCallback* callback) = 0;
        virtual void OnConnect(bool) {}
    };

    explicit ILogic(CHarmContainerView& view) : m_view(view) {}
    virtual ~ILogic() = default;
    ILogic(const ILogic&) = delete;
    ILogic& operator=(const ILogic&) = delete;

    virtual void Show(bool visible) = 0;
    // A data pass: items are made anew for every pass and may be changed in place.
    virtual void OnData(MetaList items, bool repopulate) = 0;
    // Creates the strategy's windows in parent; true.
    virtual bool Create(QWidget* parent) = 0;
    virtual void Move(QRect rect) = 0;
    virtual void OnConnect(bool connected) = 0;
    virtual void Refresh() = 0;

    std::shared_ptr<IToolbar> toolbar;
    int dataKind = 0;

protected:
    CHarmContainerView& m_view;
};

using LogicPtr = std::shared_ptr<ILogic>;

// The holder of one strategy and the pane it lives in.
class IGraph {
public:
    QWidget* Pane() const { return m_pane; }
    // Creates the held strategy in the pane.
    void SetPane(QWidget* pane)
    {
        m_pane = pane;
        if (m_logic)
            m_logic->Create(pane);
    }
    const LogicPtr& Logic() const { return m_logic; }
    void SetLogic(LogicPtr logic) { m_logic = std::move(logic); }
    void Move(QRect rect)
    {
        if (m_logic)
            m_logic->Move(rect);
    }

private:
    QWidget* m_pane = nullptr;
    LogicPtr m_logic;
};

using GraphPtr = std::shared_ptr<IGraph>;

// The group strategy of view mode `mode` (0, 2, 4, 5, 6), or null for a mode without one.
LogicPtr CreateGroup(int mode, CHarmContainerView& view);

} // namespace overtonelist

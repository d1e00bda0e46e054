#pragma once

// The main view of a live view plug-in whose window is its implementation pane beside its control pane: the
// view object the host holds.
//     using CTrendMainView = views::LiveMainView<IQw750Display, CTrendInvokeView, TrendCtrlView>;
// Pane is the implementation pane (a LivePane with the static display name kViewName and LeaveDevice), Ctrl
// the control pane made knowing it, leftWidth the pane's column for a view width.

#include "views/host/MainView.h"
#include "views/host/SplitFrame.h"

namespace views {

template <class Display, class Pane, class Ctrl, int (*leftWidth)(int) = ThreeQuartersWidth>
class LiveMainView final : public MainView<Display> {
public:
    LiveMainView()
        : MainView<Display>(ViewShape{Pane::kViewName, [] { return new Pane; },
                                      [](LivePane* pane) { return new Ctrl(static_cast<Pane*>(pane)); },
                                      leftWidth})
    {
    }

protected:
    ~LiveMainView() override
    {
        // The device holds this object as a display and the pane's subscriptions call into the pane: both
        // end before either goes.
        if (auto* pane = dynamic_cast<Pane*>(this->Frame().Pane()))
            pane->LeaveDevice(static_cast<IAnalysis*>(this));
    }
};

} // namespace views

#pragma once

// The trend view object the host holds: the live views' main view with the trend charts (three quarters
// of the width) on the left and the control pane on the right.

#include "views/Driftline/TrendCtrlView.h"
#include "views/Driftline/TrendInvokeView.h"
#include "views/host/MainView.h"

namespace driftline {

class CTrendMainView final : public views::MainView<IQw750Display> {
public:
    CTrendMainView()
        : MainView(views::ViewShape{
              CTrendInvokeView::kViewName, [] { return new CTrendInvokeView; },
              [](views::LivePane* pane) { return new TrendCtrlView(static_cast<CTrendInvokeView*>(pane)); },
              views::ThreeQuartersWidth})
    {
    }

protected:
    ~CTrendMainView() override
    {
        // The device holds this object as a display and the pane's subscriptions call into the pane:
        // both end before either goes.
        if (auto* pane = dynamic_cast<CTrendInvokeView*>(Frame().Pane()))
            pane->LeaveDevice(static_cast<IAnalysis*>(this));
    }
};

} // namespace driftline

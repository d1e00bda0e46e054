#pragma once

// The numeric view object the host holds: the live views' main view with the tables (five sixths of the
// width) on the left and the item tree on the right.

#include "views/Readout2/NumericView.h"
#include "views/host/MainView.h"

namespace readout2 {

inline int FiveSixthsWidth(int viewWidth)
{
    return viewWidth > 0 ? viewWidth * 5 / 6 : 0;
}

class CNumericMainView final : public views::MainView<IQw750Display> {
public:
    CNumericMainView()
        : MainView(views::ViewShape{COrvixNumericView::kViewName, [] { return new COrvixNumericView; },
                                    [](views::LivePane* pane) {
                                        return new NumbericCtrlView(static_cast<COrvixNumericView*>(pane));
                                    },
                                    FiveSixthsWidth})
    {
    }

protected:
    ~CNumericMainView() override
    {
        // The device holds this object as a display and the pane's subscriptions call into the pane: both
        // end before either goes.
        if (auto* pane = dynamic_cast<COrvixNumericView*>(Frame().Pane()))
            pane->LeaveDevice(static_cast<IAnalysis*>(this));
    }
};

} // namespace readout2

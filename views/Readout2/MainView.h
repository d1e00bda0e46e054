#pragma once

// The numeric view object the host holds: the live views' main view with the tables (five sixths of the
// width) on the left and the item tree on the right.

#include "views/Readout2/NumericView.h"
#include "views/host/LiveMainView.h"

namespace readout2 {

inline int FiveSixthsWidth(int viewWidth)
{
    return viewWidth > 0 ? viewWidth * 5 / 6 : 0;
}

using CNumericMainView =
    views::LiveMainView<IQw750Display, COrvixNumericView, NumbericCtrlView, FiveSixthsWidth>;

} // namespace readout2

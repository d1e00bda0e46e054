#pragma once

// The trend view object the host holds: the live views' main view with the trend charts (three quarters
// of the width) on the left and the control pane on the right.

#include "views/Driftline/TrendCtrlView.h"
#include "views/Driftline/TrendInvokeView.h"
#include "views/host/LiveMainView.h"

namespace driftline {

using CTrendMainView = views::LiveMainView<IQw750Display, CTrendInvokeView, TrendCtrlView>;

} // namespace driftline

#pragma once

// The curve-list pane's tree of each test view: the groups and sub-groups, in the order the user finds
// them, over the curves the view built. Every curve row starts with its curve's shown state and colour.

#include "views/kit/testview/WaveCurve.h"

#include <vector>

namespace lvrt {

class CWaveShowControlView;

void FillNoLoadCurveList(CWaveShowControlView& list, const std::vector<WaveShowItem>& curves, int groupCount);
// The kind-42 curves are drawn but get no row.
void FillLoadCurveList(CWaveShowControlView& list, const std::vector<WaveShowItem>& curves, int groupCount);

} // namespace lvrt

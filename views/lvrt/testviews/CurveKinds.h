#pragma once

// The curve kinds of the ride-through test views: which quantity a curve shows, which series of the data
// set it comes from, in which store its points go and in which chart row each wave pane draws it. The
// views build their curve lists from these kinds and fill the stores after every parse.

#include "views/kit/testview/WaveCurve.h"

#include <vector>

namespace lvrt {

class CLVRTDataSet;

enum class CurveSeries { None, FullCycle, HalfCycle, Sequence, InstrumentSequence };

struct CurveKindInfo {
    int kind = 0;
    CurveSeries series = CurveSeries::None;
    bool envelope = false; // the sampled kinds: their records go to the envelope store
    int noLoadRow = 0;     // 1-based chart row of the no-load pane, 0 when it ignores the kind
    int loadRow = 0;       // 1-based chart row of the load pane, 0 when it ignores the kind
};

// The kind's entry; kinds without a source (16..21, 39 and unknown ones) answer series None, rows 0.
CurveKindInfo CurveKind(int kind);

// Fills every curve's stores from the data set in place of what they held (the views' OnDataSetReady):
// point kinds one sample per record, the sampled kinds one max/min pair per 10 ms record in their envelope.
void FillCurves(std::vector<WaveShowItem>& curves, const CLVRTDataSet& dataSet);

// The no-load view's curves: for each group and phase "U%c" (5), "U%crms" (1), "U%crms(半周期)" (3), all
// shown, phase letters a, b, c.
std::vector<WaveShowItem> BuildNoLoadCurves(int groupCount, const int* firstElements);
// The load view's curves: sixteen per phase, the DC voltage (element dcElement) and twenty-four per group.
// letters: the three phase letters ("123" unless the wiring says otherwise).
std::vector<WaveShowItem> BuildLoadCurves(int groupCount, const int* firstElements, int dcElement,
                                          const char* letters = "123");

// The chart row's trace name of a curve on the load pane: "∑(name)" on row 6, else the name.
std::wstring LoadTraceName(const WaveShowItem& curve);

} // namespace lvrt

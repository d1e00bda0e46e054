#pragma once

// The asymmetry test's chart: S1, S2, S3 and the largest unbalance so far, over the test's seconds.

#include "views/gridwarden/panes/TraceChartPane.h"

struct AsymmetryPromptInfo;

class CAsymmetryWaveView : public TraceChartPane {
public:
    enum { kS1 = 0, kS2 = 1, kS3 = 2, kMaxUnbalance = 3 };

    explicit CAsymmetryWaveView(QWidget* parent = nullptr);
    void AddFrame(const AsymmetryPromptInfo* info);
    // Sets the trace's visibility and redraws.
    void ShowTraceAndRedraw(int index, bool shown);
};

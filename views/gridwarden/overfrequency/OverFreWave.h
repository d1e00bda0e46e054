#pragma once

// The over-frequency test's chart: the measured power of every frame, and, once the first step is
// evaluated, the specified power with its upper and lower limits, over the frame count.

#include "views/gridwarden/panes/TraceChartPane.h"

struct OverFrePromptInfo;

class OverFreWave : public TraceChartPane {
public:
    // Trace indices, as the curve list numbers them.
    enum { kMeasured = 0, kUpper = 1, kTarget = 2, kLower = 3 };

    explicit OverFreWave(QWidget* parent = nullptr);
    void AddFrame(const OverFrePromptInfo* info);
};

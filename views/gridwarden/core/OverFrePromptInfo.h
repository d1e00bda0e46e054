#pragma once

// What the over-frequency test's data process publishes after every frame, and its evaluated steps.
// Observers copy the record; they never keep the pointer.

#include <string>
#include <vector>

// One evaluated frequency step.
struct OverFreStepRow {
    double measuredPower = 0; // W
    double targetPower = 0;   // W, the power the reduction prescribes for the step
    double deviation = 0;     // W, the largest |measured - target| of the step's evaluated frames
    int withinTolerance = 0;  // 1 when the deviation is below 10 % of PEMax
};

struct OverFrePromptInfo {
    std::wstring text;
    float frameCount = 0;     // frames processed before this one (the chart's x value)
    double measuredPower = 0; // W
    int statisticsOn = 0;     // 0 until the first step is evaluated, then 1 for the rest of the run
    double targetPower = 0;   // W, of the step being evaluated
    double deviation = 0;     // W, measured minus specified power of this frame (signed)
    double upperLimit = 0;    // W, target + 10 % of PEMax
    double lowerLimit = 0;    // W, target - 10 % of PEMax
    double frequency = 0;     // Hz, of this frame
    std::vector<OverFreStepRow> stepRows; // element i belongs to step i + 1
};

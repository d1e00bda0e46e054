#pragma once

// The over-frequency test's settings: the element judged, PEMax, and the frequency step the operator has
// reached, with the tick at which that step was accepted.

#include <vector>

struct OverFreSettings {
    int useGroup = 0;    // 0 a measuring channel, 1 a wiring group
    int index = 1;       // 0-based channel or group index; the status dialog sets 0 when it starts
    double maxPower = 0; // PEMax, W
    double stepTick = 0; // tick (ms) at which the current step was accepted
    int step = 0;        // frequency step 0 to 6
    // Nominal frequency of each step (Hz); step 0 is the grid before the test.
    std::vector<double> frequencies{50.0, 50.2, 50.7, 51.15, 50.7, 50.2, 50.0};
};

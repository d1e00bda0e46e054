#pragma once

#include <vector>

// The per-frame input of a data process and of its states: the test quantities of one frame in the order
// the test chose (the accuracy test puts P alone; others put P, then the frequency, ...). The view empties
// and refills it for every frame.
struct GeneralData {
    std::vector<double> values;
    // Set to 0 by the data process at the start of each frame and raised by one per value it took.
    int consumed = 0;
};

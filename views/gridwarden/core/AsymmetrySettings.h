#pragma once

// Which elements the asymmetry test reads as S1, S2 and S3: channels 1, 2 and 3 until the user chooses.

struct AsymmetrySettings {
    int useGroup[3] = {0, 0, 0}; // per S1, S2, S3: 0 a measuring channel, 1 a wiring group
    int index[3] = {0, 1, 2};    // per S1, S2, S3: 0-based channel or group index
};

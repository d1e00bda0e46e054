#pragma once

// What the asymmetry test's data process publishes after every frame and at the end of every minute.
// Observers copy the record; they never keep the pointer.

#include <string>
#include <vector>

// One minute of the test (VA).
struct AsymmetryMinuteRow {
    double s1Mean = 0;
    double s2Mean = 0;
    double s3Mean = 0;
    double diff12 = 0;    // |s1Mean - s2Mean|
    double diff23 = 0;    // |s2Mean - s3Mean|
    double diff13 = 0;    // |s1Mean - s3Mean|
    double unbalance = 0; // the largest of the three differences
};

struct AsymmetryPromptInfo {
    std::wstring text;
    float elapsed = 0; // s of the test, one frame a second
    double s1 = 0;     // VA, of the last frame
    double s2 = 0;
    double s3 = 0;
    double maxUnbalance = -999999.9;            // VA, the largest per-frame unbalance since the start
    int progress = 0;                           // percent
    std::vector<AsymmetryMinuteRow> minuteRows; // one per minute begun, at most five
};

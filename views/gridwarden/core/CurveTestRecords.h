#pragma once

// The records of the characteristic-curve test: the curve's points and segments, the live settings the
// test reads from its status pane, one result row per active-power jump and the prompt record that the
// data process publishes to its panes on every frame.

#include <string>
#include <vector>

// One point of the displacement-factor characteristic.
struct CurvePoint {
    double x = 0; // P/PEMax (the editor admits 0 to 1)
    double y = 0; // lambda (the editor admits -1 to 1; for positive P the prescribed Q has its sign)
};

// The straight line between two neighbouring points.
struct CurveSegment {
    double xFrom = 0;
    double xTo = 0;
    double slope = 0;
    double intercept = 0;
};

struct CurveTestSettings {
    int sourceKind = 0;        // 0 one measuring channel, 1 one wiring group
    int sourceIndex = 0;       // channel counted from 0, or wiring group counted from 0 (sum A is 0)
    double maxPower = 1.0;     // PEMax in W, the divisor of P/PEMax
    double qDeviation = 0.01;  // allowed |Q - qChar| in var
    double hopThreshold = 0.1; // W: a change of P by more than this is a jump
};

// One jump and its verification. Without a characteristic value the four characteristic fields hold -1.
struct CurveTestRow {
    std::wstring hopText; // "%.2fW -> %.2fW", power before and after the jump
    double P = 0;
    double S = 0;
    double lambda = 0;
    double lambdaChar = 0;
    double lambdaDiff = 0;
    double Q = 0;
    double qChar = 0;
    double qDiff = 0;
    int conforms = 0;
    int hasCharacteristic = 0;
};

struct CurvePromptInfo {
    std::wstring text;
    float elapsedSeconds = 0;
    int progress = 0; // percent of the settling wait after a jump
    int waitingAfterHop = 0;
    int verifying = 0;
    double P = 0;
    double Q = 0;
    double S = 0;
    double lambda = 0;
    // Rows 0 .. rowCount - 1 are complete; a row after them is the jump whose verification still runs
    // (only its hopText is valid).
    int rowCount = 0;
    std::vector<CurveTestRow> rows;
};

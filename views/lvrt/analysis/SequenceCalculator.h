#pragma once

// The positive sequence of one cycle of three phase voltages and currents: the fundamental of each phase by
// correlation with one cycle of sine and cosine, then the positive-sequence voltage, current, powers and the
// active and reactive currents.

#include "math/MathFunctionTable.h"
#include "views/lvrt/analysis/LvrtRecords.h"

#include <vector>

namespace lvrt {

class CSequenceCalculator {
public:
    static constexpr int kMaxSamples = 6000;
    // The positive-sequence voltage (between lines, V) below which its phase is lost in the instrument's
    // noise: 0.25 % of a 230 V grid's 398 V, well below the deepest dip judged with a voltage left (2 %,
    // 8 V). Below it the record's active and reactive currents are NaN (not measurable).
    static constexpr double kMeasurableVolts = 1.0;

    CSequenceCalculator();

    // Window of L samples per cycle; false (and L stays 2000) when L exceeds 6000 or the period lies
    // outside 0..100 s.
    bool Init(int L, const MathFunctionTable& table, double period);
    // Copies `count` samples of the group elements first..last (at most three) into phases 0..2.
    bool LoadWindows(int first, int last, const double* const* phaseVoltages,
                     const double* const* phaseCurrents, int count);
    // The record of the cycle that starts at sample `pos`.
    const SequenceRecord& Compute(int pos, double time);

    int windowLength() const { return m_L; }

private:
    int m_L = 2000;
    std::vector<double> m_u[3], m_i[3];
    std::vector<double> m_sin, m_cos;
    SequenceRecord m_record;
};

} // namespace lvrt

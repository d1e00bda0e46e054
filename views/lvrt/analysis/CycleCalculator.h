#pragma once

// The values of one window of samples, over a full cycle (mode 3: reactive power from the spectra) or half a
// cycle (mode 1: reactive power from apparent and active power): RMS values, powers, currents, power
// factors and peaks of the test group's phases, their totals and the DC element's peaks. The arithmetic
// goes through the math library's table.

#include "math/MathFunctionTable.h"
#include "views/lvrt/analysis/LvrtRecords.h"

#include <vector>

class IQwInfo;

namespace lvrt {

// Wiring codes of an element: 0 1P2W, 1 1P3W, 2 3P3W, 3 3P4W, 4 3V3A.
enum WiringCode { kWiring1P2W = 0, kWiring1P3W = 1, kWiring3P3W = 2, kWiring3P4W = 3, kWiring3V3A = 4 };

class CCycleCalculator {
public:
    static constexpr int kElements = 7;
    static constexpr int kMaxSamples = 6000;

    CCycleCalculator();

    void SetTable(const MathFunctionTable& table) { m_table = table; }
    void SetGroup(int wiring, int first, int last)
    {
        m_wiring = wiring;
        m_first = first;
        m_last = last;
    }
    void SetDcElement(int element) { m_dcElement = element; }
    // The power scaling of the group's first element (3V3A, 1P3W and 3P3W totals): applied when `on`.
    void SetPowerScaling(bool on, double factor)
    {
        m_scalingOn = on;
        m_scaling = factor;
    }

    // Copies `count` samples of all seven elements of the four arrays (each an array of 7 element arrays);
    // the phase arrays may be null (the CSV input has none). False when count exceeds 6000 or a measured
    // array is missing.
    bool LoadWindows(int count, const double* const* measuredVoltage, const double* const* measuredCurrent,
                     const double* const* phaseVoltage, const double* const* phaseCurrent);
    // The window [a, b) of length c = b - a; the previous record when b <= a or b >= 6000.
    const CycleRecord& Compute(int a, int b, int c, int mode, int dcElement, double time, double pfHint);

private:
    MathFunctionTable m_table{};
    int m_dcElement = -1;
    int m_wiring = kWiring3P4W;
    int m_first = 0;
    int m_last = 3;
    bool m_scalingOn = false;
    double m_scaling = 1.0;
    std::vector<double> m_u[kElements], m_i[kElements];
    std::vector<double> m_ui[3], m_uu[3], m_ii[3], m_corr;
    std::vector<double> m_window;
    std::vector<MathComplex> m_x, m_y;
    double m_sign[3] = {1.0, 1.0, 1.0};
    CycleRecord m_record;
};

} // namespace lvrt

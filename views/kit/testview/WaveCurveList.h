#pragma once

// What the wave curve list sees of its test view: where the user's changes go, and where the interval
// statistics come from. The grid-code views implement the same two, so one list serves both.

#include "views/kit/testview/WaveCurve.h"

namespace lvrt {

// Told on the user-interface thread, while the list's rows exist.
class IWaveCurveListOwner {
public:
    // The user ticked or cleared a curve (or its group).
    virtual void OnCurveShown(int curveId, bool shown) = 0;
    // The user chose a new colour for a curve.
    virtual void OnCurveColourChanged(int curveId, COLORREF colour) = 0;

protected:
    ~IWaveCurveListOwner() = default;
};

// Asked on the interval-measurement worker for each curve of the list.
class IGetMeasureData {
public:
    virtual WaveStatistics GetMeasure(int curveId, double t1, double t2) = 0;

protected:
    ~IGetMeasureData() = default;
};

} // namespace lvrt

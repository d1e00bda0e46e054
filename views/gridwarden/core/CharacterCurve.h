#pragma once

// The displacement-factor characteristic lambda = f(P/PEMax) of the characteristic-curve test: one curve
// per process, shared by every curve-test view, filled by the status dialog and read on the user-interface
// thread only.

#include "compat/basekit/ObserverList.h"
#include "views/gridwarden/core/CurveTestRecords.h"

#include <vector>

class ICharacterCurveUpdateNotify {
public:
    // Called after the points changed, on the thread that set them.
    virtual void OnCharacterCurveUpdate() = 0;

protected:
    ~ICharacterCurveUpdateNotify() = default;
};

class CharacterCurve {
public:
    // The process's curve, created empty on first use and destroyed at exit.
    static CharacterCurve& Instance();

    // Replaces the points (kept in the order given), rebuilds one segment per consecutive pair and tells
    // every observer, an empty list included.
    void SetPoints(const std::vector<CurvePoint>& points);

    // The characteristic at P/maxPower. Returns 1 and fills both outputs when a segment covers the ratio
    // (bounds inclusive, the earlier segment winning at a shared point); returns 0 and leaves the outputs
    // alone when none does. A segment of zero width (two points with one P/PEMax) has no finite slope and
    // is never chosen: its neighbours cover that ratio. A lambda of 0 prescribes no finite Q, so it counts
    // as no characteristic value as well; nothing infinite reaches a row, chart or file.
    int Lookup(double maxPower, double P, double& qChar, double& lambdaChar) const;

    // An observer is added once; it is not owned and removes itself before it is destroyed.
    void AddObserver(ICharacterCurveUpdateNotify* observer) { m_observers.AddObserver(observer); }
    void RemoveObserver(ICharacterCurveUpdateNotify* observer) { m_observers.RemoveObserver(observer); }

    const std::vector<CurvePoint>& points() const { return m_points; }
    const std::vector<CurveSegment>& segments() const { return m_segments; }

private:
    std::vector<CurvePoint> m_points;
    std::vector<CurveSegment> m_segments;
    basekit::ObserverList<ICharacterCurveUpdateNotify> m_observers;
};

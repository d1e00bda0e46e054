#include "views/gridwarden/core/CharacterCurve.h"

#include <cmath>

namespace {

// How far the line of a segment may miss one of its own points by rounding: far below the five decimals of
// any lambda shown, far above the few units of the last place that slope and intercept lose.
constexpr double kLambdaRounding = 1e-12;

} // namespace

CharacterCurve& CharacterCurve::Instance()
{
    static CharacterCurve curve;
    return curve;
}

void CharacterCurve::SetPoints(const std::vector<CurvePoint>& points)
{
    m_points = points;
    m_segments.clear();
    for (std::size_t a = 0; a + 1 < m_points.size(); ++a) {
        const CurvePoint& p = m_points[a];
        const CurvePoint& q = m_points[a + 1];
        CurveSegment segment{p.x, q.x, 0.0, p.y};
        // A zero-width segment keeps its place in the list (one segment per pair) with a finite line; the
        // lookup passes over it.
        if (p.x != q.x) {
            segment.slope = (p.y - q.y) / (p.x - q.x);
            segment.intercept = p.y - segment.slope * p.x;
        }
        m_segments.push_back(segment);
    }
    m_observers.ForEach([](ICharacterCurveUpdateNotify& o) { o.OnCharacterCurveUpdate(); });
}

int CharacterCurve::Lookup(double maxPower, double P, double& qChar, double& lambdaChar) const
{
    const double r = P / maxPower;
    for (const CurveSegment& s : m_segments) {
        // Written so that a ratio that is not a number (PEMax 0) matches no segment.
        if (!(s.xFrom < s.xTo) || !(r >= s.xFrom && r <= s.xTo))
            continue;
        double lambda = s.slope * r + s.intercept;
        // The line through a point at lambda 1 (or -1) can compute a few units of the last place beyond
        // it there; the operator placed 1, so 1 it is. A lambda beyond 1 read from a file stays beyond.
        if (std::fabs(lambda) > 1.0 && std::fabs(lambda) - 1.0 <= kLambdaRounding)
            lambda = std::copysign(1.0, lambda);
        const double q = std::sqrt(1.0 - lambda * lambda) * P / lambda;
        // lambda 0 (and a point read from a file beyond |lambda| 1) gives no finite Q to judge against.
        if (!std::isfinite(q))
            return 0;
        lambdaChar = lambda;
        qChar = q;
        return 1;
    }
    return 0;
}

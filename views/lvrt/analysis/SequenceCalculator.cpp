#include "views/lvrt/analysis/SequenceCalculator.h"

#include <cmath>
#include <limits>

namespace lvrt {

namespace {
// The angle step of the tables is taken from this value of 2 pi, as the instrument's firmware does, so that
// the fundamentals agree with the instrument's own to the last digit it shows.
constexpr double kTwoPi = 6.2831852;
const double kSqrt3 = std::sqrt(3.0);
} // namespace

CSequenceCalculator::CSequenceCalculator() : m_sin(kMaxSamples), m_cos(kMaxSamples)
{
    for (auto& v : m_u)
        v.assign(kMaxSamples, 0.0);
    for (auto& v : m_i)
        v.assign(kMaxSamples, 0.0);
}

bool CSequenceCalculator::Init(int L, const MathFunctionTable&, double period)
{
    m_L = 2000;
    if (L <= 0 || L > kMaxSamples || period < 0 || period > 100)
        return false;
    m_L = L;
    for (int i = 0; i < kMaxSamples; ++i) {
        m_sin[i] = std::sin(i * kTwoPi / L);
        m_cos[i] = std::cos(i * kTwoPi / L);
    }
    return true;
}

bool CSequenceCalculator::LoadWindows(int first, int last, const double* const* phaseVoltages,
                                      const double* const* phaseCurrents, int count)
{
    if (count < 0 || count > kMaxSamples || !phaseVoltages || !phaseCurrents)
        return false;
    for (int e = first; e <= last && e - first < 3; ++e) {
        if (!phaseVoltages[e] || !phaseCurrents[e])
            return false;
        std::copy(phaseVoltages[e], phaseVoltages[e] + count, m_u[e - first].begin());
        std::copy(phaseCurrents[e], phaseCurrents[e] + count, m_i[e - first].begin());
    }
    return true;
}

const SequenceRecord& CSequenceCalculator::Compute(int pos, double time)
{
    if (pos < 0 || pos + m_L > kMaxSamples)
        return m_record;
    double reU[3], imU[3], reI[3], imI[3];
    const double scale = 2.0 / m_L;
    for (int k = 0; k < 3; ++k) {
        double ru = 0, iu = 0, ri = 0, ii = 0;
        const double* u = m_u[k].data() + pos;
        const double* c = m_i[k].data() + pos;
        for (int n = 0; n < m_L; ++n) {
            ru += u[n] * m_cos[n];
            iu += u[n] * m_sin[n];
            ri += c[n] * m_cos[n];
            ii += c[n] * m_sin[n];
        }
        reU[k] = scale * ru;
        imU[k] = scale * iu;
        reI[k] = scale * ri;
        imI[k] = scale * ii;
    }
    SequenceRecord& r = m_record;
    r.U1 = std::sqrt((reU[0] * reU[0] + imU[0] * imU[0]) * 0.5);
    r.U2 = std::sqrt((reU[1] * reU[1] + imU[1] * imU[1]) * 0.5);
    r.U3 = std::sqrt((reU[2] * reU[2] + imU[2] * imU[2]) * 0.5);
    r.I1 = std::sqrt((reI[0] * reI[0] + imI[0] * imI[0]) * 0.5);
    r.I2 = std::sqrt((reI[1] * reI[1] + imI[1] * imI[1]) * 0.5);
    r.I3 = std::sqrt((reI[2] * reI[2] + imI[2] * imI[2]) * 0.5);

    // The correlation gives the conjugate phasor of a cosine-referenced wave; in that convention these are
    // the positive-sequence (a, b, c rotating forward) parts.
    const double ure = (2 * reU[0] - reU[1] - reU[2] - kSqrt3 * (imU[2] - imU[1])) / 6;
    const double uim = (2 * imU[0] - imU[1] - imU[2] - kSqrt3 * (reU[1] - reU[2])) / 6;
    const double ire = (2 * reI[0] - reI[1] - reI[2] - kSqrt3 * (imI[2] - imI[1])) / 6;
    const double iim = (2 * imI[0] - imI[1] - imI[2] - kSqrt3 * (reI[1] - reI[2])) / 6;

    r.PPos = 1.5 * (uim * iim + ure * ire);
    r.QPos = 1.5 * (ure * iim - uim * ire);
    r.SPos = std::sqrt(r.PPos * r.PPos + r.QPos * r.QPos);
    r.PFPos = r.PPos / r.SPos;
    r.UPos = std::sqrt((uim * uim + ure * ure) * 1.5);
    r.IPos = std::sqrt((iim * iim + ire * ire) * 1.5 / 3);
    // The active and reactive currents are the split of the positive-sequence current along the
    // positive-sequence voltage and across it. It holds at any voltage whose phase can be measured, a deep
    // dip's few volts included: a collapsed voltage is no reason to take the currents against an apparent
    // power seen elsewhere (a cycle of the dip before the unit's reactive current starts is at unity power
    // factor too, and the power before the dip is many times the dip's, so either gives a current that is
    // not the unit's). Below kMeasurableVolts there is no phase to split against: the currents and the
    // power factor are NaN, the mark the evaluation reads as "not measurable".
    if (r.UPos >= kMeasurableVolts) {
        r.IpPos = r.PPos / (kSqrt3 * r.UPos);
        r.IqPos = r.QPos / (kSqrt3 * r.UPos);
    } else {
        r.IpPos = r.IqPos = r.PFPos = std::numeric_limits<double>::quiet_NaN();
    }
    r.Time = time;
    return r;
}

} // namespace lvrt

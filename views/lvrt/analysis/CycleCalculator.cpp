/*
 * Turns buffered voltage and current samples into one record of RMS values, powers, peaks and
 * totals per window. LoadWindows copies the samples and builds squares and products for the
 * element group set at that moment, so the group has to be set before loading and the math table
 * before computing. Compute then sums only its own range. The record and the phase signs live in
 * the object: a returned reference shows the new values after the next call, and a sign chosen in
 * one window carries over to later ones.
 */
#include "views/lvrt/analysis/CycleCalculator.h"

#include <algorithm>
#include <cmath>

namespace lvrt {

CCycleCalculator::CCycleCalculator() : m_corr(kMaxSamples), m_window(kMaxSamples)
{
    for (int e = 0; e < kElements; ++e) {
        m_u[e].assign(kMaxSamples, 0.0);
        m_i[e].assign(kMaxSamples, 0.0);
    }
    for (int k = 0; k < 3; ++k) {
        m_ui[k].assign(kMaxSamples, 0.0);
        m_uu[k].assign(kMaxSamples, 0.0);
        m_ii[k].assign(kMaxSamples, 0.0);
    }
    // A real signal of c samples has c / 2 + 1 distinct bins, at most 3001 here.
    m_x.resize(kMaxSamples / 2 + 1);
    m_y.resize(kMaxSamples / 2 + 1);
}

bool CCycleCalculator::LoadWindows(int count, const double* const* measuredVoltage,
                                   const double* const* measuredCurrent, const double* const*,
                                   const double* const*)
{
    if (count < 0 || count > kMaxSamples || !measuredVoltage || !measuredCurrent)
        return false;
    for (int e = 0; e < kElements; ++e) {
        // A null element is skipped and keeps the samples of an earlier load, as does everything
        // beyond `count`.
        if (measuredVoltage[e])
            std::copy(measuredVoltage[e], measuredVoltage[e] + count, m_u[e].begin());
        if (measuredCurrent[e])
            std::copy(measuredCurrent[e], measuredCurrent[e] + count, m_i[e].begin());
    }
    // The product series cover all 6000 samples whatever was loaded, so that a window only sums a range.
    for (int e = m_first; e <= m_last && e < kElements && e - m_first < 3; ++e) {
        // `e` is the element and `k` its slot in the group: with a first element of 3, elements 3,
        // 4 and 5 fill slots 0, 1 and 2.
        const int k = e - m_first;
        for (int n = 0; n < kMaxSamples; ++n) {
            m_uu[k][n] = m_u[e][n] * m_u[e][n];
            m_ii[k][n] = m_i[e][n] * m_i[e][n];
            m_ui[k][n] = m_u[e][n] * m_i[e][n];
        }
    }
    // With 3V3A the first two elements measure against phase 3, whose voltage is -(u0 + u1) / 3: the
    // correction is the power the sum of the currents carries at that voltage.
    const int f = m_first;
    if (f >= 0 && f + 2 < kElements)
        for (int n = 0; n < kMaxSamples; ++n)
            m_corr[n] = (m_i[f][n] + m_i[f + 1][n] + m_i[f + 2][n]) * (-(m_u[f][n] + m_u[f + 1][n]) / 3);
    return true;
}

const CycleRecord& CCycleCalculator::Compute(int a, int b, int c, int mode, int dcElement, double time,
                                             double pfHint)
{
    // A refused window returns the last record untouched, its time included. `c` is checked
    // separately because the transforms read c samples from `a`, whatever `b` is.
    if (b <= a || b >= kMaxSamples || a < 0 || c <= 0 || a + c > kMaxSamples)
        return m_record;
    const MathFunctionTable& t = m_table;
    CycleRecord& r = m_record;
    const int phases = (m_wiring == kWiring3P4W || m_wiring == kWiring3V3A) ? 3 : 1;
    const double n = b - a;
    for (int k = 0; k < phases; ++k) {
        double suu = 0, sii = 0, sui = 0;
        for (int j = a; j < b; ++j) {
            suu += m_uu[k][j];
            sii += m_ii[k][j];
            sui += m_ui[k][j];
        }
        r.U[k] = std::sqrt(suu / n);
        r.I[k] = std::sqrt(sii / n);
        r.P[k] = sui / n;
    }
    for (int k = 0; k < phases; ++k) {
        const int e = m_first + k;
        r.S[k] = t.Multiply(r.U[k], r.I[k]);
        // Keeps the divisor of the power factor away from zero when voltage or current is zero.
        const double s = r.S[k] == 0 ? 1.0 : r.S[k];
        r.PF[k] = t.DivideE(r.P[k], s);
        if (mode == 3) {
            const MathFftHandle fft = t.FftCreate(static_cast<uint32_t>(c));
            t.RectWindow(m_window.data(), static_cast<uint32_t>(c), 0, static_cast<uint32_t>(c));
            const uint32_t bins = static_cast<uint32_t>(c / 2 + 1);
            // Stays 0 when the transform cannot be created or fails.
            double q = 0;
            if (fft != kMathFftInvalidHandle &&
                t.FftExecute(fft, m_u[e].data() + a, c, m_x.data(), bins, m_window.data(), c) == 0 &&
                t.FftExecute(fft, m_i[e].data() + a, c, m_y.data(), bins, m_window.data(), c) == 0) {
                // The scale is a single-precision value, as the instrument's own computation has it.
                const double scale = static_cast<float>(std::sqrt(2.0) / c);
                // With an unscaled transform a sine of amplitude A stands in its bin as A * c / 2;
                // times sqrt(2) / c this gives A / sqrt(2), its RMS value.
                for (uint32_t j = 0; j < bins; ++j) {
                    m_x[j].re *= scale;
                    m_x[j].im *= scale;
                    m_y[j].re *= scale;
                    m_y[j].im *= scale;
                }
                t.SpectrumCrossImag(m_x.data(), m_y.data(), bins, &q);
            }
            t.FftDestroy(fft);
            r.Q[k] = q;
        } else {
            r.Q[k] = std::fabs(s - r.P[k]) < 1e-6 ? 0.0 : t.ScaledSqrtDiff(m_sign[k], s, r.P[k]);
        }
        // The sign may change only where reactive power is nearly zero. Q is already computed, so
        // the new sign counts from the next window on.
        if (m_sign[k] * pfHint < 0 && std::fabs(r.Q[k] / s) < 0.001)
            m_sign[k] = pfHint;
        r.Ip[k] = r.P[k] / r.U[k];
        r.Iq[k] = r.Q[k] / r.U[k];
        const auto [uMin, uMax] = std::minmax_element(m_u[e].begin() + a, m_u[e].begin() + b);
        const auto [iMin, iMax] = std::minmax_element(m_i[e].begin() + a, m_i[e].begin() + b);
        r.UMax[k] = *uMax;
        r.UMin[k] = *uMin;
        r.IMax[k] = *iMax;
        r.IMin[k] = *iMin;
    }
    // An element set through SetDcElement takes precedence over the argument.
    const int dc = (m_dcElement >= 0 && m_dcElement < kElements) ? m_dcElement : dcElement;
    if (dc >= 0 && dc < kElements) {
        const auto [dMin, dMax] = std::minmax_element(m_u[dc].begin() + a, m_u[dc].begin() + b);
        r.UMax[3] = *dMax;
        r.UMin[3] = *dMin;
    }
    if (m_wiring != kWiring1P2W) {
        r.UAvg = t.MeanOf3(r.U[0], r.U[1], r.U[2]);
        r.IAvg = t.MeanOf3B(r.I[0], r.I[1], r.I[2]);
        double divisor = 0;
        if (m_wiring == kWiring3P4W) {
            r.PTotal = t.SumOf3(r.P[0], r.P[1], r.P[2]);
            r.QTotal = t.SumOf3C(r.Q[0], r.Q[1], r.Q[2]);
            r.STotal = mode == 3 ? t.SumOf3B(r.S[0], r.S[1], r.S[2]) : t.HypotB(r.PTotal, r.QTotal);
            divisor = 3 * r.UAvg;
        } else {
            double corr = 0;
            for (int j = a; j < b; ++j)
                corr += m_corr[j];
            r.PTotal = t.SumOf2(r.P[0], r.P[1]) + corr / n;
            // Scaling comes after the correction and so also reaches the active current and power
            // factor derived from this total.
            if (m_scalingOn)
                r.PTotal *= m_scaling;
            r.QTotal = t.SumOf2B(r.Q[0], r.Q[1]);
            r.STotal = mode == 3 ? t.HypotB(r.PTotal, r.QTotal) : t.ThirdSqrt3SumOf3(r.S[0], r.S[1], r.S[2]);
            // For line voltages: 400 V and 6928 W give 6928 / (1.732 * 400) = 10 A.
            divisor = std::sqrt(3.0) * r.UAvg;
        }
        r.IpTotal = r.PTotal / divisor;
        r.IqTotal = r.QTotal / divisor;
        r.PFTotal = r.STotal == 0 ? 0.0 : t.DivideE(r.PTotal, r.STotal);
    }
    r.Time = time;
    return r;
}

} // namespace lvrt

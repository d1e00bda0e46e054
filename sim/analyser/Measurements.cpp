/*
 * Turns a simulated signal into the figures a power analyser would show for its elements,
 * three-element groups and a motor. The constructor does all the work and the accessors then just
 * read the stored results. Its steps depend on one another: element values come first, groups add
 * up their members' values, and the motor takes its electrical input from group 0. Within an
 * element, samples of the waveform give the normal and power values, phasors give the by-order and
 * harmonic values, and the integration values reuse the first set.
 */
#include "sim/analyser/Measurements.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim::analyser {

using namespace layout;

namespace {

constexpr double kRad = 180.0 / std::numbers::pi;
// The sum over a whole period is exact for squares and products of low orders: order 13 squared
// reaches order 26, far below 4096. Peaks are the largest sample, so they are only as fine as this
// grid.
constexpr int kPointsPerPeriod = 4096;

// A zero denominator gives 0, so an idle element reports zeros rather than infinities or NaN. The
// test is exact: a tiny denominator still divides.
double Ratio(double num, double den)
{
    return den == 0.0 ? 0.0 : num / den;
}

// Rounding can push p / s just past 1, where acos would return NaN, hence the clamp. The angle
// runs from 0 to 180 without a sign: a ratio of 0.5 gives 60, and -1 gives 180.
double PhiDeg(double p, double s)
{
    if (s == 0.0)
        return 0.0;
    return std::acos(std::clamp(p / s, -1.0, 1.0)) * kRad;
}

} // namespace

Measurements::Measurements(const SignalModel& model, std::uint32_t groups, bool motor,
                           std::uint32_t orderCount)
    : m_orderCount(orderCount), m_elements(model.elements()), m_groups(groups)
{
    for (std::uint32_t e = 0; e < model.elements(); ++e)
        computeElement(model, e);
    // Groups gather the elements three by three (three-phase wiring); a group past the elements stays empty.
    for (std::uint32_t g = 0; g < groups; ++g) {
        // With 5 elements, group 1 gets elements 3 and 4, and group 2 would start at 6 and get
        // none.
        for (std::uint32_t e = 3 * g; e < std::min(3 * g + 3, model.elements()); ++e)
            m_groups[g].members.push_back(e);
        computeGroup(g);
    }
    if (motor) {
        m_motor.present = true;
        auto& m = m_motor.values;
        // Revolutions per minute to radians per second, so that omega times newton metres is
        // watts; 1500 rpm, for instance, would be 157.08 rad/s.
        const double omega = 2.0 * std::numbers::pi * SignalModel::kSpeedRpm / 60.0;
        m[speed] = SignalModel::kSpeedRpm;
        m[torque] = SignalModel::kTorqueNm;
        m[sync_sp] = SignalModel::kSyncSpeedRpm;
        m[pm] = omega * SignalModel::kTorqueNm;
        m[slip] = (SignalModel::kSyncSpeedRpm - SignalModel::kSpeedRpm) / SignalModel::kSyncSpeedRpm * 100.0;
        // Without a group the input values stay 0, and Ratio then makes ke, kt and efficiency 0 as
        // well.
        if (!m_groups.empty()) {
            const auto& a = m_groups[0].sums;
            m[u_in] = a[sigma_u_rms];
            m[i_in] = a[sigma_i_rms];
            m[p_in] = a[sigma_p];
        }
        m[ke] = Ratio(m[u_in], SignalModel::kSpeedRpm / 1000.0);
        m[kt] = Ratio(SignalModel::kTorqueNm, m[i_in]);
        m[losser] = m[p_in] - m[pm];
        m[efficiency] = Ratio(m[pm], m[p_in]) * 100.0;
    }
}

void Measurements::computeElement(const SignalModel& model, std::uint32_t e)
{
    ElementValues& v = m_elements[e];
    auto& n = v.normal;

    // One period, densely sampled: every component up to order 13 integrates exactly.
    const double period = 1.0 / SignalModel::kFrequency;
    double su = 0, si = 0, suu = 0, sii = 0, sau = 0, sai = 0, sp = 0;
    // The starting extremes lie beyond any real signal, so the first sample replaces them.
    double umax = -1e300, umin = 1e300, imax = -1e300, imin = 1e300, pmax = -1e300;
    for (int k = 0; k < kPointsPerPeriod; ++k) {
        // k stops one short of the full period, because the point at its end equals the one at t =
        // 0 and would be counted twice.
        const double t = period * k / kPointsPerPeriod;
        const double u = model.voltage(e, t);
        const double i = model.current(e, t);
        su += u;
        si += i;
        suu += u * u;
        sii += i * i;
        sau += std::abs(u);
        sai += std::abs(i);
        sp += u * i;
        umax = std::max(umax, u);
        umin = std::min(umin, u);
        imax = std::max(imax, i);
        imin = std::min(imin, i);
        pmax = std::max(pmax, u * i);
    }
    const double count = kPointsPerPeriod;
    // This is 1.1107: a 230 V sine has a rectified mean of 207.07 V, and the product is 230 V
    // again. For other shapes u_mn and u_rms differ.
    const double meanCal = std::numbers::pi / (2.0 * std::sqrt(2.0)); // rectified mean read as rms of a sine
    n[u_freq] = SignalModel::kFrequency;
    n[i_freq] = SignalModel::kFrequency;
    n[u_rms] = std::sqrt(suu / count);
    n[i_rms] = std::sqrt(sii / count);
    n[u_dc] = su / count;
    n[i_dc] = si / count;
    n[u_rmn] = sau / count;
    n[i_rmn] = sai / count;
    n[u_mn] = n[u_rmn] * meanCal;
    n[i_mn] = n[i_rmn] * meanCal;
    n[u_pk_p] = umax;
    n[i_pk_p] = imax;
    n[u_pk_n] = umin;
    n[i_pk_n] = imin;
    // The larger peak of either polarity counts, so umin is negated before the comparison.
    n[u_cf] = Ratio(std::max(umax, -umin), n[u_rms]);
    n[i_cf] = Ratio(std::max(imax, -imin), n[i_rms]);
    n[u_ff] = Ratio(n[u_rms], n[u_rmn]);
    n[i_ff] = Ratio(n[i_rms], n[i_rmn]);
    // Rounding can leave a pure DC signal slightly below zero here, which the square root could
    // not take.
    n[u_rmc] = std::sqrt(std::max(0.0, n[u_rms] * n[u_rms] - n[u_dc] * n[u_dc]));
    // A scenario's frequency and crest factor are reported as it gives them.
    const std::optional<SignalModel::Reported>& reported = model.reported(e);
    // The sampling above still uses kFrequency; only the displayed figures change. The current's
    // crest factor stays the sampled one, and uThd is taken over further down.
    if (reported) {
        n[u_freq] = reported->frequency;
        n[i_freq] = reported->frequency;
        n[u_cf] = reported->uCf;
    }
    n[p] = sp / count;
    n[pc] = n[p];
    n[p_pk_p] = pmax;

    // Reactive power takes the sign of the fundamental's (inductive load: positive).
    const double s = n[u_rms] * n[i_rms];
    // With U = 230 V at 0 degrees and I = 10 A at -60, U times conj(I) is 2300 VA at +60, so a
    // lagging current gives a positive imaginary part.
    const std::complex<double> s1 = model.voltageAt(e, 1) * std::conj(model.currentAt(e, 1));
    // The size comes from the total s and p, so distortion counts in it too; it can differ from
    // tot_q, which adds the reactive powers of the orders.
    const double q = std::copysign(std::sqrt(std::max(0.0, s * s - n[p] * n[p])), s1.imag());
    v.power[pw_s] = s;
    v.power[pw_q] = q;
    v.power[pw_lambda] = Ratio(n[p], s);
    v.power[pw_phi] = std::copysign(PhiDeg(n[p], s), q);

    // By order.
    const std::uint32_t orders = m_orderCount;
    for (auto& a : v.byOrder)
        a.assign(orders, 0.0f);
    // The two complex arrays need two floats per order, so they are resized after the common loop.
    v.byOrder[ha_u_fft].assign(2 * orders, 0.0f);
    v.byOrder[ha_i_fft].assign(2 * orders, 0.0f);
    v.uRms.assign(orders, 0);
    v.iRms.assign(orders, 0);
    v.p.assign(orders, 0);
    v.s.assign(orders, 0);
    v.q.assign(orders, 0);
    v.phiDeg.assign(orders, 0);
    for (std::uint32_t h = 0; h < orders; ++h) {
        const std::complex<double> U = model.voltageAt(e, static_cast<int>(h));
        const std::complex<double> I = model.currentAt(e, static_cast<int>(h));
        const double um = std::abs(U), im = std::abs(I);
        // DC has no phase, so the plain product keeps the sign of its power, while um and im lose
        // theirs.
        const std::complex<double> S = h == 0 ? U * I : U * std::conj(I);
        const double phi = h == 0 ? 0.0 : std::arg(S) * kRad;
        v.uRms[h] = um;
        v.iRms[h] = im;
        v.p[h] = S.real();
        v.s[h] = um * im;
        v.q[h] = h == 0 ? 0.0 : S.imag();
        v.phiDeg[h] = phi;
        // The phasors are rms values; the factor turns them into amplitudes, 230 V into 325.27 V.
        // For DC both are the same.
        const double peak = h == 0 ? 1.0 : std::sqrt(2.0);
        v.byOrder[ha_u_fft][2 * h] = static_cast<float>(peak * U.real());
        v.byOrder[ha_u_fft][2 * h + 1] = static_cast<float>(peak * U.imag());
        v.byOrder[ha_i_fft][2 * h] = static_cast<float>(peak * I.real());
        v.byOrder[ha_i_fft][2 * h + 1] = static_cast<float>(peak * I.imag());
        // Narrows to float for the arrays; the totals below use the double copies, so they don't
        // collect that rounding.
        auto put = [&](HarmonicArray a, double x) { v.byOrder[a][h] = static_cast<float>(x); };
        const double z = Ratio(um, im);
        put(ha_u_magnitude, peak * um);
        put(ha_i_magnitude, peak * im);
        put(ha_phi_u, h == 0 ? 0.0 : std::arg(U) * kRad);
        put(ha_phi_i, h == 0 ? 0.0 : std::arg(I) * kRad);
        put(ha_phi, phi);
        put(ha_u, um);
        put(ha_i, im);
        put(ha_p, v.p[h]);
        put(ha_s, v.s[h]);
        put(ha_q, v.q[h]);
        put(ha_lambda, Ratio(v.p[h], v.s[h]));
        put(ha_z, z);
        // Series form from z and phi, then parallel form from the powers. For 230 V, 10 A and 60
        // degrees: z = 23, rs = 11.5, xs = 19.92, rp = 52900 / 1150 = 46.
        put(ha_rs, z * std::cos(phi / kRad));
        put(ha_xs, z * std::sin(phi / kRad));
        put(ha_rp, Ratio(um * um, v.p[h]));
        put(ha_xp, Ratio(um * um, v.q[h]));
    }
    // With fewer than two orders there is no fundamental, and Ratio turns the values relative to
    // it into 0.
    const double u1 = orders > 1 ? v.uRms[1] : 0.0;
    const double i1 = orders > 1 ? v.iRms[1] : 0.0;
    const double p1 = orders > 1 ? v.p[1] : 0.0;
    // Needs order 1, hence a second pass. Order 1 itself reads 100, and 11.5 V on 230 V reads 5.
    for (std::uint32_t h = 0; h < orders; ++h) {
        v.byOrder[ha_uhdf][h] = static_cast<float>(Ratio(v.uRms[h], u1) * 100.0);
        v.byOrder[ha_ihdf][h] = static_cast<float>(Ratio(v.iRms[h], i1) * 100.0);
        v.byOrder[ha_phdf][h] = static_cast<float>(Ratio(v.p[h], p1) * 100.0);
    }

    auto& hs = v.harmonic;
    double uh2 = 0, ih2 = 0, ph = 0, hvfSum = 0, hcfSum = 0, thfU = 0, thfI = 0, tifU = 0, tifI = 0;
    double tu = 0, ti = 0, tp = 0, tq = 0;
    for (std::uint32_t h = 0; h < orders; ++h) {
        tu += v.uRms[h] * v.uRms[h];
        ti += v.iRms[h] * v.iRms[h];
        tp += v.p[h];
        tq += v.q[h];
        // The totals above take in DC and the fundamental; the distortion sums below start at
        // order 2.
        if (h < 2)
            continue;
        uh2 += v.uRms[h] * v.uRms[h];
        ih2 += v.iRms[h] * v.iRms[h];
        ph += v.p[h];
        // Telephone weighting grows with frequency; a simple rising weight keeps the factors plausible.
        const double w = h * SignalModel::kFrequency / 800.0;
        thfU += (w * v.uRms[h]) * (w * v.uRms[h]);
        thfI += (w * v.iRms[h]) * (w * v.iRms[h]);
        tifU += (5.0 * h * v.uRms[h]) * (5.0 * h * v.uRms[h]);
        tifI += (5.0 * h * v.iRms[h]) * (5.0 * h * v.iRms[h]);
        // hvf divides by the order and hcf doesn't: a fifth order of 5 % alone gives sqrt(0.0025 /
        // 5) = 2.24 % for hvf but 5 % for hcf.
        if (h <= 13) {
            hvfSum += Ratio(v.uRms[h], u1) * Ratio(v.uRms[h], u1) / h;
            hcfSum += Ratio(v.iRms[h], i1) * Ratio(v.iRms[h], i1);
        }
    }
    // The scenario's figure is already in percent, so it is not scaled. The current's distortion
    // still comes from the phasors.
    hs[uthd] = model.reported(e) ? model.reported(e)->uThd : Ratio(std::sqrt(uh2), u1) * 100.0;
    hs[ithd] = Ratio(std::sqrt(ih2), i1) * 100.0;
    hs[pthd] = Ratio(ph, p1) * 100.0;
    hs[uthf] = Ratio(std::sqrt(thfU), std::sqrt(tu)) * 100.0;
    hs[ithf] = Ratio(std::sqrt(thfI), std::sqrt(ti)) * 100.0;
    hs[utif] = Ratio(std::sqrt(tifU), std::sqrt(tu));
    hs[itif] = Ratio(std::sqrt(tifI), std::sqrt(ti));
    hs[hvf] = std::sqrt(hvfSum) * 100.0;
    hs[hcf] = std::sqrt(hcfSum) * 100.0;
    hs[u_hc] = std::sqrt(uh2);
    hs[i_hc] = std::sqrt(ih2);
    hs[u_fc] = u1;
    hs[i_fc] = i1;
    hs[tot_u] = std::sqrt(tu);
    hs[tot_i] = std::sqrt(ti);
    hs[tot_p] = tp;
    // The product of the total rms values, not the sum of the orders' apparent powers.
    hs[tot_s] = std::sqrt(tu) * std::sqrt(ti);
    hs[tot_q] = tq;
    hs[tot_lambda] = Ratio(tp, hs[tot_s]);
    hs[tot_phi] = PhiDeg(tp, hs[tot_s]);

    // 60 seconds are 1/60 hour, so a steady 600 W gives 10 Wh.
    const double hours = kIntegrationSeconds / 3600.0;
    auto& in = v.integration;
    in[wp] = n[p] * hours;
    in[wp_f] = in[wp];
    in[ws] = s * hours;
    in[wq] = q * hours;
    in[iq] = n[i_rms] * hours;
    in[iq_f] = in[iq];
    in[p_dc] = n[u_dc] * n[i_dc] * hours;
    in[p_dc_f] = in[p_dc];
    in[p_max] = pmax;
    in[eff_mppt_s] = 99.2;
    in[eff_mppt_d] = 98.7;
}

// Adds onto sums that start at zero, so it must run once per group, after the elements are
// computed.
void Measurements::computeGroup(std::uint32_t g)
{
    GroupValues& gv = m_groups[g];
    if (gv.members.empty())
        return;
    auto& s = gv.sums;
    // Counts the real members, so a last group of two averages over two. Voltages of 230, 230 and
    // 200 V give 220 V.
    const double count = static_cast<double>(gv.members.size());
    for (std::uint32_t e : gv.members) {
        const ElementValues& v = m_elements[e];
        // Three-phase sums: voltages and currents averaged, powers added.
        s[sigma_u_rms] += v.normal[u_rms] / count;
        s[sigma_u_mn] += v.normal[u_mn] / count;
        s[sigma_u_dc] += v.normal[u_dc] / count;
        s[sigma_u_rmn] += v.normal[u_rmn] / count;
        s[sigma_i_rms] += v.normal[i_rms] / count;
        s[sigma_i_mn] += v.normal[i_mn] / count;
        s[sigma_i_dc] += v.normal[i_dc] / count;
        s[sigma_i_rmn] += v.normal[i_rmn] / count;
        s[sigma_p] += v.normal[p];
        s[sigma_s] += v.power[pw_s];
        s[sigma_q] += v.power[pw_q];
        s[sigma_pc] += v.normal[pc];
        if (m_orderCount > 1) {
            s[sigma_u_1] += v.uRms[1] / count;
            s[sigma_i_1] += v.iRms[1] / count;
            s[sigma_p_1] += v.p[1];
            s[sigma_s_1] += v.s[1];
            s[sigma_q_1] += v.q[1];
        }
        s[sigma_u_t] += v.harmonic[tot_u] / count;
        s[sigma_i_t] += v.harmonic[tot_i] / count;
        s[sigma_p_t] += v.harmonic[tot_p];
        s[sigma_s_t] += v.harmonic[tot_s];
        s[sigma_q_t] += v.harmonic[tot_q];
        // Copies by index, so the group's integration fields must stand in the same order as the
        // first ones of the element.
        for (std::size_t k = 0; k < kIntegGroupFields; ++k)
            gv.integration[k] += v.integration[k];
    }
    // Ratios are taken from the finished sums, not averaged over the members: 1000 W and 0 W at
    // 1000 VA apiece give 0.5.
    s[sigma_lambda] = Ratio(s[sigma_p], s[sigma_s]);
    s[sigma_phi] = PhiDeg(s[sigma_p], s[sigma_s]);
    s[sigma_lambda_1] = Ratio(s[sigma_p_1], s[sigma_s_1]);
    s[sigma_lambda_t] = Ratio(s[sigma_p_t], s[sigma_s_t]);
}

} // namespace sim::analyser

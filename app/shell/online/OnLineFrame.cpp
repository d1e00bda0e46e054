/*
 * Converts one device's record into its half of the shared online frame, with reserved values for
 * whatever is absent. Each fill rewrites every U, I, P and motor slot of that half, so nothing
 * from an earlier update survives; eta is left alone.
 */
#include "app/shell/online/OnLineFrame.h"

#include "base/records/QwDataEx.h"

#include <cmath>

namespace online {

OnLineFrame EmptyFrame()
{
    // The empty initialiser is what sets eta to 0; the loops below replace the other members.
    OnLineFrame f{};
    for (int k = 0; k < 20; ++k)
        f.U[k] = f.I[k] = f.P[k] = kNotMeasured;
    for (int d = 0; d < 2; ++d)
        f.Pm[d] = f.absPm[d] = f.negPm[d] = f.Speed[d] = f.Torque[d] = kNoData;
    return f;
}

bool IsReserved(double x, double v)
{
    // Neighbouring doubles near 9.9e37 lie about 1.9e22 apart, so for the reserved values this is
    // an exact match; NaN gives false.
    return std::fabs(static_cast<long double>(x) - static_cast<long double>(v)) < 1e-7L;
}

void FillFrame(OnLineFrame& frame, int d, const DeviceLayout& layout, const QW_DATA_EX& record)
{
    // For d = 1 this is 10, so element 1 lands at index 10 and group A at 17.
    const int base = kPerDevice * d;
    for (int e = 0; e < kElements; ++e) {
        const int k = base + e;
        frame.U[k] = frame.I[k] = frame.P[k] = kNotMeasured;
        if (!layout.elements[e])
            continue;
        // An element the record does not carry stays not measured.
        if (const auto normal = record.get(qwdataex::normal, static_cast<uint32_t>(e))) {
            frame.U[k] = normal->u_rms;
            frame.I[k] = normal->i_rms;
            frame.P[k] = normal->p;
        }
    }
    const uint32_t groups = record.get(qwdataex::group_count);
    for (int g = 0; g < kGroups; ++g) {
        const int k = base + kElements + g;
        frame.U[k] = frame.I[k] = frame.P[k] = kNotMeasured;
        // With a count of 2, group C (g = 2) stays not measured.
        if (static_cast<uint32_t>(g) >= groups)
            continue;
        if (const auto sigma = record.get(qwdataex::sigma, static_cast<uint32_t>(g))) {
            frame.U[k] = sigma->sigma_u_rms;
            frame.I[k] = sigma->sigma_i_rms;
            frame.P[k] = sigma->sigma_p;
        }
    }
    if (layout.motor == '1') {
        const QwMotorData motor = record.get(qwdataex::motor);
        frame.Pm[d] = motor.pm;
        frame.absPm[d] = std::fabs(motor.pm);
        // A pm of -50 gives 50 in both absPm and negPm.
        frame.negPm[d] = -motor.pm;
        frame.Speed[d] = motor.speed;
        frame.Torque[d] = motor.torque;
    } else {
        frame.Pm[d] = frame.absPm[d] = frame.negPm[d] = frame.Speed[d] = frame.Torque[d] = kNoData;
    }
}

} // namespace online

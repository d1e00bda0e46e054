#pragma once

// The online frame: one update of each of the two analysers of the online test, joined, with the
// efficiency quotients derived from them. 76 doubles (608 bytes), copied by value between the acquisition
// threads, the user-interface thread, the live list and the store.

#include <cstdint>

class QW_DATA_EX;

namespace online {

// An item that is not measured: the single-precision 9.91e37 widened to double (prints as "------").
inline constexpr double kNotMeasured = static_cast<double>(9.91e37f);
// The instrument's "no data" value; the online test marks missing motor data with it.
inline constexpr double kNoData = 9.89e37;

// Elements per device and wiring groups per device in the frame.
inline constexpr int kElements = 7;
inline constexpr int kGroups = 3;
inline constexpr int kPerDevice = kElements + kGroups;

struct OnLineFrame {
    // Index 0 to 6 device 1 elements 1 to 7, 7 to 9 device 1 groups A to C, 10 to 19 the same for device 2.
    double U[20];
    double I[20];
    double P[20];
    double Pm[2];
    double absPm[2];
    double negPm[2];
    double eta[6];
    double Speed[2];
    double Torque[2];
};
static_assert(sizeof(OnLineFrame) == 608, "the online frame is 76 doubles");

// What the online test knows of one device: seven element-installed bytes and the motor character ('1'
// when the device has a motor card).
struct DeviceLayout {
    std::uint8_t elements[kElements] = {};
    char motor = '0';
};

// A frame whose every item is not measured (motor items: no data) and whose quotients are 0.
OnLineFrame EmptyFrame();

// Fills device d's part (d = 0 for device 1, 1 for device 2) from the device's extended record: U, I, P
// of the installed elements (not measured for the others), of the groups the record carries (not measured
// for the rest), and the motor values when the device has a motor card (no data otherwise). Touches
// nothing of the other device's part. No allocation; any thread.
void FillFrame(OnLineFrame& frame, int d, const DeviceLayout& layout, const QW_DATA_EX& record);

// True when |x - v| < 1e-7 (the comparison of the reserved values).
bool IsReserved(double x, double v);

} // namespace online

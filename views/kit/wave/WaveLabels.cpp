/*
 * Formats waveform values with two decimals, scaling them by factors of 1000 until they read well
 * and changing the unit's prefix to match.
 */
#include "views/kit/wave/WaveLabels.h"

#include <cmath>
#include <cwchar>

namespace tracepane {

namespace {

std::wstring Printf(const wchar_t* format, double v, const std::wstring& unit)
{
    wchar_t text[96];
    std::swprintf(text, 96, format, v);
    return text + unit;
}

} // namespace

std::wstring WaveItemValue(int element, int kind, double v)
{
    if (element == 7)
        return Printf(L"%.2f", v, kind == 0 ? L"rpm" : L"Nm");
    std::wstring unit = kind == 0 ? L"V" : L"A";
    // 1500 V becomes 1.50kV and 0.05 V becomes 50.00mV; 0 takes the lower branch too and reads
    // 0.00mV.
    if (std::fabs(v) >= 1000) {
        unit = L"k" + unit;
        v /= 1000;
    } else if (std::fabs(v) < 0.1) {
        unit = L"m" + unit;
        v *= 1000;
    }
    return Printf(L"%.2f", v, unit);
}

std::array<std::wstring, 2> WavePointText(int element, int kind, double x, double y)
{
    static const wchar_t* const prefixes[4] = {L"", L"m", L"u", L"n"};
    int n = 0;
    // At most three steps, so 0 stops at 0.00ns; 0.00002 takes two and reads 20.00us.
    while (x < 0.1 && n < 3) {
        x *= 1000;
        ++n;
    }
    return {Printf(L"x = %.2f", x, std::wstring(prefixes[n]) + L"s"),
            L"y = " + WaveItemValue(element, kind, y)};
}

std::array<std::wstring, 3> WaveCursorText(double x1, double x2)
{
    static const wchar_t* const prefixes[4] = {L"", L"m", L"u", L"n"};
    int n = 0;
    if (x1 < 0.1) {
        do {
            x1 *= 1000, x2 *= 1000;
            ++n;
        } while (x2 < 0.1 && n < 3 && x1 < 0.1);
    }
    // The distance may need a smaller unit than the cursors: 1 s and 1.05 s differ by 0.05, so all
    // three are scaled together to 1000.00ms, 1050.00ms and 50.00ms.
    double d = std::fabs(x2 - x1);
    while (d < 0.1 && n < 3) {
        x1 *= 1000, x2 *= 1000, d *= 1000;
        ++n;
    }
    const std::wstring unit = std::wstring(prefixes[n]) + L"s";
    return {Printf(L"左:%.2f", x1, unit), Printf(L"右:%.2f", x2, unit), Printf(L"距离:%.2f", d, unit)};
}

} // namespace tracepane

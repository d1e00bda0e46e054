#include "terminal/LogCursorWnd.h"

#include <cmath>

namespace terminal {

double LogScaleValue(double height, double top, double bottom)
{
    if (top == bottom)
        return bottom;
    const double value = bottom * std::pow(top / bottom, (height - bottom) / (top - bottom));
    // The value has come through its height and back, and the rounding of the two would show a line of
    // 1 V as 999.999999 mV: twelve significant digits are more than any reading holds.
    if (!std::isfinite(value) || value <= 0)
        return value;
    const double scale = std::pow(10.0, 11 - std::floor(std::log10(value)));
    return std::round(value * scale) / scale;
}

} // namespace terminal

namespace {

double OnScale(IQwCursorSource* source, double value)
{
    const auto* scale = dynamic_cast<const IQwCursorScale*>(source);
    double top = 0, bottom = 0;
    if (!scale || !scale->LogarithmicScale(top, bottom) || !(top > 0) || !(bottom > 0))
        return value;
    return terminal::LogScaleValue(value, top, bottom);
}

} // namespace

void CLogCursorWnd::SetValueA(double value)
{
    CCursorWnd::SetValueA(OnScale(GetSourceA(), value));
}

void CLogCursorWnd::SetValueB(double value)
{
    CCursorWnd::SetValueB(OnScale(GetSourceB(), value));
}

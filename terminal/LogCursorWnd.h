#pragma once

// The cursor read-out of the spectrum and bar graphs. A logarithmic trace reports the value under a
// cursor as the height its mark stands at on the trace's linear plot axis (from the scale's bottom to its
// top); this read-out turns that height back into the value on the logarithmic scale before it shows it.
// Over a linear trace, or a source that gives no scale, it shows values as they come, as CCursorWnd does.

#include "terminal/CursorWnd.h"

// The vertical scale of a cursor source, asked each time the source reports a value.
class IQwCursorScale {
public:
    virtual ~IQwCursorScale() = default;
    // True when the source's values are heights on a linear axis drawn over a logarithmic scale from
    // bottom to top (both above 0); top and bottom are then set.
    virtual bool LogarithmicScale(double& top, double& bottom) const = 0;
};

namespace terminal {

// The value on a logarithmic scale from bottom to top (both above 0) of a height h on the linear axis
// between them: bottom x (top / bottom)^((h - bottom) / (top - bottom)), to twelve significant digits.
double LogScaleValue(double height, double top, double bottom);

} // namespace terminal

class CLogCursorWnd : public CCursorWnd {
public:
    using CCursorWnd::CCursorWnd;

    // Each cursor's value is converted by the scale of its own source (when that source has one), so
    // that cursors on traces of different ranges both read true.
    void SetValueA(double value) override;
    void SetValueB(double value) override;
};

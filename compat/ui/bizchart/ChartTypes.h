#pragma once

// Shared pieces of the result-view chart: the export marker, the series kinds, the argument scales and the
// change notice through which every part of a chart asks its control to repaint.

#include <functional>
#include <utility>

#define COMPAT_BIZCHART_EXPORT __attribute__((visibility("default")))

namespace compat::ui {

// How a series draws its points.
// - Bar: one bar per point from 0 to its value; bars of several Bar series at one argument stand side by
// side.
// - RangeBar: one bar per point from its first to its second value (from 0 to the value when the point holds
//   one), with a marker line at either end unless hidden; side by side only when the series says so.
// - StackedBar: the bars of every StackedBar series at one argument stack on each other, positive values
//   upward from 0 and negative ones downward, in series order; the stack takes one place beside Bar series.
// - Line: the points joined in point order, with optional markers; a value that is not a number breaks it.
enum class ChartSeriesKind { Bar, RangeBar, StackedBar, Line };

// How the arguments of a series are placed along the argument axis. Numerical: at their number.
// Qualitative: one place per distinct argument text, in the order the texts first appear over all
// qualitative series (a number becomes its "%g" text). Automatic: qualitative as soon as a point of the
// series was given a text argument, else numerical.
enum class ChartScaleType { Automatic, Numerical, Qualitative };

// Where the chart's own legend stands: inside the plot at its top right corner, or outside to the right of
// it.
enum class ChartLegendPosition { TopRightInside, RightOutside };

namespace detail {

// Every part of one chart holds its content's notice and calls it after a change, so that the control showing
// the content repaints. The content owns it; it outlives every part.
class ChartNotice {
public:
    void Notify() const
    {
        if (m_onChange)
            m_onChange();
    }
    void SetHandler(std::function<void()> onChange) { m_onChange = std::move(onChange); }
    // Sets one field of a part and tells.
    template <class Field, class Value> void Set(Field& field, const Value& value) const
    {
        field = value;
        Notify();
    }

private:
    std::function<void()> m_onChange;
};

} // namespace detail
} // namespace compat::ui

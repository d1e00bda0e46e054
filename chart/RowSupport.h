#pragma once
// What both row kinds share: the messages to their chart window, the value-axis tick spacing, the
// centre graticule and the rotated row title.
#include "chart/ChartTypes.h"

#include <QString>

#include <vector>

class QPainter;
class QWidget;

namespace chart::detail {

// Sends a message to the chart window synchronously; nothing without a window.
void sendToChart(QWidget* chartWindow, ChartMessageId id, IChartRow* row, RowLayout* layout = nullptr);

// The tick step for a value span over a height of h pixels: ticks 40 to 80 pixels apart.
double niceStep(double value);
double tickStep(double span, double heightPixels);
// Tick values from trunc(lo / step) * step - step while below hi; values within 1e-15 of zero are 0.
std::vector<double> tickValues(double lo, double hi, double step);

// The wheel zoom of a range about a relative position: the value at `centre` (0 bottom or left, 1 top
// or right) stays where it is and the span is multiplied by factor. False, and the range unchanged, when
// the new span would be too small for the values (below 1e-7, or below 1e-9 of either end) or above 1e7.
bool zoomRange(double& lo, double& hi, double centre, double factor);

// Lines through the centre of the rectangle with ticks every eighth of the height and tenth of the width.
void drawCentreCross(QPainter& p, const RECT& r, COLORREF colour);

// The title read upwards, its centre line 10 pixels right of the band's left edge.
void drawRotatedTitle(QPainter& p, const RECT& band, const QString& title);

// The widest "%g" tick text of the range at this height, plus 30, and never below 50.
int axisWidthFor(double lo, double hi, int height);

} // namespace chart::detail

#include "chart/RowSupport.h"

#include "chart/ChartformWnd.h"
#include "chart/Painting.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace chart::detail {

void sendToChart(QWidget* chartWindow, ChartMessageId id, IChartRow* row, RowLayout* layout)
{
    if (!chartWindow)
        return;
    // A row tells its chart of each change, a live trend at every frame: the library's own chart window
    // on this thread takes the message at once, as its event handler would, without the trip through
    // the application's event dispatch.
    if (auto* own = dynamic_cast<ChartformWidget*>(chartWindow);
        own && own->thread() == QThread::currentThread()) {
        own->Chart().chartMessage(id, row, layout);
        return;
    }
    ChartMessage message(id, row, layout);
    QCoreApplication::sendEvent(chartWindow, &message);
}

double niceStep(double v)
{
    double p = 1;
    while (v > 10)
        v /= 10, p *= 10;
    while (v < 1)
        v *= 10, p /= 10;
    if (v >= 8)
        return 8 * p;
    if (v >= 5)
        return 5 * p;
    if (v >= 4)
        return 4 * p;
    if (v >= 2)
        return 2 * p;
    return p;
}

double tickStep(double span, double heightPixels)
{
    const double d = heightPixels > 0 ? span / heightPixels * 80 : 0;
    if (!(d >= 1e-10) || !std::isfinite(d))
        return 1;
    return niceStep(d);
}

std::vector<double> tickValues(double lo, double hi, double step)
{
    std::vector<double> values;
    if (!(step > 0) || !std::isfinite(lo) || !std::isfinite(hi))
        return values;
    // A range far wider than its step would make millions of ticks; the step guarantees a few dozen at
    // the heights a chart has, so a bound keeps a broken range from stalling the paint.
    const double first = std::trunc(lo / step) * step - step;
    for (int k = 0; k < 100000; ++k) {
        double v = first + k * step;
        if (!(v < hi))
            break;
        if (std::fabs(v) < 1e-15)
            v = 0;
        values.push_back(v);
    }
    return values;
}

bool zoomRange(double& lo, double& hi, double centre, double factor)
{
    const double s = factor * (hi - lo);
    if (factor < 1 &&
        (s < 1e-7 || (lo != 0 && s / std::fabs(lo) < 1e-9) || (hi != 0 && s / std::fabs(hi) < 1e-9)))
        return false;
    if (factor > 1 && s > 1e7)
        return false;
    const double newLo = lo + centre * (hi - lo) - centre * s;
    lo = newLo;
    hi = newLo + s;
    return true;
}

void drawCentreCross(QPainter& p, const RECT& r, COLORREF colour)
{
    p.save();
    p.setPen(cosmeticPen(colour, 2));
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int c = r.height() / 8, b = r.width() / 10;
    p.drawLine(cx, r.top, cx, r.bottom);
    if (c > 0) {
        for (int y = cy - c; y > r.top; y -= c)
            p.drawLine(cx - 15, y, cx + 15, y);
        for (int y = cy + c; y < r.bottom; y += c)
            p.drawLine(cx - 15, y, cx + 15, y);
    }
    p.drawLine(r.left, cy, r.right, cy);
    if (b > 0) {
        for (int x = cx - b; x > r.left + 2; x -= b)
            p.drawLine(x, cy - 15, x, cy + 15);
        for (int x = cx + b; x < r.right; x += b)
            p.drawLine(x, cy - 15, x, cy + 15);
    }
    p.restore();
}

void drawRotatedTitle(QPainter& p, const RECT& band, const QString& title)
{
    p.save();
    p.translate(band.left + 10, (band.top + band.bottom) / 2.0);
    p.rotate(-90);
    const QFontMetricsF fm(p.font());
    const double w = std::max(1.0, fm.horizontalAdvance(title));
    p.drawText(QRectF(-w / 2 - 2, -fm.height() / 2, w + 4, fm.height()), Qt::AlignCenter, title);
    p.restore();
}

int axisWidthFor(double lo, double hi, int height)
{
    const QFontMetricsF fm(axisFont());
    int width = 50;
    for (double v : tickValues(lo, hi, tickStep(hi - lo, height)))
        width = std::max(width, int(fm.horizontalAdvance(formatG("%g", v)) + 30));
    return width;
}

} // namespace chart::detail

/*
 * Draws a chart of stacked rows over one shared X range and turns mouse input on it into panning,
 * zooming, cursor dragging and calls on the rows. The widget forwards Qt events to the chart
 * object, which keeps the range, the row list and the drag state. Painting goes through DrawTo,
 * which first measures the left band; plotRect, rowRect and the hit tests then read that width, so
 * input is judged against the layout last drawn. A press records a drag target that moves use and
 * the release clears. Range changes from Pan, Zoom, AutoScale and FitToRow end in SetXRange, which
 * checks them and tells the rows.
 */
#include "chart/ChartformWnd.h"

#include "chart/IChartRow.h"
#include "chart/IWaveRow.h"
#include "chart/Painting.h"
#include "chart/RangeTracker.h"
#include "chart/RowSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWheelEvent>

#include <algorithm>
#include <string>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace chart {

using detail::fromWide;
using detail::toQColor;
using detail::toQRect;

namespace {

// Kind 1 and any unknown number fall through to a solid line, so an odd stored kind still draws.
Qt::PenStyle cursorPenStyle(int kind)
{
    switch (kind) {
    case 0:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    default:
        return Qt::SolidLine;
    }
}

// Reads the application palette, so the QApplication must exist before a chart is constructed.
COLORREF buttonFaceColour()
{
    const QColor c = QApplication::palette().color(QPalette::Button);
    return RGB(unsigned(c.red()), unsigned(c.green()), unsigned(c.blue()));
}

// Rounds down rather than toward zero: -0.5 becomes -1, so a position just left of or above the
// widget does not turn into pixel 0 inside it.
POINT toPoint(const QPointF& p)
{
    return POINT{int(std::floor(p.x())), int(std::floor(p.y()))};
}

// A filled arrow head at the end of a line, as an adjustable arrow cap of height and width 3 would draw.
void drawArrowHead(QPainter& p, QPointF tip, QPointF from, const QColor& colour, double size)
{
    const double dx = tip.x() - from.x(), dy = tip.y() - from.y();
    const double len = std::hypot(dx, dy);
    // A line of zero length has no direction, and the divisions below would have a zero divisor.
    if (len <= 0)
        return;
    const double ux = dx / len, uy = dy / len;
    // The base lies size pixels back along the line, and n is half a base width at right angles to
    // it. With the tip at (10,0), from at (0,0) and size 6, the base is (4,0), n is (0,3) and the
    // corners are (4,3) and (4,-3).
    const QPointF base(tip.x() - ux * size, tip.y() - uy * size);
    const QPointF n(-uy * size / 2, ux * size / 2);
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(base + n);
    path.lineTo(base - n);
    path.closeSubpath();
    p.fillPath(path, colour);
}

} // namespace

namespace detail {

ChartformWidget::ChartformWidget(CChartformWnd& chart, QWidget* parent) : QWidget(parent), m_chart(chart)
{
    // Qt does not clear the background for an opaque widget, so painting has to cover its whole
    // area; DrawTo does this by filling an image of the client size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt sends moves only while a button is held, and neither the pointer shape
    // nor the rows' hover handling would follow the mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Resizes of the parent reach the chart through eventFilter, which is how a chart that fits
    // its parent keeps its size.
    if (parent)
        parent->installEventFilter(this);
}

bool ChartformWidget::event(QEvent* e)
{
    const int type = int(e->type());
    // The message ids must form one unbroken range of event types used for ChartMessage alone,
    // because the cast below relies on the type number and checks nothing else. A layout request
    // is answered before this returns, written straight into the sender's structure.
    if (type >= WM_CHART_ROW_CHANGED && type <= WM_CHART_RELAYOUT) {
        auto* msg = static_cast<ChartMessage*>(e);
        m_chart.chartMessage(type, msg->row(), msg->layout());
        return true;
    }
    return QWidget::event(e);
}

bool ChartformWidget::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == parent() && e->type() == QEvent::Resize) {
        auto* parentWidget = static_cast<QWidget*>(watched);
        m_chart.parentResized(parentWidget->width(), parentWidget->height());
    }
    // The event is only observed. Returning true would stop the parent from handling its own
    // resize.
    return false;
}

void ChartformWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_chart.paint(p);
}

void ChartformWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_chart.leftPress(toPoint(e->position()));
    else if (e->button() == Qt::RightButton)
        m_chart.rightPress(toPoint(e->position()));
}

void ChartformWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_chart.leftRelease(toPoint(e->position()));
    else if (e->button() == Qt::RightButton)
        m_chart.rightRelease(toPoint(e->position()));
}

void ChartformWidget::mouseMoveEvent(QMouseEvent* e)
{
    m_chart.mouseMove(toPoint(e->position()));
}

void ChartformWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_chart.doubleClick(toPoint(e->position()));
}

void ChartformWidget::wheelEvent(QWheelEvent* e)
{
    m_chart.wheel(toPoint(e->position()), e->angleDelta().y());
    e->accept();
}

void ChartformWidget::leaveEvent(QEvent*)
{
    m_chart.mouseLeft();
}

} // namespace detail

CChartformWnd::CChartformWnd() : m_backColour(buttonFaceColour()) {}

CChartformWnd::~CChartformWnd()
{
    // The window goes with the chart; the rows are released by Release, not here.
    delete m_window.data();
}

// Ends the life of the chart and of the rows still in it. The object must have been created with
// new, and the caller may not touch it or those rows afterwards.
void CChartformWnd::Release()
{
    std::vector<IChartRow*> rows;
    // The list is emptied before the first row is released, so code that runs during a release
    // finds no half-released rows in the chart.
    rows.swap(m_rows);
    for (IChartRow* row : rows)
        row->Release();
    delete this;
}

void CChartformWnd::SetXRange(double min, double max)
{
    // A range without a finite span has no pixel scale: its axis would never find a tick step.
    if (!(min < max) || !std::isfinite(max - min))
        return;
    // Limits keep the left edge and move the right one. With a maximum span of 50, a request for 2
    // to 100 becomes 2 to 52.
    if (m_spanLimitsOn) {
        if (max - min > m_maxSpan)
            max = min + m_maxSpan;
        else if (max - min < m_minSpan)
            max = min + m_minSpan;
    }
    m_xMin = min;
    m_xMax = max;
    for (IChartRow* row : m_rows)
        row->OnXRangeChanged(m_xMin, m_xMax);
    repaint();
}

void CChartformWnd::SetXSpanLimits(double minSpan, double maxSpan)
{
    // Written as a negation so that NaN is refused too. Accepted limits do not touch the current
    // range; they apply from the next SetXRange on.
    if (!(minSpan < maxSpan))
        return;
    m_minSpan = minSpan;
    m_maxSpan = maxSpan;
    m_spanLimitsOn = true;
}

void CChartformWnd::GetXRange(double* min, double* max)
{
    if (min)
        *min = m_xMin;
    if (max)
        *max = m_xMax;
}

void CChartformWnd::Redraw()
{
    // update() only queues a paint event and Qt merges several of them, so the repeated repaint
    // calls in one action cost a single paint. Before Create there is no window and nothing
    // happens.
    if (m_window)
        m_window->update();
}

void CChartformWnd::repaint()
{
    Redraw();
}

void CChartformWnd::SetMode(int mode)
{
    for (IChartRow* row : m_rows)
        row->SetMode(mode);
}

int CChartformWnd::SetEventSink(IChartEventSink* sink)
{
    // The first sink stays: once one is set, later calls return 0 and change nothing, even when
    // they pass null.
    if (m_sink)
        return 0;
    m_sink = sink;
    return 1;
}

void CChartformWnd::Pan(double position, double positionAtPress)
{
    const double span = m_xMax - m_xMin;
    // Positions are fractions of the plot width, and the shift is measured from the press, not
    // from the last move, so rounding does not build up during a drag. With 0 to 10 at the press
    // at 0.5, moving to 0.7 gives -2 to 8: the content follows the pointer. m_minAtPress must have
    // been set by leftPress.
    const double min = m_minAtPress - span * (position - positionAtPress);
    SetXRange(min, min + span);
}

void CChartformWnd::Zoom(double centre, double factor)
{
    const double m = m_xMin, f = (m_xMax - m_xMin) * factor;
    double lo = m_xMin, hi = m_xMax;
    // lo and hi go in as the current range and are changed in place; a false result leaves the
    // chart as it was.
    if (!detail::zoomRange(lo, hi, centre, factor))
        return;
    // When the new span would break a limit, the centre is given up: the left edge stays and the
    // span becomes exactly the limit. Otherwise the range worked out around the centre is used.
    if (m_spanLimitsOn && std::min(f, m_maxSpan) < m_minSpan)
        SetXRange(m, m + m_minSpan);
    else if (m_spanLimitsOn && f > m_maxSpan)
        SetXRange(m, m + m_maxSpan);
    else
        SetXRange(lo, hi);
    repaint();
}

void CChartformWnd::AutoScale()
{
    if (m_rows.empty())
        return;
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (IChartRow* row : m_rows) {
        IWaveRow* wave = ToWaveRow(row);
        if (!wave)
            continue;
        // Joins the X extents of the wave rows; rows of other kinds have none to add and are
        // skipped.
        lo = std::min(lo, wave->GetFirstX(-1));
        hi = std::max(hi, wave->GetLastX(-1));
    }
    // Also covers a chart without wave rows: lo and hi then keep their starting values and the
    // difference is hugely negative.
    if (hi - lo < 1e-9)
        return;
    // The tracker changes the range only through this callback, so its result passes the same
    // checks and span limits as other changes.
    RangeTracker tracker(50, [this](double a, double b) { SetXRange(a, b); });
    tracker.Check(m_xMin, m_xMax, lo, hi);
}

void CChartformWnd::SetRowsLocked(int locked)
{
    // Besides freezing the rows, the flag makes AddRow, RemoveRow and RemoveAllRows refuse to
    // change the list.
    m_locked = locked;
    for (IChartRow* row : m_rows)
        row->SetFrozen(locked);
}

int CChartformWnd::AreRowsLocked()
{
    // The answer is gathered from the rows themselves, so one frozen row is enough for a nonzero
    // result and an empty chart gives 0.
    int frozen = 0;
    for (IChartRow* row : m_rows)
        frozen |= row->IsFrozen();
    return frozen;
}

QWidget* CChartformWnd::Create(QWidget* parent, int controlId, const wchar_t* labelSuffix, int fitToParent)
{
    // A second call returns the existing window and ignores its arguments.
    if (m_window)
        return m_window;
    m_fitToParent = fitToParent;
    auto* window = new detail::ChartformWidget(*this, parent);
    window->setObjectName(QString::number(controlId));
    window->setGeometry(0, 0, 0, 0);
    // Must be set before parentResized below, which does nothing without a window or with
    // m_fitToParent off.
    m_window = window;
    if (parent && m_fitToParent)
        parentResized(parent->width(), parent->height());
    window->show();
    detail::copyText(m_labelSuffix, 50, labelSuffix);
    return m_window;
}

int CChartformWnd::AddRow(IChartRow* row)
{
    // A row may be in the list once only. A duplicate would be released twice by Release, and the
    // searches by pointer would find just its first place.
    if (m_locked || !row || std::find(m_rows.begin(), m_rows.end(), row) != m_rows.end())
        return 0;
    try {
        // If the list cannot grow, the exception stops here and the caller sees 0, with the list
        // unchanged.
        m_rows.push_back(row);
    } catch (...) {
        return 0;
    }
    return 1;
}

int CChartformWnd::RemoveRow(IChartRow* row)
{
    if (m_locked || !row)
        return 0;
    auto it = std::find(m_rows.begin(), m_rows.end(), row);
    if (it == m_rows.end())
        return 0;
    // The mouse state holds plain pointers to rows, so they are dropped before the row leaves the
    // list; a later move or release would otherwise call a row the caller may have destroyed.
    if (m_pressedRow == row)
        m_pressedRow = nullptr;
    if (m_dragRow == row)
        m_dragTarget = nullptr, m_dragRow = nullptr;
    m_rows.erase(it);
    // The selection is an index, and removing a row shifts those after it, so it is cleared rather
    // than adjusted.
    m_selectedRow = -1;
    return 1;
}

void CChartformWnd::RemoveAllRows()
{
    if (m_locked)
        return;
    // The rows are taken out but not released; they remain the caller's to release, as with
    // RemoveRow.
    m_rows.clear();
    m_pressedRow = nullptr;
    // m_dragTarget points at the same row when m_dragRow is set. When it is null the target is the
    // chart itself, and that drag may go on.
    if (m_dragRow)
        m_dragTarget = nullptr, m_dragRow = nullptr;
    m_selectedRow = -1;
}

void CChartformWnd::GetCursorPositions(double* a, double* b)
{
    if (a)
        *a = m_cursorA;
    if (b)
        *b = m_cursorB;
}

void CChartformWnd::GetCursorLineStyles(int* a, int* b)
{
    if (a)
        *a = m_cursorKind[0];
    if (b)
        *b = m_cursorKind[1];
}

void CChartformWnd::GetCursorColors(COLORREF* a, COLORREF* b)
{
    if (a)
        *a = m_cursorColour[0];
    if (b)
        *b = m_cursorColour[1];
}

RECT CChartformWnd::clientRect() const
{
    if (!m_window)
        return RECT{};
    return RECT{0, 0, m_window->width(), m_window->height()};
}

RECT CChartformWnd::plotRect(const RECT& base) const
{
    // Bit 2 of the axis flags reserves the left band and bit 1 the band under the plot. The top is
    // never moved, which mouseMove and drawCursors rely on when they turn a height fraction into
    // pixels.
    RECT r = base;
    if (m_axisFlags & 2)
        r.left += m_leftBandWidth;
    if (m_axisFlags & 1)
        r.bottom -= m_xBandHeight;
    return r;
}

double CChartformWnd::PixelToX(const POINT* point)
{
    const RECT client = clientRect();
    const int left = (m_axisFlags & 2) ? m_leftBandWidth : client.left;
    const int width = client.right - left;
    // A plot narrower than 10 pixels or a null point gives 0, which a caller cannot tell from a
    // real X of 0.
    if (width < 10 || !point)
        return 0;
    // With a band of 50, a client width of 550 and a range of 0 to 10, pixel 300 is 250 of 500
    // pixels in, which gives 5.
    return m_xMin + (m_xMax - m_xMin) / width * (point->x - left);
}

void CChartformWnd::SetUnit(const wchar_t* unit)
{
    detail::copyText(m_unit, 260, unit);
}

wchar_t* CChartformWnd::GetUnit(wchar_t* buffer, unsigned length)
{
    return detail::copyIfFits(buffer, length, m_unit);
}

void CChartformWnd::SetAxisFlags(int on, int bits)
{
    // Turns on or off just the given bits and leaves the others alone. The layout depends on these
    // flags, so a repaint follows.
    m_axisFlags = on ? (m_axisFlags | bits) : (m_axisFlags & ~bits);
    repaint();
}

void CChartformWnd::SetZoomFlags(int on, int bits)
{
    m_zoomFlags = on ? (m_zoomFlags | bits) : (m_zoomFlags & ~bits);
}

void CChartformWnd::SetDragFlags(int on, int bits)
{
    m_dragFlags = on ? (m_dragFlags | bits) : (m_dragFlags & ~bits);
}

void CChartformWnd::SetXAxisHeight(int pixels)
{
    m_xBandHeight = pixels;
    repaint();
}

void CChartformWnd::UpdateRows()
{
    for (IChartRow* row : m_rows)
        row->UpdateScale();
}

int CChartformWnd::FitToRow(unsigned index)
{
    if (index >= m_rows.size())
        return 0;
    IChartRow* row = m_rows[index];
    if (!row->AreCursorsEnabled())
        return 0;
    const RowCursor a = row->GetLeftCursor(), b = row->GetRightCursor();
    // Two cursors at the same X would make an empty range. They may stand in either order, so the
    // smaller one becomes the left edge.
    if (!a.shown || !b.shown || a.x == b.x)
        return 0;
    SetXRange(std::min(a.x, b.x), std::max(a.x, b.x));
    return 1;
}

int CChartformWnd::visibleRowCount() const
{
    int n = 0;
    for (IChartRow* row : m_rows)
        n += row->IsVisible() ? 1 : 0;
    return n;
}

// Gives the row's drawing area and, on request, its axis band. Visible rows share the height
// equally and hidden ones take no space. A bad index, a hidden row or too little height gives
// empty rectangles, which callers use as the sign for nothing to draw.
RECT CChartformWnd::rowRect(int index, const RECT& base, RECT* band) const
{
    if (band)
        *band = RECT{};
    if (index < 0 || index >= int(m_rows.size()) || !m_rows[std::size_t(index)]->IsVisible())
        return RECT{};
    RECT r = base;
    if (m_axisFlags & 1) {
        r.top += m_topMargin;
        r.bottom -= m_xBandHeight;
    }
    if (m_axisFlags & 2) {
        r.left += m_leftBandWidth;
        r.right -= m_rightMargin;
    }
    // At least 1 here, since the row asked for has just been found visible, so the division is
    // sound.
    const int n = visibleRowCount();
    const int h = (r.bottom - r.top) / n;
    if (h < 1)
        return RECT{};
    // k becomes the row's place among the visible ones. With no axis flags, a height of 300 and
    // three rows of which the second is hidden, h is 150 and the third row gets k = 1: 150 to 300,
    // or 152 to 298 after the gap of 2 pixels at each end.
    int k = -1;
    for (int i = 0; i <= index; ++i)
        k += m_rows[std::size_t(i)]->IsVisible() ? 1 : 0;
    RECT row{r.left, r.top + k * h, r.right, r.top + k * h + h};
    row.top += 2;
    row.bottom -= 2;
    // Without the left band a row has no axis band of its own, so the plot's left edge stays the chart's.
    if (band && (m_axisFlags & 2))
        *band = RECT{0, row.top, m_leftBandWidth, row.bottom};
    return row;
}

// Sets the band to the widest axis among the visible rows, and at least 50. It has to run before
// anything is laid out for painting, because rowRect and plotRect read the width.
void CChartformWnd::computeLeftBand(const RECT& base)
{
    m_leftBandWidth = 50;
    if (m_rows.empty())
        return;
    const RECT first = rowRect(0, base);
    if (!m_rows.front()->IsVisible())
        return;
    // All visible rows have the same height, and it does not depend on the band width, so the
    // first row's height serves for each of them.
    const int h = first.height();
    int width = 50;
    for (IChartRow* row : m_rows)
        if (row->IsVisible())
            width = std::max(width, row->GetAxisWidth(h));
    m_leftBandWidth = width;
}

QString CChartformWnd::xLabelText(double v) const
{
    char buf[64] = "";
    const char* sign = v < 0 ? "-" : "";
    if (m_xLabelFormat == 1) {
        double a = std::fabs(v);
        // Zero and values of a second or more are written in seconds; the small tolerance keeps a
        // value such as 0.9999999999999 from being shown as 1000ms.
        if (a <= 1e-20 || a + 1e-12 >= 1) {
            std::snprintf(buf, sizeof buf, "%.9gs", a);
        } else {
            int steps = 0;
            // Each step moves one unit down: 0.0025 becomes 2.5 after one step and prints as
            // 2.5ms. The fourth step marks a value below a nanosecond, for which the label stays
            // empty.
            while (a + 1e-12 < 1 && steps <= 3)
                a *= 1000, ++steps;
            if (steps == 1)
                std::snprintf(buf, sizeof buf, "%.6gms", a);
            else if (steps == 2)
                std::snprintf(buf, sizeof buf, "%.3gus", a);
            else if (steps == 3)
                std::snprintf(buf, sizeof buf, "%gns", a);
            else
                return QString();
        }
        return QString::fromUtf8(sign) + QString::fromUtf8(buf);
    }
    if (m_xLabelFormat == 2) {
        static const char* const prefixes[] = {"n", "u", "m", "", "K", "M", "G"};
        double a = std::fabs(v);
        if (!std::isfinite(a))
            return QString(); // no prefix fits, and dividing would never bring it below 1000
        // Counts the factors of 1000 taken out, with index 3 of the prefixes meaning none. 2500
        // becomes 2.5 with exponent 1 and prints as 2.5KHz; 0.005 becomes 5 with exponent -1 and
        // prints as 5mHz.
        int exponent = 0;
        while (a > 0 && a < 1)
            a *= 1000, --exponent;
        while (a >= 1000)
            a /= 1000, ++exponent;
        if (exponent < -3 || exponent > 3)
            return QString();
        std::snprintf(buf, sizeof buf, "%.3g%s%s", a, prefixes[exponent + 3], "Hz");
        return QString::fromUtf8(sign) + QString::fromUtf8(buf);
    }
    std::snprintf(buf, sizeof buf, "%g", v);
    return QString::fromUtf8(buf) + fromWide(m_labelSuffix);
}

void CChartformWnd::drawXAxis(QPainter& p, const RECT& base)
{
    const QFont font = detail::fontPx(QStringLiteral("Arial"), 14);
    p.setFont(font);
    p.setPen(detail::cosmeticPen(m_axisColour, 1));
    const RECT plot = plotRect(base);
    const int axisY = base.bottom - m_xBandHeight;
    const bool band = m_axisFlags & 1;
    if (band)
        p.drawLine(plot.left, axisY, plot.right, axisY);
    // The scale below divides by this width, so a very narrow plot gets no ticks, grid or cursor
    // bubbles.
    const int W = plot.right - plot.left;
    if (W < 10)
        return;

    double dMin = m_xMin, dMax = m_xMax, dSpan = m_xMax - m_xMin;
    int timeUnit = 0; // 0 seconds, 1 minutes, 2 hours
    // Long time spans are labelled in larger units: 600 seconds become 10 minutes, and 36000
    // seconds pass through 600 minutes to 10 hours. Only the local copies are converted; m_xMin
    // and m_xMax stay in seconds.
    if (m_xLabelFormat == 1 && dSpan > 300) {
        dMin /= 60, dMax /= 60, dSpan /= 60, timeUnit = 1;
        if (dSpan > 300)
            dMin /= 60, dMax /= 60, dSpan /= 60, timeUnit = 2;
    }
    const double u = dSpan / W;
    // Starts from the value of 100 pixels, split into v between 1 and 10 and a power of ten w,
    // then rounds down to 1, 2 or 5 times w. Ticks thus stand about 40 to 100 pixels apart. A span
    // of 30 over 1000 pixels gives v = 3 and a step of 2, or about 67 pixels.
    double v = u * 100, w = 1;
    while (v > 10)
        v /= 10, w *= 10;
    while (v < 1)
        v *= 10, w /= 10;
    const double step = v > 5 ? 5 * w : v > 2 ? 2 * w : w;
    // Starting a step early matters because trunc rounds negative values up: with dMin -2.5 and
    // step 1 it gives -2, and only -3 lies left of the edge. The early tick also supplies the
    // minor ticks before the first visible major one.
    const double t0 = std::trunc(dMin / step) * step - step;
    const int count = int(std::ceil((dMax - t0) / step));
    const double d = step / u;
    const QPen axisPen = detail::cosmeticPen(m_axisColour, 1);
    const QPen gridPen = detail::cosmeticPen(m_gridColour, 1, Qt::DotLine);

    for (int k = 0; k < count; ++k) {
        double t = t0 + k * step;
        // Rounding can leave a tiny remainder where zero is meant, which would print as an odd
        // label and miss the test that adds the unit.
        if (std::fabs(t) < 1e-15)
            t = 0;
        const int x = int(plot.left + (t - dMin) / u);
        if (x >= plot.left) {
            if (band) {
                p.setPen(axisPen);
                p.drawLine(x, axisY, x, axisY + 12);
                QString label;
                if (timeUnit == 1)
                    label = detail::formatG("%gm", t);
                else if (timeUnit == 2)
                    label = detail::formatG("%gh", t);
                else
                    label = xLabelText(t);
                if (t == 0 && m_unit[0])
                    label = label + QStringLiteral("(") + fromWide(m_unit) + QStringLiteral(")");
                p.drawText(QRect(x - 50, axisY + 14, 100, 10), Qt::AlignCenter | Qt::TextSingleLine, label);
            }
            p.setPen(gridPen);
            for (int i = 0; i < int(m_rows.size()); ++i) {
                IChartRow* row = m_rows[std::size_t(i)];
                // Grid lines do not need the axis band; they go into each visible row that is no
                // bar row and is in mode 0.
                if (!row->IsVisible() || row->IsBarRow() || row->GetMode() != 0)
                    continue;
                const RECT r = rowRect(i, base);
                p.drawLine(x, r.top, x, r.bottom);
            }
        }
        // Kept outside the test on x, since a major tick left of the plot can still have minor
        // ticks inside it.
        if (band) {
            p.setPen(axisPen);
            for (int m = 1; m <= 4; ++m) {
                const int mx = int(x + m * d / 5);
                if (mx >= plot.left)
                    p.drawLine(mx, axisY, mx, axisY + 6);
            }
        }
    }

    if (!band)
        return;
    const QFontMetrics fm(font);
    for (IChartRow* row : m_rows) {
        if (!row->AreCursorsEnabled())
            continue;
        // The bubbles mark the rows' own cursors, not the chart's pair. The pixel comes from the
        // unconverted range, so c.x is used as it is even when the ticks show minutes or hours.
        for (const RowCursor& c : {row->GetLeftCursor(), row->GetRightCursor()}) {
            if (!c.shown)
                continue;
            const QString text = detail::formatG("%0.3lf", c.x);
            const int px = cursorPixel(c.x, plot);
            const int tw = fm.horizontalAdvance(text) + 8;
            const QRect bubble(px - tw / 2, axisY + 12, tw, fm.height());
            QPainterPath path;
            path.addRoundedRect(bubble, 2, 2);
            p.fillPath(path, QColor(0x4B, 0xA5, 0xDC));
            p.setPen(axisPen);
            p.drawText(bubble, Qt::AlignCenter | Qt::TextSingleLine, text);
        }
    }
}

int CChartformWnd::cursorPixel(double x, const RECT& plot) const
{
    const int W = plot.right - plot.left;
    // A cursor far outside the range (or not a number) lands far off the plot, where it stays
    // representable: the drawing and the hit test subtract pixels from each other.
    const double px = plot.left + (x - m_xMin) / ((m_xMax - m_xMin) / W);
    return int(std::isnan(px) ? -1e8 : std::clamp(px, -1e8, 1e8));
}

void CChartformWnd::drawCursors(QPainter& p, const RECT& base)
{
    if (!m_cursorsShown)
        return;
    const RECT plot = plotRect(base);
    if (plot.right - plot.left <= 0 || plot.bottom - plot.top <= 0)
        return;
    const int xa = cursorPixel(m_cursorA, plot), xb = cursorPixel(m_cursorB, plot);
    const int y = int(plot.height() * m_cursorLabelHeight);
    // Skipped only when both cursors are well off the same side; with one on each side the
    // distance line still crosses the plot.
    if ((xa < plot.left - 100 && xb < plot.left - 100) || (xa > plot.right + 100 && xb > plot.right + 100))
        return;
    p.save();
    p.setClipRect(toQRect(plot));
    const QColor ca = toQColor(m_cursorColour[0]), cb = toQColor(m_cursorColour[1]);
    p.setPen(detail::cosmeticPen(m_cursorColour[0], 1, cursorPenStyle(m_cursorKind[0])));
    if (xa >= plot.left && xa <= plot.right)
        p.drawLine(xa, plot.top, xa, plot.bottom);
    p.setPen(detail::cosmeticPen(m_cursorColour[1], 1, cursorPenStyle(m_cursorKind[1])));
    if (xb >= plot.left && xb <= plot.right)
        p.drawLine(xb, plot.top, xb, plot.bottom);

    // Cursors 5 pixels apart or closer get their lines but no texts or arrow, which would not be
    // readable.
    if (std::abs(xb - xa) > 5) {
        const QString textA = xLabelText(m_cursorA), textB = xLabelText(m_cursorB);
        // Signed, so the text is negative when B lies left of A.
        const QString diff = xLabelText(m_cursorB - m_cursorA);
        const QFont font = detail::fontPt(QStringLiteral("Arial"), 10);
        p.setFont(font);
        const QFontMetrics fm(font);
        const int tw = fm.horizontalAdvance(diff), th = fm.height();
        const QRect diffRect((xa + xb) / 2 - tw / 2, y - th / 2, tw, th);
        const int lo = std::min(xa, xb), hi = std::max(xa, xb);
        const int x1 = std::max(plot.left, lo), x2 = std::min(hi, plot.right);
        QPen dash = detail::cosmeticPen(m_cursorColour[0], 1, Qt::DashLine);
        // If the text fits between the cursors, its rectangle is cut out of the clip so that the
        // dashed line does not run through it. In a narrower gap only the line and arrow are
        // drawn.
        if (hi - lo > tw) {
            p.save();
            QRegion clip(toQRect(plot));
            p.setClipRegion(clip.subtracted(QRegion(diffRect)));
            p.setPen(dash);
            p.drawLine(x1, y, x2, y);
            drawArrowHead(p, QPointF(x2, y), QPointF(x1, y), ca, 6);
            p.restore();
            p.setPen(QPen(ca));
            p.drawText(diffRect, Qt::AlignCenter | Qt::TextSingleLine, diff);
        } else {
            p.setPen(dash);
            p.drawLine(x1, y, x2, y);
            drawArrowHead(p, QPointF(x2, y), QPointF(x1, y), ca, 6);
        }
        // The labels go outside the pair, so text and colour follow whichever cursor is on the
        // left at the moment, even after one has been dragged past the other.
        const bool aLeft = xa <= xb;
        const int leftPx = aLeft ? xa : xb, rightPx = aLeft ? xb : xa;
        p.setPen(QPen(aLeft ? ca : cb));
        p.drawText(QRect(leftPx - 108, y - 10, 100, 20),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, aLeft ? textA : textB);
        p.setPen(QPen(aLeft ? cb : ca));
        p.drawText(QRect(rightPx + 8, y - 10, 100, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   aLeft ? textB : textA);
    }
    p.restore();
}

int CChartformWnd::DrawTo(QPainter* dc, int left, int top, int right, int bottom)
{
    const int w = right - left, h = bottom - top;
    if (!dc || w <= 0 || h <= 0)
        return 0;
    // Everything is drawn into an image first and copied in one go, so no half-drawn state shows
    // on the target.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return 0;
    image.fill(toQColor(m_backColour));
    {
        // The inner block ends this painter before the image is drawn onto the target.
        QPainter p(&image);
        const RECT base{0, 0, w, h};
        // Has to come first, as the axis, the rows and the cursors are all placed by the band
        // width.
        computeLeftBand(base);
        drawXAxis(p, base);
        for (int i = 0; i < int(m_rows.size()); ++i) {
            IChartRow* row = m_rows[std::size_t(i)];
            RECT band;
            const RECT r = rowRect(i, base, &band);
            if (r.height() <= 0)
                continue;
            if (i == m_selectedRow && !band.isEmpty())
                p.fillRect(toQRect(band), toQColor(m_selectionColour));
            // The axis draws its labels into the band and its value grid across the plot, so it may
            // paint over both (each widened by a pixel).
            p.save();
            QRegion axisClip(QRect(r.left - 1, r.top - 1, r.width() + 2, r.height() + 2));
            if (m_axisFlags & 2)
                axisClip += QRect(band.left - 1, band.top - 1, band.width() + 2, band.height() + 2);
            p.setClipRegion(axisClip);
            row->DrawAxis(&p, &band, &r, (m_axisFlags & 2) ? 1 : 0);
            p.restore();
            p.save();
            // Narrowed by a pixel on each side, so that a row's content cannot paint over the edge
            // of its area.
            p.setClipRect(QRect(r.left + 1, r.top + 1, r.width() - 2, r.height() - 2));
            row->Draw(&p, &r, m_xMin, m_xMax);
            p.restore();
            if (i + 1 < int(m_rows.size())) {
                p.setPen(detail::cosmeticPen(m_axisColour, 1));
                p.drawLine(r.left, r.bottom + 1, r.right, r.bottom + 1);
            }
        }
        // Last, so that the cursors lie on top of the rows.
        drawCursors(p, base);
    }
    dc->drawImage(0, 0, image);
    return 1;
}

void CChartformWnd::paint(QPainter& painter)
{
    const RECT client = clientRect();
    DrawTo(&painter, client.left, client.top, client.right, client.bottom);
}

int CChartformWnd::hitCursor(POINT pt) const
{
    if (!m_cursorsShown)
        return -1;
    const RECT plot = plotRect(clientRect());
    if (plot.width() <= 0)
        return -1;
    // Two pixels to either side still count as a hit. A is tested first and wins when both cursors
    // are at the same place.
    if (std::abs(cursorPixel(m_cursorA, plot) - pt.x) <= 2)
        return 0;
    if (std::abs(cursorPixel(m_cursorB, plot) - pt.x) <= 2)
        return 1;
    return -1;
}

int CChartformWnd::rowUnder(POINT pt) const
{
    const RECT client = clientRect();
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows[std::size_t(i)]->IsVisible() && rowRect(i, client).contains(pt))
            return i;
    return -1;
}

// Unlike rowUnder this also counts the axis band, so a click on a row's axis selects the row.
int CChartformWnd::rowOrBandUnder(POINT pt) const
{
    const RECT client = clientRect();
    for (int i = 0; i < int(m_rows.size()); ++i) {
        RECT band;
        const RECT r = rowRect(i, client, &band);
        if (band.contains(pt) || r.contains(pt))
            return i;
    }
    return -1;
}

// Decides what a drag or wheel acts on: a row when the pointer is in its axis band, otherwise the
// chart. The row position runs from 0 at the bottom of the band to 1 at the top, the chart
// position from 0 at the left edge of the plot to 1 at the right.
CChartformWnd::Viewport CChartformWnd::viewportUnder(POINT pt) const
{
    const RECT client = clientRect();
    for (int i = 0; i < int(m_rows.size()); ++i) {
        RECT band;
        rowRect(i, client, &band);
        if (band.contains(pt)) {
            IChartRow* row = m_rows[std::size_t(i)];
            return Viewport{row, row, double(band.bottom - pt.y) / band.height()};
        }
    }
    const RECT plot = plotRect(client);
    const int width = client.right - plot.left;
    return Viewport{const_cast<CChartformWnd*>(this), nullptr,
                    width > 0 ? double(pt.x - plot.left) / width : 0};
}

MouseInfo CChartformWnd::mouseInfo(POINT pt, int rowIndex) const
{
    const RECT client = clientRect();
    const RECT plot = plotRect(client);
    MouseInfo info;
    const int W = plot.width();
    info.xPerPixel = W > 0 ? (m_xMax - m_xMin) / W : 0;
    info.x = m_xMin + (pt.x - plot.left) * info.xPerPixel;
    info.point = pt;
    // overRow tells whether the pointer is over some row now, while rowRect belongs to the row
    // asked about. The two can differ when a pressed row gets a move or release outside its area.
    const int under = rowUnder(pt);
    info.overRow = under >= 0 ? 1 : 0;
    if (rowIndex >= 0)
        info.rowRect = rowRect(rowIndex, client);
    return info;
}

void CChartformWnd::leftPress(POINT pt)
{
    // The state is 0 when idle, 1 for the left and 2 for the right button. A second button pressed
    // meanwhile is ignored, and each release acts only on its own state.
    if (m_mouseState != 0)
        return;
    if (m_window)
        m_window->setFocus(Qt::MouseFocusReason);
    m_mouseState = 1;
    const int cursor = hitCursor(pt);
    const int under = rowUnder(pt);
    // A chart cursor lies above the rows, so grabbing one starts neither a pan nor a row press.
    if (cursor >= 0) {
        m_draggedCursor = cursor;
    } else {
        if (!m_dragTarget) {
            const Viewport vp = viewportUnder(pt);
            m_dragTarget = vp.viewport;
            m_dragRow = vp.row;
            double max = 0;
            // Chart and row share this interface, so m_minAtPress holds the start of whichever
            // range is dragged. Only the chart's Pan reads it here; a row's Pan gets just the two
            // positions.
            m_dragTarget->GetXRange(&m_minAtPress, &max);
            m_positionAtPress = vp.relative;
            const MouseInfo info = mouseInfo(pt, under);
            m_dragTarget->OnLButtonDown(&info);
        }
        // The drag row has already been told of the press above, so it must not get it twice.
        if (under >= 0 && m_rows[std::size_t(under)] != m_dragRow) {
            m_pressedRow = m_rows[std::size_t(under)];
            const MouseInfo info = mouseInfo(pt, under);
            m_pressedRow->OnLButtonDown(&info);
        } else if (under < 0 && m_sink) {
            m_sink->OnLeftDown(&pt);
        }
    }
    m_selectedRow = rowOrBandUnder(pt);
    repaint();
}

void CChartformWnd::leftRelease(POINT pt)
{
    if (m_mouseState != 1)
        return;
    m_mouseState = 0;
    // The drag state is cleared before any callback, so a row or sink that calls back into the
    // chart finds it idle.
    m_dragTarget = nullptr;
    m_dragRow = nullptr;
    m_draggedCursor = -1;
    if (m_pressedRow) {
        IChartRow* row = m_pressedRow;
        m_pressedRow = nullptr;
        const auto it = std::find(m_rows.begin(), m_rows.end(), row);
        const MouseInfo info = mouseInfo(pt, int(it - m_rows.begin()));
        row->OnLButtonUp(&info);
    } else if (m_sink) {
        m_sink->OnLeftUp(&pt);
    }
    repaint();
}

void CChartformWnd::rightPress(POINT pt)
{
    if (m_mouseState != 0)
        return;
    if (m_window)
        m_window->setFocus(Qt::MouseFocusReason);
    m_mouseState = 2;
    const int under = rowUnder(pt);
    if (under >= 0) {
        m_pressedRow = m_rows[std::size_t(under)];
        const MouseInfo info = mouseInfo(pt, under);
        m_pressedRow->OnRButtonDown(&info);
    } else if (m_sink) {
        m_sink->OnRightDown(&pt);
    }
    m_selectedRow = rowOrBandUnder(pt);
    repaint();
}

void CChartformWnd::rightRelease(POINT pt)
{
    if (m_mouseState != 2)
        return;
    m_mouseState = 0;
    if (m_pressedRow) {
        IChartRow* row = m_pressedRow;
        m_pressedRow = nullptr;
        const auto it = std::find(m_rows.begin(), m_rows.end(), row);
        const MouseInfo info = mouseInfo(pt, int(it - m_rows.begin()));
        row->OnRButtonUp(&info);
    } else if (m_sink) {
        m_sink->OnRightUp(&pt);
    }
    repaint();
}

void CChartformWnd::mouseMove(POINT pt)
{
    updateCursorShape(pt);
    // With no drag flags set, moves change nothing but the pointer shape: cursors stay put and
    // rows get no move calls.
    if (!m_dragFlags)
        return;
    if (m_draggedCursor >= 0) {
        const RECT plot = plotRect(clientRect());
        if (plot.width() > 0) {
            const double x = m_xMin + (pt.x - plot.left) * (m_xMax - m_xMin) / plot.width();
            (m_draggedCursor == 0 ? m_cursorA : m_cursorB) = x;
        }
        // Kept as a fraction so the label line holds its relative height when the window is
        // resized; the limits keep it off the plot's edges.
        if (plot.height() > 0)
            m_cursorLabelHeight = std::clamp(double(pt.y) / plot.height(), 0.05, 0.95);
        repaint();
    } else if (!m_dragTarget || (m_pressedRow && m_pressedRow->IsCaptured())) {
        // Reached when nothing is being dragged or the pressed row has captured the mouse. A
        // pressed row keeps getting moves outside its area; without one, the row under the pointer
        // gets them.
        IChartRow* row = m_pressedRow;
        int index = -1;
        if (row) {
            index = int(std::find(m_rows.begin(), m_rows.end(), row) - m_rows.begin());
        } else {
            index = rowUnder(pt);
            row = index >= 0 ? m_rows[std::size_t(index)] : nullptr;
        }
        if (row) {
            const MouseInfo info = mouseInfo(pt, index);
            row->OnMouseMove(&info);
        }
    } else {
        const RECT client = clientRect();
        // A null drag row means the chart itself was pressed, so the move pans in X. Otherwise the
        // row pans along its own axis, with the position measured up from the bottom of its band.
        if (!m_dragRow) {
            const RECT plot = plotRect(client);
            const double rel = plot.width() > 0 ? double(pt.x - plot.left) / plot.width() : 0;
            if (m_dragFlags & 1)
                Pan(rel, m_positionAtPress);
        } else {
            const auto it = std::find(m_rows.begin(), m_rows.end(), m_dragRow);
            RECT band;
            // Only the band is wanted; the returned row rectangle is dropped.
            rowRect(int(it - m_rows.begin()), client, &band);
            const double rel = band.height() > 0 ? double(band.bottom - pt.y) / band.height() : 0;
            if (m_dragFlags & 2)
                m_dragRow->Pan(rel, m_positionAtPress);
        }
        if (m_sink)
            m_sink->OnDrag(&pt);
        repaint();
    }
    m_leaveTracking = 1;
}

void CChartformWnd::doubleClick(POINT pt)
{
    const int under = rowUnder(pt);
    if (under < 0)
        return;
    const MouseInfo info = mouseInfo(pt, under);
    m_rows[std::size_t(under)]->OnLButtonDblClk(&info);
}

void CChartformWnd::wheel(POINT pt, int delta)
{
    if (!m_zoomFlags) {
        repaint();
        return;
    }
    // One wheel event scales by a fixed factor whatever the size of delta: a span of 10 becomes 8
    // or 12. The two are not inverses, so in and then out leaves 9.6.
    const double factor = delta > 0 ? 0.8 : 1.2;
    const Viewport vp = viewportUnder(pt);
    // Bit 1 allows zooming the chart in X and bit 2 zooming a row from its axis band. The sink's
    // begin and end calls frame the change, and for the chart the begin call carries the range as
    // it was before.
    if (!vp.row && (m_zoomFlags & 1)) {
        if (m_sink)
            m_sink->OnZoomBegin(1, m_xMin, m_xMax);
        Zoom(vp.relative, factor);
        if (m_sink)
            m_sink->OnZoomEnd(1);
    } else if (vp.row && (m_zoomFlags & 2)) {
        if (m_sink)
            m_sink->OnZoomBegin(2, 0, 0);
        vp.row->Zoom(vp.relative, factor);
        if (m_sink)
            m_sink->OnZoomEnd(2);
    }
    m_selectedRow = rowOrBandUnder(pt);
    repaint();
}

void CChartformWnd::mouseLeft()
{
    m_leaveTracking = 0;
    repaint();
}

void CChartformWnd::updateCursorShape(POINT pt)
{
    if (!m_window)
        return;
    // Tested first because leftPress also prefers the cursor, so the shape shows what a press
    // would grab.
    if (hitCursor(pt) >= 0) {
        m_window->setCursor(Qt::SizeHorCursor);
        return;
    }
    const int under = rowUnder(pt);
    IWaveRow* wave = under >= 0 ? ToWaveRow(m_rows[std::size_t(under)]) : nullptr;
    int kind = 0;
    if (wave) {
        const MouseInfo info = mouseInfo(pt, under);
        kind = wave->GetCursorKind(&info);
    }
    if (kind == 1)
        m_window->setCursor(Qt::SizeVerCursor);
    else if (kind == 2)
        m_window->setCursor(Qt::SizeHorCursor);
    else
        m_window->unsetCursor();
}

void CChartformWnd::parentResized(int width, int height)
{
    if (!m_fitToParent || !m_window)
        return;
    m_window->setGeometry(0, 0, width, height);
    repaint();
}

bool CChartformWnd::chartMessage(int id, IChartRow* row, RowLayout* layout)
{
    // Handled before the test for rows, so that an empty chart is redrawn too.
    if (id == WM_CHART_RELAYOUT) {
        repaint();
        return true;
    }
    if (m_rows.empty())
        return true;
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    const int index = it == m_rows.end() ? -1 : int(it - m_rows.begin());
    const RECT client = clientRect();
    if (id == WM_CHART_ROW_CHANGED) {
        // Hiding a row changes the height and place of the others, so the whole chart is painted.
        // A change inside a visible row needs only its own strip.
        if (!row || !row->IsVisible()) {
            repaint();
        } else if (index >= 0 && m_window) {
            RECT r = rowRect(index, client);
            // Widened to the left edge so that the row's axis band is repainted with it.
            r.left = 0;
            m_window->update(toQRect(r));
        }
    } else if (id == WM_CHART_GET_ROW_LAYOUT && layout) {
        layout->xMin = m_xMin;
        layout->xMax = m_xMax;
        // A row that is not in the chart has index -1 and gets an empty rectangle, though the X
        // range is still filled in.
        layout->rowRect = rowRect(index, client);
    }
    return true;
}

bool CChartformWnd::rowLayoutOf(const wchar_t* title, RowLayout& layout)
{
    for (IChartRow* row : m_rows) {
        const wchar_t* own = row->GetTitle();
        // Titles must match exactly and the first match is used. title must not be null, while
        // rows without a title are passed over.
        if (own && std::wstring(own) == title)
            return chartMessage(WM_CHART_GET_ROW_LAYOUT, row, &layout);
    }
    return false;
}

} // namespace chart

/*
 * Manages the curves of a graph window and lays out their legends, one along the top and one along
 * the bottom. A curve measures its name and its limit texts, and the frame then places these
 * rectangles in columns of m_rowsPerColumn rows. A change of name, unit or range runs measure
 * first, then Relayout, because positions are derived from the sizes. Each curve is placed
 * relative to those before it in m_subGraphs, so the list order is the legend order. The frame
 * deletes the curves still in its list when it is destroyed.
 */
#include "terminal/glgraph/GraphGL.h"

#include "terminal/ValueText.h"

#include <QFontMetrics>
#include <QOpenGLContext>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace glgraph {

int CQwSubGraphGL::SetName(const char* name)
{
    // A null name counts as empty. Setting the same name again returns 0 without a new layout, but
    // an empty name always runs through.
    const std::string text = name ? name : "";
    if (!text.empty() && text == m_name)
        return 0;
    m_name = text;
    MeasureName();
    relayout();
    return 1;
}

int CQwSubGraphGL::SetUnit(const char* unit)
{
    const std::string text = unit ? unit : "";
    if (!text.empty() && text == m_unit)
        return 0;
    m_unit = text;
    MeasureValues();
    relayout();
    return 1;
}

void CQwSubGraphGL::SetRange(double upper, double lower)
{
    // Limits this close to zero become 0 before the comparison, so a change from 0 to 0.0005
    // counts as no change.
    if (std::fabs(upper) < 0.0009)
        upper = 0;
    if (std::fabs(lower) < 0.0009)
        lower = 0;
    if (upper == m_upper && lower == m_lower)
        return;
    m_upper = upper;
    m_lower = lower;
    ApplyScale();
    // The value texts are built from m_upper and m_lower, so they are measured after both are
    // stored and before the layout uses their widths.
    MeasureValues();
    relayout();
}

void CQwSubGraphGL::relayout()
{
    if (m_graph)
        m_graph->Relayout();
}

int CQwSubGraphGL::Attach(CQwGraphGL* graph)
{
    // Both pointers are cleared first, so a null graph leaves the curve detached; its later
    // changes then no longer reach a frame.
    m_graph = nullptr;
    m_library = nullptr;
    if (!graph)
        return 0;
    m_graph = graph;
    m_library = &graph->Library();
    MeasureName();
    MeasureValues();
    graph->LayoutTopLegend(this);
    graph->LayoutBottomLegend(this);
    return 1;
}

std::string CQwSubGraphGL::GetValueText(bool upper) const
{
    // The formatted text ends in a blank and the prefix, so the unit joins on directly: 0.5 with a
    // prefix and unit A reads "500.000 mA".
    return terminal::FormatPrefixedValue(upper ? m_upper : m_lower, m_prefixMode != 0,
                                         terminal::ValueStyle::ReadOut) +
           m_unit;
}

namespace {

// Text measurement without a bound library: the frame measures in its font even before its context
// exists, so that the layout holds from the first paint.
QSize Measure(const CQwGraphGL* graph, const std::string& text)
{
    if (!graph)
        return {0, 0};
    const QFontMetrics metrics(const_cast<CQwGraphGL*>(graph)->Library().Font());
    return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

} // namespace

void CQwSubGraphGL::MeasureName()
{
    // Only the sizes change here; the rectangles keep their corners until the next layout moves
    // them.
    const QSize size = Measure(m_graph, m_name);
    m_topName.setSize(size);
    m_bottomName.setSize(size);
}

void CQwSubGraphGL::MeasureValues()
{
    m_topValue.setSize(Measure(m_graph, GetValueText(true)));
    m_bottomValue.setSize(Measure(m_graph, GetValueText(false)));
}

CQwGraphGL::CQwGraphGL(QWidget* parent) : QOpenGLWidget(parent)
{
    // The font is known before the context, so that curves added early are measured.
    m_gl.CreateFont(21, 100, "Arial");
}

CQwGraphGL::~CQwGraphGL()
{
    // Without a context there is nothing to make current, as when the window was never shown.
    // Otherwise it must be current while destroyGL gives the texture back.
    const bool current = context() != nullptr;
    if (current)
        makeCurrent();
    destroyGL();
    if (current)
        doneCurrent();
}

void CQwGraphGL::destroyGL()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // The curves go before the library is released, since an attached curve holds a pointer to it.
    // m_destroyed keeps a second call from repeating the work.
    for (CQwSubGraphGL* s : m_subGraphs)
        delete s;
    m_subGraphs.clear();
    m_gl.Release();
}

void CQwGraphGL::initializeGL()
{
    m_plot = rect();
    // A z from -2 to 2 is visible. When Qt calls this again for a new context, Create succeeds
    // only because the handler below has released the old binding.
    m_gl.Create(this, -2.0, 2.0);
    // A context that goes before the window (a reparented window gets a new one) takes its texture along.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        m_gl.Release();
        doneCurrent();
    });
}

void CQwGraphGL::resizeGL(int, int)
{
    m_gl.OnSize();
}

void CQwGraphGL::resizeEvent(QResizeEvent* event)
{
    QOpenGLWidget::resizeEvent(event);
    // An event that leaves the size unchanged needs no new layout.
    if (size() == m_handledSize)
        return;
    m_handledSize = size();
    // The row count is set before Relayout, which divides the curves into columns by it.
    m_rowsPerColumn = ComputeRowsPerColumn(height());
    m_plot = rect();
    for (CQwSubGraphGL* s : m_subGraphs)
        s->SetRect(m_plot);
    Relayout();
}

unsigned CQwGraphGL::ComputeRowsPerColumn(int height) const
{
    const int h = QFontMetrics(m_gl.Font()).height();
    // A font that measures no height gives one row rather than a division by nothing.
    if (h <= 0 || height < 50)
        return 1;
    // Half of the lines go to each legend: height 470 with a font height of 21 gives 420 / 21 = 20
    // lines, so 10 rows, limited by m_legendRows. The early return keeps height - 50 from being
    // negative in the unsigned cast.
    const unsigned rows = static_cast<unsigned>(((height - 50) / h) / 2);
    return std::clamp(rows, 1u, std::max(1u, m_legendRows));
}

void CQwGraphGL::ResetAll()
{
    for (CQwSubGraphGL* s : m_subGraphs)
        s->Reset();
    update();
}

int CQwGraphGL::IndexOf(const CQwSubGraphGL* subGraph) const
{
    if (!subGraph)
        return -1;
    const auto it = std::find(m_subGraphs.begin(), m_subGraphs.end(), subGraph);
    return it == m_subGraphs.end() ? -1 : static_cast<int>(it - m_subGraphs.begin());
}

int CQwGraphGL::AddSubGraph(CQwSubGraphGL* subGraph)
{
    if (!subGraph || IndexOf(subGraph) >= 0)
        return 0;
    // The curve enters the list before Attach, because the layout run there looks up its position
    // in it.
    m_subGraphs.push_back(subGraph);
    subGraph->Attach(this);
    subGraph->SetRect(m_plot);
    return 1;
}

int CQwGraphGL::RemoveSubGraphAt(unsigned i)
{
    if (i >= m_subGraphs.size())
        return 0;
    // The curve is detached but not deleted, so from here on the caller has to dispose of it. The
    // curves after it move up one place, hence the full Relayout.
    m_subGraphs[i]->Attach(nullptr);
    m_subGraphs.erase(m_subGraphs.begin() + i);
    Relayout();
    return 1;
}

int CQwGraphGL::RemoveSubGraph(CQwSubGraphGL* subGraph)
{
    const int i = IndexOf(subGraph);
    return i < 0 ? 0 : RemoveSubGraphAt(static_cast<unsigned>(i));
}

void CQwGraphGL::ShowTimeLabels(bool on)
{
    m_timeLabels = on;
    Relayout();
}

void CQwGraphGL::Relayout()
{
    // List order matters: each curve reads rectangles of earlier ones, which must already be in
    // their new places.
    for (CQwSubGraphGL* s : m_subGraphs) {
        LayoutTopLegend(s);
        LayoutBottomLegend(s);
    }
    m_legendDirty = 1;
}

namespace {

unsigned PositionOf(const std::vector<CQwSubGraphGL*>& list, const CQwSubGraphGL* s)
{
    // A curve that is not in the list gets the list's size, the position just past the last one.
    const auto it = std::find(list.begin(), list.end(), s);
    return static_cast<unsigned>(it - list.begin());
}

} // namespace

void CQwGraphGL::LayoutTopLegend(CQwSubGraphGL* s)
{
    if (!s)
        return;
    const unsigned a = PositionOf(m_subGraphs, s);
    const unsigned r = std::max(1u, m_rowsPerColumn);
    QRect& name = s->TopName();
    // Within a column the name goes 2 pixels below the previous one. With r = 3, curves 1 and 2
    // follow curve 0, and curve 3 opens the next column.
    if (a % r != 0 && a > 0 && a - 1 < m_subGraphs.size()) {
        const QRect& previous = m_subGraphs[a - 1]->TopName();
        name.moveTo(previous.left(), previous.bottom() + 1 + 2);
    } else {
        int left = 3;
        for (unsigned k = 1; k <= r && a >= k; ++k) {
            if (a - k >= m_subGraphs.size())
                return;
            // A new column starts right of the widest reach among the r curves before it. QRect's
            // right() is the last pixel inside, hence the + 1: a right() of 139 gives a left of
            // 150.
            left = std::max(left, m_subGraphs[a - k]->TopValue().right() + 1 + 10);
        }
        name.moveTo(left, 3);
    }
    // Values line up behind the column's widest name. That width depends on sizes alone, so it may
    // include curves not yet placed.
    s->TopValue().moveTo(name.left() + MaxNameWidth(a) + 10, name.top());
}

void CQwGraphGL::LayoutBottomLegend(CQwSubGraphGL* s)
{
    if (!s)
        return;
    const unsigned a = PositionOf(m_subGraphs, s);
    const unsigned r = std::max(1u, m_rowsPerColumn);
    QRect& name = s->BottomName();
    if (a % r != 0 && a > 0 && a - 1 < m_subGraphs.size()) {
        const QRect& previous = m_subGraphs[a - 1]->BottomName();
        // This legend grows upwards: the first curve of a column has the lowest line and each next
        // one sits 2 pixels above it.
        name.moveTo(previous.left(), previous.top() - name.height() - 2);
    } else {
        int left = 3;
        for (unsigned k = 1; k <= r && a >= k; ++k) {
            if (a - k >= m_subGraphs.size())
                return;
            left = std::max(left, m_subGraphs[a - k]->TopValue().right() + 1 + 10);
        }
        // With a height of 400 and a name height of 21 the top is 374, or 353 when time labels are
        // shown.
        int top = height() - name.height() - 5;
        // The time labels take the bottom line.
        if (m_timeLabels)
            top -= name.height();
        name.moveTo(left, top);
    }
    s->BottomValue().moveTo(name.left() + MaxNameWidth(a) + 10, name.top());
}

template <class Rect> int CQwGraphGL::maxWidthInColumn(unsigned i, Rect rect) const
{
    if (i >= m_subGraphs.size())
        return 0;
    const unsigned r = std::max(1u, m_rowsPerColumn);
    // Integer division finds the column's first curve: i = 7 with r = 3 gives 6. The last column
    // may be shorter, so the end is limited to the list's size.
    const unsigned first = i / r * r;
    const unsigned last = std::min<unsigned>(first + r, static_cast<unsigned>(m_subGraphs.size()));
    int widest = 0;
    for (unsigned k = first; k < last; ++k)
        widest = std::max(widest, rect(m_subGraphs[k]).width());
    return widest;
}

int CQwGraphGL::MaxNameWidth(unsigned i) const
{
    // The top names serve both legends, as MeasureName gives the top and bottom name the same
    // size.
    return maxWidthInColumn(i, [](CQwSubGraphGL* s) { return s->TopName(); });
}

int CQwGraphGL::MaxTopValueWidth(unsigned i) const
{
    return maxWidthInColumn(i, [](CQwSubGraphGL* s) { return s->TopValue(); });
}

int CQwGraphGL::MaxBottomValueWidth(unsigned i) const
{
    return maxWidthInColumn(i, [](CQwSubGraphGL* s) { return s->BottomValue(); });
}

QRect CQwGraphGL::GetLegendBounds(bool top) const
{
    // Uniting with a null rectangle yields the other one, so the start value adds nothing, and
    // without curves the result stays null.
    QRect bounds;
    for (CQwSubGraphGL* s : m_subGraphs) {
        bounds |= top ? s->TopName() : s->BottomName();
        bounds |= top ? s->TopValue() : s->BottomValue();
    }
    return bounds;
}

} // namespace glgraph

/*
 * Draws trend curves, their frame and the legends with fixed-function OpenGL, and keeps each
 * curve's sample store sized to the frame. Redraw brings the stores up to date, measures the value
 * texts, lays the legends out and requests a paint; paintGL then draws the frame first and each
 * curve with its cursor marks after it. Changes of X range or interval pass through UpdateCapacity
 * to the trend curves. The frame's legend dirty flag links both classes: scale changes in a curve
 * set it, and drawLegends clears it once both images are rendered again.
 */
#include "terminal/glgraph/TrendGraphGL.h"

#include "terminal/ValueText.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

namespace glgraph {

namespace {

// A COLORREF holds red in its lowest byte, so 0x0000FF is pure red and blue comes from bits 16 to
// 23.
void GlColour(COLORREF c)
{
    glColor3ub(static_cast<GLubyte>(c & 0xFF), static_cast<GLubyte>((c >> 8) & 0xFF),
               static_cast<GLubyte>((c >> 16) & 0xFF));
}

} // namespace

// Fractions of a second are cut off, not rounded. 90061000 ms leaves 3661000 after one day and
// gives "1day 01:01:01" and the unit. A long unit is truncated to fit the buffer.
std::string SpanLabel(double milliseconds, const std::string& unit)
{
    const long long ms = static_cast<long long>(milliseconds);
    const long long days = ms / 86400000, rest = ms % 86400000;
    const long long hours = rest / 3600000, minutes = rest % 3600000 / 60000, seconds = rest % 60000 / 1000;
    char text[100];
    if (days != 0)
        std::snprintf(text, sizeof text, "%lldday %.2lld:%.2lld:%.2lld %s", days, hours, minutes, seconds,
                      unit.c_str());
    else
        std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld %s", hours, minutes, seconds, unit.c_str());
    return text;
}

CTrendSingleGraphGL::CTrendSingleGraphGL() = default;

// The callback holds the bare frame pointer, so a curve must be detached before its frame goes
// away. Detaching replaces it with an empty callback, and the store then no longer reaches the old
// frame.
int CTrendSingleGraphGL::Attach(CQwGraphGL* graph)
{
    const int attached = CQwSubGraphGL::Attach(graph);
    if (attached)
        m_store.SetScaleCallback([graph] { graph->SetLegendDirty(1); });
    else
        m_store.SetScaleCallback({});
    return attached;
}

void CTrendSingleGraphGL::Reset()
{
    std::scoped_lock lock(m_lock);
    m_store.Clear();
}

// The width is clamped before the unsigned cast because a window 1 pixel wide would give -1, which
// wraps to a huge count. The capacity is passed on unchanged; only the drawing size follows the
// window.
void CTrendSingleGraphGL::SetRect(const QRect& rect)
{
    CQwSubGraphGL::SetRect(rect);
    // The window's client size is the library's drawing size; it is known as soon as the window is
    // placed, before its first paint sets the viewport.
    if (m_graph)
        m_store.Configure(m_store.Capacity(), static_cast<unsigned>(std::max(0, m_graph->width() - 2)),
                          m_graph->height() - 2);
}

void CTrendSingleGraphGL::SetCapacity(int capacity)
{
    // An unchanged capacity must return here, since configuring the store again would empty the
    // curve. The negative test comes before the cast that would turn it into a large unsigned
    // value.
    if (!m_graph || capacity < 0 || static_cast<unsigned>(capacity) == m_store.Capacity())
        return;
    m_store.Configure(static_cast<unsigned>(capacity), static_cast<unsigned>(std::max(0, m_graph->width())),
                      m_graph->height());
}

void CTrendSingleGraphGL::SetFixedScale(int fixed)
{
    m_fixedScale = fixed;
    ApplyScale();
}

// Hands the curve's own range to the store. DrawCursors copies the store's scale back into that
// range, so fixing the scale after a paint holds the range last drawn unless SetRange has replaced
// it.
void CTrendSingleGraphGL::ApplyScale()
{
    m_store.SetAutoScale(m_fixedScale == 0);
    m_store.SetRange(m_upper, m_lower);
    if (m_graph)
        m_graph->SetLegendDirty(1);
}

// A fixed scale has a value to show even without data; an automatic one needs vertices first. The
// invalid state overrides both and carries no unit.
std::string CTrendSingleGraphGL::GetValueText(bool upper) const
{
    if (!m_valid)
        return "InValid";
    if (m_fixedScale || !m_store.Vertices().empty())
        return terminal::FormatPrefixedValue(upper ? m_store.Upper() : m_store.Lower(), m_prefixMode != 0,
                                             terminal::ValueStyle::Legend) +
               m_unit;
    return "------ " + m_unit + " (No Data)";
}

void CTrendSingleGraphGL::DrawTrace()
{
    if (!m_library || m_store.Vertices().empty())
        return;
    glLineWidth(2);
    glPointSize(4);
    GlColour(m_colour);
    const std::vector<Vertex>& v = m_store.Vertices();
    glEnableClientState(GL_VERTEX_ARRAY);
    // OpenGL reads the vertices straight from the store's vector, so the vector must not change
    // before glDrawArrays returns.
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), v.data());
    glDrawArrays(m_drawMode == 0 ? GL_LINE_STRIP : GL_POINTS, 0, static_cast<GLsizei>(v.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    DrawCursors();
}

// `steps` is the number of steps across the whole span. With a span of 0 to 1000, position 750 and
// 200 steps, the count is 200 * 250 / 1000 = 50.
bool CTrendSingleGraphGL::StepsFromRight(double position, double steps, long long& count) const
{
    const double span = m_graph->GetXMax() - m_graph->GetXMin();
    const double t = steps * (m_graph->GetXMax() - position) / span;
    // An empty span divides by zero and ends here as infinity or NaN. The magnitude limit keeps
    // the cast to an integer defined.
    if (!std::isfinite(t) || std::fabs(t) > 1e15)
        return false;
    count = static_cast<long long>(t);
    return true;
}

bool CTrendSingleGraphGL::CursorVertexY(bool cursorB, double& y) const
{
    if (!m_graph || !m_graph->IsTrend() || (!m_cursorA && !m_cursorB))
        return false;
    long long k = 0;
    // Vertices are counted at two per step of the store's limit, with index 0 at the X maximum.
    // With a limit of 100, a cursor in mid-span selects vertex 100.
    if (!StepsFromRight(cursorB ? m_cursorBPos : m_cursorAPos, 2.0 * m_store.Limit(), k))
        return false;
    const std::vector<Vertex>& v = m_store.Vertices();
    // Beyond the drawn data the mark stands below the window.
    y = k >= 0 && static_cast<unsigned long long>(k) < v.size() ? v[static_cast<std::size_t>(k)].y : -50.0;
    return true;
}

// Turns the vertex height back into a scale value: on a scale of -10 to 10 in a window 200 high, y
// = 150 gives 20 * 0.75 - 10 = 5. The -50 of a cursor beyond the data is reported as 0.
bool CTrendSingleGraphGL::CursorPoint(bool cursorB, double& x, double& y)
{
    IQwCursor* cursor = cursorB ? m_cursorB : m_cursorA;
    if (!m_library || !cursor)
        return false;
    if (!CursorVertexY(cursorB, y)) {
        if (cursorB)
            cursor->InvalidateB();
        else
            cursor->InvalidateA();
        return false;
    }
    // The value the mark's height stands for on the curve's scale.
    const double value =
        y > 0 ? (m_store.Upper() - m_store.Lower()) * (y / m_library->GetHeight()) + m_store.Lower() : 0;
    if (cursorB) {
        cursor->SetValueB(value);
        cursor->SetYUnitB(m_unit.c_str());
    } else {
        cursor->SetValueA(value);
        cursor->SetYUnitA(m_unit.c_str());
    }
    // The span cannot be zero here, because CursorVertexY has already failed for an empty one.
    x = m_library->GetWidth() * ((cursorB ? m_cursorBPos : m_cursorAPos) - m_graph->GetXMin()) /
        (m_graph->GetXMax() - m_graph->GetXMin());
    return true;
}

void CTrendSingleGraphGL::DrawCursors()
{
    // Taken over before any early return, so the curve's range follows an automatic scale even
    // while the marks are hidden.
    m_upper = m_store.Upper();
    m_lower = m_store.Lower();
    if (m_lower > m_upper || m_store.RingSize() == 0) {
        if (m_cursorA)
            m_cursorA->InvalidateA();
        if (m_cursorB)
            m_cursorB->InvalidateB();
        return;
    }
    if (!m_library || !m_cursorsShown)
        return;
    glColor3ub(255, 255, 255);
    glLineWidth(2);
    double x = 0, y = 0;
    if (CursorPoint(false, x, y)) {
        glBegin(GL_LINES);
        glVertex3d(x - 10, y, 1);
        glVertex3d(x + 10, y, 1);
        glVertex3d(x, y - 10, 1);
        glVertex3d(x, y + 10, 1);
        glEnd();
    }
    if (CursorPoint(true, x, y)) {
        glBegin(GL_LINES);
        glVertex3d(x - 10, y - 10, 1);
        glVertex3d(x + 10, y + 10, 1);
        glVertex3d(x + 10, y - 10, 1);
        glVertex3d(x - 10, y + 10, 1);
        glEnd();
    }
}

// Reads the stored sample itself, where CursorPoint derives its value from the drawn height. Steps
// are therefore counted at one per sample, not two.
bool CTrendSingleGraphGL::CursorSample(bool cursorB, double* value) const
{
    if (!value || !m_graph || !(cursorB ? m_cursorB : m_cursorA) || !m_graph->IsTrend())
        return false;
    long long g = 0;
    const std::size_t n = m_store.RingSize();
    // Requiring g below n also rejects an empty ring before the modulo by n. The index runs
    // backwards from the head: with n = 10, head 3 and g = 0 it is 12 % 10 = 2, the entry just
    // before the head. Adding n first keeps the unsigned subtraction from wrapping.
    if (!StepsFromRight(cursorB ? m_cursorBPos : m_cursorAPos, m_store.Limit(), g) || g < 0 ||
        static_cast<unsigned long long>(g) >= n)
        return false;
    *value = m_store.RingAt((m_store.Head() + n - static_cast<std::size_t>(g) - 1) % n);
    return true;
}

void CTrendSingleGraphGL::DrawLegendText(DibSection& bitmap, const QRect& bounds, bool top)
{
    if (!m_library || !m_legendVisible)
        return;
    // The value rectangles follow the current scale texts.
    const QRect& name = top ? m_topName : m_bottomName;
    const QRect& value = top ? m_topValue : m_bottomValue;
    // The rectangles are in window coordinates while the image starts at the legend's corner,
    // hence the subtraction: a name at x = 60 in a legend starting at 50 is drawn at 10.
    m_library->DrawTextToBitmap(bitmap, name.left() - bounds.left(), name.top() - bounds.top(), m_colour,
                                m_name);
    m_library->DrawTextToBitmap(bitmap, value.left() - bounds.left(), value.top() - bounds.top(), m_colour,
                                GetValueText(top));
}

// The order matters: updating a store can change its scale, the scale determines the value texts,
// and the layout needs their measured widths.
void CTrendGraphGL::Redraw()
{
    for (CQwSubGraphGL* s : m_subGraphs)
        if (s->IsTrend()) {
            auto* trend = static_cast<CTrendSingleGraphGL*>(s);
            trend->Store().Update();
            trend->MeasureValues();
        }
    Relayout();
    update();
}

void CTrendGraphGL::SetXMax(double x)
{
    // The comparison is with the stored value, so a slow drift in tiny steps still takes effect
    // once it adds up to 0.0009.
    if (std::fabs(x - m_xMax) >= 0.0009) {
        m_xMax = x;
        UpdateCapacity();
    }
}

// When both ends move, the order of the calls decides whether data survives. Going from 0..1000 to
// 2000..3000 at interval 1, setting the minimum first gives capacity -1000, which is skipped, and
// then 1000 again, so nothing is emptied. Setting the maximum first passes through 3000 and
// empties the curves.
void CTrendGraphGL::SetXMin(double x)
{
    if (std::fabs(x - m_xMin) >= 0.0009) {
        m_xMin = x;
        UpdateCapacity();
    }
}

void CTrendGraphGL::SetInterval(double interval)
{
    // Zero and negative intervals are ignored, which keeps the division in Capacity valid.
    if (interval > 0 && interval != m_interval)
        m_interval = interval;
    UpdateCapacity();
}

int CTrendGraphGL::Capacity() const
{
    // Truncates towards zero: a span of 1000 at interval 300 holds 3 samples.
    return static_cast<int>((m_xMax - m_xMin) / m_interval);
}

void CTrendGraphGL::UpdateCapacity()
{
    const int capacity = Capacity();
    // A negative span can be a passing state between two range calls, so the stores are left as
    // they are.
    if (capacity < 0)
        return;
    for (CQwSubGraphGL* s : m_subGraphs)
        if (s->IsTrend())
            static_cast<CTrendSingleGraphGL*>(s)->SetCapacity(capacity);
}

CTrendSingleGraphGL* CTrendGraphGL::AddTrend()
{
    auto* trend = new CTrendSingleGraphGL;
    if (!AddSubGraph(trend)) {
        delete trend;
        return nullptr;
    }
    // Must follow AddSubGraph, as SetCapacity does nothing on a curve without a frame. A negative
    // capacity would be refused as well, so it is raised to 0.
    trend->SetCapacity(std::max(0, Capacity()));
    return trend;
}

// Applies to every listed sub-graph, trend or not. Once the list is cleared the frame's destructor
// no longer deletes them, so the caller must hold the pointers and free them.
void CTrendGraphGL::RemoveAllTrends()
{
    for (CQwSubGraphGL* s : m_subGraphs)
        s->Attach(nullptr);
    m_subGraphs.clear();
    m_legendDirty = 1;
}

void CTrendGraphGL::paintGL()
{
    if (!m_gl.IsBound() || m_gl.GetWidth() <= 0 || m_gl.GetHeight() <= 0)
        return;
    BeginUpdate();
    if (m_gl.MakeCurrent()) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        drawFrame();
        for (CQwSubGraphGL* s : m_subGraphs)
            s->DrawTrace();
        m_gl.SwapAndRelease();
    }
    EndUpdate();
}

// Style 0 draws the grid, style 2 the cross, and any other value the outline alone. OpenGL's y
// grows upwards here, so the top margin is subtracted from the height while the bottom margin is
// used directly.
void CTrendGraphGL::drawFrame()
{
    const int w = static_cast<int>(m_gl.GetWidth());
    const int h = static_cast<int>(m_gl.GetHeight());
    m_gl.Clear(m_background);
    if (m_gridStyle == 0)
        drawGrid(w, h);
    else if (m_gridStyle == 2)
        drawCross(w, h);
    glLineWidth(2);
    GlColour(m_gridColour);
    glBegin(GL_LINE_LOOP);
    glVertex3i(m_left, h - m_top, 1);
    glVertex3i(w - m_right - 1, h - m_top, 1);
    glVertex3i(w - m_right - 1, m_bottom, 1);
    glVertex3i(m_left, m_bottom, 1);
    glEnd();
    drawTimeLabels(w, h);
    drawLegends(h);
}

void CTrendGraphGL::drawGrid(int w, int h)
{
    if (!m_gridShown)
        return;
    glLineWidth(1);
    GlColour(m_gridColour);
    glEnable(GL_LINE_STIPPLE);
    // Alternate bits, each stretched to 4 pixels, give dashes of 4 on and 4 off. The stipple is
    // switched off at the end so that the outline and curves stay solid.
    glLineStipple(4, 0x5555);
    const int top = h - m_top, right = w - m_right;
    const float dx = static_cast<float>(right - m_left) / static_cast<float>(m_columns);
    const float dy = static_cast<float>(top - m_bottom) / static_cast<float>(m_rows);
    glBegin(GL_LINES);
    for (int i = 0; i <= m_columns; ++i) {
        const int x = m_left + static_cast<int>(std::floor(static_cast<float>(i) * dx));
        glVertex3i(x, top, -1);
        glVertex3i(x, m_bottom, -1);
    }
    for (int j = 0; j <= m_rows; ++j) {
        const int y = top - static_cast<int>(std::floor(static_cast<float>(j) * dy));
        glVertex3i(m_left, y, -1);
        glVertex3i(right, y, -1);
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
}

void CTrendGraphGL::drawCross(int w, int h)
{
    glLineWidth(2);
    GlColour(m_gridColour);
    const int top = h - m_top, right = w - m_right;
    const float dx = static_cast<float>(right - m_left) / static_cast<float>(m_columns);
    const float dy = static_cast<float>(top - m_bottom) / static_cast<float>(m_rows);
    const int yc = (top + m_bottom) / 2, xc = (m_left + right) / 2;
    glBegin(GL_LINES);
    glVertex3i(m_left, yc - 1, -1);
    glVertex3i(right, yc - 1, -1);
    glVertex3i(xc - 1, m_bottom, -1);
    glVertex3i(xc - 1, top, -1);
    for (int i = 0; i <= m_columns; ++i) {
        // The middle tick would lie on the axis itself: with 10 columns, index 5 is left out.
        if (i == m_columns / 2)
            continue;
        const int x = m_left + static_cast<int>(std::floor(static_cast<float>(i) * dx));
        glVertex3i(x, yc + 15, -1);
        glVertex3i(x, yc - 13, -1);
    }
    for (int j = 0; j <= m_rows; ++j) {
        if (j == m_rows / 2)
            continue;
        const int y = top - static_cast<int>(std::floor(static_cast<float>(j) * dy));
        glVertex3i(xc - 15, y, -1);
        glVertex3i(xc + 13, y, -1);
    }
    glEnd();
}

void CTrendGraphGL::drawTimeLabels(int w, int)
{
    if (!m_timeLabels)
        return;
    char left[100];
    std::snprintf(left, sizeof left, "%.0f %s", m_xMin, m_xUnit.c_str());
    m_gl.DrawTextAt(m_left + 2, m_bottom + 4, -1, m_textColour, left);
    // The X maximum is read as milliseconds here, while the left label prints the minimum as a
    // plain rounded number.
    const std::string right = SpanLabel(m_xMax, m_xUnit);
    const int width = m_gl.GetTextExtent(right).width();
    // The text is measured so that it ends 5 pixels inside the right edge: at width 800, no right
    // margin and a text of 100, it starts at 695.
    m_gl.DrawTextAt(w - m_right - 2 - width - 3, m_bottom + 4, -1, m_textColour, right);
}

void CTrendGraphGL::drawLegends(int h)
{
    const QRect top = GetLegendBounds(true), bottom = GetLegendBounds(false);
    if (top.isEmpty() || bottom.isEmpty())
        return;
    const int tw = GlDrawLibrary::NextTextureSide(top.width()),
              th = GlDrawLibrary::NextTextureSide(top.height());
    const int bw = GlDrawLibrary::NextTextureSide(bottom.width()),
              bh = GlDrawLibrary::NextTextureSide(bottom.height());
    // Text is rendered only when something changed; other paints reuse the images. One flag covers
    // both legends, so both are always rendered together.
    if (m_legendDirty || m_topLegend.Width() != tw || m_topLegend.Height() != th ||
        m_bottomLegend.Width() != bw || m_bottomLegend.Height() != bh) {
        m_topLegend.Ensure(tw, th, 32);
        m_bottomLegend.Ensure(bw, bh, 32);
        for (CQwSubGraphGL* s : m_subGraphs)
            s->DrawLegendText(m_topLegend, top, true);
        for (CQwSubGraphGL* s : m_subGraphs)
            s->DrawLegendText(m_bottomLegend, bottom, false);
        m_legendDirty = 0;
    }
    // In OpenGL's default texture mode the current colour multiplies the image, so white is set to
    // stop the last line colour from tinting the legends.
    glColor4f(1, 1, 1, 1);
    // Images are top-down: their first row goes along y2, the legend's upper edge.
    const int x1 = top.left(), y2 = h - top.top();
    // The quad has the image's size, not the legend's, so pixels map one to one. With h = 400, a
    // legend top of 10 and th = 64, it spans y from 326 to 390.
    m_gl.DrawTexture(x1, y2 - th, x1 + tw, y2, 1, m_topLegend.Image(), true);
    const int bx1 = bottom.left(), by2 = h - bottom.top();
    m_gl.DrawTexture(bx1, by2 - bh, bx1 + bw, by2, 1, m_bottomLegend.Image(), true);
}

} // namespace glgraph

#include "terminal/glgraph/WaveGraphGL.h"

#include "terminal/ValueText.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace glgraph {

namespace {

// Room around the plot: the labels stand above it.
constexpr int kLeft = 8, kRight = 8, kTop = 28, kBottom = 6;
constexpr COLORREF kTextColour = 0xFFFFFF;

void GlColour(COLORREF c)
{
    glColor3ub(static_cast<GLubyte>(c & 0xFF), static_cast<GLubyte>((c >> 8) & 0xFF),
               static_cast<GLubyte>((c >> 16) & 0xFF));
}

} // namespace

namespace {

// The extent of samples [begin, end) (at least one), as a walk from the first sample would find it: a
// smaller (larger) value replaces the low (high) end, so a value that is no number counts only where it
// comes first, and of two equal zeros the first is kept.
ColumnExtent Walk(const double* s, std::size_t begin, std::size_t end)
{
    ColumnExtent c{s[begin], s[begin], true};
    for (std::size_t k = begin + 1; k < end; ++k) {
        c.low = std::min(c.low, s[k]);
        c.high = std::max(c.high, s[k]);
    }
    return c;
}

// The same extent in four independent lanes, which the processor runs side by side. The lanes take the
// samples out of order, which only matters for values that are no number and for zeros of either sign:
// a run holding one, or ending on a zero, is walked again in order.
ColumnExtent Extent(const double* s, std::size_t begin, std::size_t end)
{
    constexpr std::size_t kLanes = 4;
    if (end - begin < 2 * kLanes)
        return Walk(s, begin, end);
    double low[kLanes], high[kLanes];
    bool odd = false;
    for (std::size_t j = 0; j < kLanes; ++j) {
        low[j] = high[j] = s[begin + j];
        odd |= s[begin + j] != s[begin + j];
    }
    std::size_t k = begin + kLanes;
    for (; k + kLanes <= end; k += kLanes) {
        for (std::size_t j = 0; j < kLanes; ++j) {
            const double v = s[k + j];
            low[j] = v < low[j] ? v : low[j];
            high[j] = high[j] < v ? v : high[j];
            odd |= v != v;
        }
    }
    for (; k < end; ++k) {
        const double v = s[k];
        low[0] = v < low[0] ? v : low[0];
        high[0] = high[0] < v ? v : high[0];
        odd |= v != v;
    }
    ColumnExtent c{low[0], high[0], true};
    for (std::size_t j = 1; j < kLanes; ++j) {
        c.low = low[j] < c.low ? low[j] : c.low;
        c.high = c.high < high[j] ? high[j] : c.high;
    }
    if (odd || c.low == 0 || c.high == 0)
        return Walk(s, begin, end);
    return c;
}

} // namespace

std::vector<ColumnExtent> ReduceColumns(const double* samples, std::size_t count, int columns)
{
    std::vector<ColumnExtent> out;
    if (!samples || count == 0 || columns <= 0)
        return out;
    out.resize(static_cast<std::size_t>(columns));
    const auto n = static_cast<std::size_t>(columns);
    // Sample k belongs to column k * n / count, so column c starts at the first k with k * n >= c * count:
    // ceil(c * count / n), taken as c * q + ceil(c * r / n) with count = q * n + r so that no product
    // leaves 64 bits.
    const std::size_t q = count / n, r = count % n;
    const auto start = [&](std::size_t c) { return c * q + (c * r + n - 1) / n; };
    std::size_t begin = 0;
    for (std::size_t c = 0; c < n; ++c) {
        const std::size_t end = start(c + 1);
        if (end > begin)
            out[c] = Extent(samples, begin, end);
        begin = end;
    }
    return out;
}

namespace {

// a < b, where a value that is no number is below every number.
bool Below(double a, double b)
{
    return std::isnan(b) ? false : std::isnan(a) || a < b;
}

} // namespace

std::vector<ColumnExtent> WidenColumns(const std::vector<ColumnExtent>& columns, int half)
{
    if (half <= 0)
        return columns;
    const auto n = static_cast<std::ptrdiff_t>(columns.size());
    std::vector<ColumnExtent> out(columns.size() + 2 * static_cast<std::size_t>(half));
    for (std::ptrdiff_t c = -half; c < n + half; ++c) {
        ColumnExtent& w = out[static_cast<std::size_t>(c + half)];
        for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(c - half, 0); k <= std::min(c + half, n - 1); ++k) {
            const ColumnExtent& e = columns[static_cast<std::size_t>(k)];
            if (!e.filled)
                continue;
            if (!w.filled) {
                w = e;
                continue;
            }
            if (Below(e.low, w.low))
                w.low = e.low;
            if (Below(w.high, e.high))
                w.high = e.high;
        }
    }
    return out;
}

void CWaveSingleGraphGL::SetStrokeWidth(int pixels)
{
    m_strokeWidth = std::max(1, pixels | 1);
}

int CWaveSingleGraphGL::DenseInset() const
{
    return m_strokeWidth > 1 ? m_strokeWidth / 2 + kDenseClearance : 0;
}

int CWaveSingleGraphGL::DenseColumns(int plotWidth) const
{
    return std::max(plotWidth - 1 - 2 * DenseInset(), 0);
}

const std::vector<ColumnExtent>& CWaveSingleGraphGL::denseExtents(std::size_t first, std::size_t count,
                                                                  int columns)
{
    const std::vector<ColumnExtent>& extents = reduced(first, count, columns);
    if (m_strokeWidth <= 1)
        return extents;
    m_widened = WidenColumns(extents, m_strokeWidth / 2);
    return m_widened;
}

void CWaveSingleGraphGL::SetSamples(std::size_t count, const double* values, double offset)
{
    m_offset = offset;
    m_reducedValid = false;
    if (count == 0 || !values) {
        m_samples.clear();
        return;
    }
    m_samples.assign(values, values + count);
}

void CWaveSingleGraphGL::SetFloatSamples(std::size_t count, const float* values, double offset)
{
    m_offset = offset;
    m_reducedValid = false;
    if (count == 0 || !values) {
        m_samples.clear();
        return;
    }
    m_samples.assign(values, values + count);
}

int CWaveSingleGraphGL::SetLogarithmic(bool on)
{
    if (m_log == on)
        return 0;
    m_log = on;
    return 1;
}

double CWaveSingleGraphGL::MapY(double value, double bottom, double height) const
{
    double fraction = 0;
    if (m_log) {
        if (m_upper <= 0)
            return bottom;
        const double top = std::log10(m_upper);
        const double low = top - kLogDecades;
        const double v = value > 0 ? std::log10(value) : low;
        fraction = (v - low) / kLogDecades;
    } else {
        const double span = m_upper - m_lower;
        if (span == 0)
            return bottom;
        fraction = (value - m_lower) / span;
    }
    // A sample that is no number stands at the bottom of the range, so that the line and the bars never
    // hand the rasteriser a point it may draw anywhere or nowhere.
    if (std::isnan(fraction))
        fraction = 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    return bottom + fraction * height;
}

void CWaveSingleGraphGL::DrawTrace()
{
    m_markDrawn[0] = m_markDrawn[1] = false;
    auto* frame = dynamic_cast<CWaveGraphGL*>(m_graph);
    const QRect plot = frame ? frame->GlPlot() : QRect();
    const double xMin = frame ? std::min(frame->GetXMin(), frame->GetXMax()) : 0;
    const double xMax = frame ? std::max(frame->GetXMin(), frame->GetXMax()) : 0;
    if (!m_samples.empty() && plot.width() > 0 && plot.height() > 0) {
        if (m_mode == kBars)
            drawBars(plot, xMin, xMax);
        else
            drawLine(plot, xMin, xMax);
    }
    drawCursors(plot, xMin, xMax);
}

bool CWaveSingleGraphGL::cursorSample(bool cursorB, double* value) const
{
    if (!value || !(cursorB ? m_cursorB : m_cursorA))
        return false;
    // A cursor stands on the sample of the place nearest its position.
    const double place = std::round((cursorB ? m_cursorBPos : m_cursorAPos) / m_cursorUnits) - m_offset;
    if (!(place >= 0) || place >= static_cast<double>(m_samples.size()))
        return false;
    *value = m_samples[static_cast<std::size_t>(place)];
    return true;
}

bool CWaveSingleGraphGL::LogarithmicScale(double& top, double& bottom) const
{
    if (!m_log || !(m_upper > 0))
        return false;
    top = m_upper;
    bottom = m_upper / std::pow(10.0, kLogDecades);
    return true;
}

bool CWaveSingleGraphGL::CursorReport(bool cursorB, double* value) const
{
    double sample = 0;
    if (!value || !cursorSample(cursorB, &sample))
        return false;
    // A logarithmic trace tells the height of the sample on the linear axis from its scale's bottom to
    // its top; its read-out turns it back into the value (LogCursorWnd.h).
    double top = 0, bottom = 0;
    *value = LogarithmicScale(top, bottom) ? bottom + MapY(sample, 0, 1) * (top - bottom) : sample;
    return true;
}

bool CWaveSingleGraphGL::CursorMark(bool cursorB, double& x, double& y) const
{
    const int c = cursorB ? 1 : 0;
    x = m_markX[c];
    y = m_markY[c];
    return m_markDrawn[c];
}

void CWaveSingleGraphGL::drawCursors(const QRect& plot, double xMin, double xMax)
{
    for (int c = 0; c < 2; ++c) {
        const bool b = c == 1;
        IQwCursor* cursor = b ? m_cursorB : m_cursorA;
        if (!cursor)
            continue;
        double value = 0, reported = 0;
        const double place = std::round((b ? m_cursorBPos : m_cursorAPos) / m_cursorUnits);
        if (!cursorSample(b, &value) || !CursorReport(b, &reported) || place < xMin || place > xMax ||
            plot.height() <= 0) {
            if (b)
                cursor->InvalidateB();
            else
                cursor->InvalidateA();
            continue;
        }
        const double y = MapY(value, plot.top(), plot.height());
        if (b) {
            cursor->SetYUnitB(m_unit.c_str());
            cursor->SetValueB(reported);
        } else {
            cursor->SetYUnitA(m_unit.c_str());
            cursor->SetValueA(reported);
        }
        if (!m_cursorsShown)
            continue;
        // The mark stands where the trace draws the place: a bar's centre or a sparse line's point; over
        // more samples than pixels, the middle of the column between the frame's edges that holds it.
        std::size_t first = 0, count = 0;
        if (!visibleRun(xMin, xMax, first, count))
            continue;
        const double k = place - m_offset - static_cast<double>(first);
        double x = 0;
        if (count > static_cast<std::size_t>(plot.width())) {
            const int columns = DenseColumns(plot.width());
            x = plot.left() + DenseInset() + std::floor(k * columns / static_cast<double>(count)) + 0.5;
        } else if (m_mode == kBars) {
            x = plot.left() + (place - xMin + 0.5) * plot.width() / (xMax - xMin + 1);
        } else {
            x = plot.left() + (count > 1 ? k * (plot.width() - 1) / static_cast<double>(count - 1) : 0);
        }
        GlColour(0xFFFFFF);
        glLineWidth(2);
        glBegin(GL_LINES);
        if (b) {
            glVertex3d(x - 10, y - 10, 1);
            glVertex3d(x + 10, y + 10, 1);
            glVertex3d(x + 10, y - 10, 1);
            glVertex3d(x - 10, y + 10, 1);
        } else {
            glVertex3d(x - 10, y, 1);
            glVertex3d(x + 10, y, 1);
            glVertex3d(x, y - 10, 1);
            glVertex3d(x, y + 10, 1);
        }
        glEnd();
        glLineWidth(1);
        m_markDrawn[c] = true;
        m_markX[c] = x;
        m_markY[c] = y;
    }
}

bool CWaveSingleGraphGL::visibleRun(double xMin, double xMax, std::size_t& first, std::size_t& count) const
{
    first = static_cast<std::size_t>(std::max(0.0, std::ceil(xMin - m_offset)));
    const double lastX = std::floor(xMax - m_offset);
    if (lastX < 0 || first >= m_samples.size())
        return false;
    const std::size_t last = std::min(m_samples.size() - 1, static_cast<std::size_t>(lastX));
    if (last < first)
        return false;
    count = last - first + 1;
    return true;
}

const std::vector<ColumnExtent>& CWaveSingleGraphGL::reduced(std::size_t first, std::size_t count,
                                                             int columns)
{
    if (!m_reducedValid || m_reducedFirst != first || m_reducedCount != count ||
        m_reducedColumns != columns) {
        m_reduced = ReduceColumns(m_samples.data() + first, count, columns);
        m_reducedValid = true;
        m_reducedFirst = first;
        m_reducedCount = count;
        m_reducedColumns = columns;
        ++m_reductions;
    }
    return m_reduced;
}

void CWaveSingleGraphGL::drawQuads()
{
    m_lastVertices = m_vertices.size() / 3;
    GlColour(m_colour);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_vertices.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(m_lastVertices));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void CWaveSingleGraphGL::drawBars(const QRect& plot, double xMin, double xMax)
{
    const double places = xMax - xMin + 1;
    std::size_t first = 0, count = 0;
    if (places <= 0 || !visibleRun(xMin, xMax, first, count))
        return;
    const double bottom = plot.top(), height = plot.height();
    const double base = m_log ? bottom : MapY(std::clamp(0.0, m_lower, m_upper), bottom, height);
    m_vertices.clear();
    const auto quad = [this](double x1, double x2, double y1, double y2) {
        const auto fx1 = static_cast<float>(x1), fx2 = static_cast<float>(x2);
        const auto fy1 = static_cast<float>(y1), fy2 = static_cast<float>(y2);
        m_vertices.insert(m_vertices.end(), {fx1, fy1, 0.0f, fx2, fy1, 0.0f, fx2, fy2, 0.0f, fx1, fy2, 0.0f});
    };
    if (count <= static_cast<std::size_t>(plot.width())) {
        const double slot = plot.width() / places;
        const double barWidth = std::max(1.0, slot * 0.6);
        for (std::size_t k = first; k < first + count; ++k) {
            const double centre = plot.left() + (m_offset + static_cast<double>(k) - xMin + 0.5) * slot;
            quad(centre - barWidth / 2, centre + barWidth / 2, base, MapY(m_samples[k], bottom, height));
        }
    } else {
        // More bars than pixels: each column between the frame's left and right edges (pixel columns
        // left - 1 and left + width - 1) shows what its bars cover together, from the base to the column's
        // lowest and highest value (over its neighbours too where the strokes are wider than a pixel).
        const int columns = DenseColumns(plot.width());
        if (columns <= 0)
            return;
        const std::vector<ColumnExtent>& extents = denseExtents(first, count, columns);
        const int x0 = plot.left() + DenseInset() - m_strokeWidth / 2;
        for (int c = 0; c < static_cast<int>(extents.size()); ++c) {
            const ColumnExtent& e = extents[static_cast<std::size_t>(c)];
            if (!e.filled)
                continue;
            const double low = std::min(base, MapY(e.low, bottom, height));
            const double high = std::max(base, MapY(e.high, bottom, height));
            quad(x0 + c, x0 + c + 1, low, high);
        }
    }
    drawQuads();
}

void CWaveSingleGraphGL::drawLine(const QRect& plot, double xMin, double xMax)
{
    // Only the samples of the visible range, reduced to the plot's columns.
    std::size_t first = 0, count = 0;
    if (!visibleRun(xMin, xMax, first, count))
        return;
    if (m_mode == kLine && count > static_cast<std::size_t>(plot.width())) {
        // The frame's left and right edges light pixel columns left - 1 and left + width - 1: the strokes
        // of a dense line go into the width - 1 columns between them, so that the first column, which
        // holds the lowest lines of a spectrum (its fundamental among them), is never under the frame;
        // strokes wider than a pixel keep some columns more from the frame, so that they stand clear of it.
        if (const int columns = DenseColumns(plot.width()); columns > 0)
            drawSpans(plot, denseExtents(first, count, columns));
        return;
    }
    // A sparse line joins its samples, points mark at most one extent a pixel column.
    const int columns =
        static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(plot.width())));
    const std::vector<ColumnExtent>& extents = reduced(first, count, columns);
    m_vertices.clear();
    const double step = columns > 1 ? static_cast<double>(plot.width() - 1) / (columns - 1) : 0;
    for (int c = 0; c < columns; ++c) {
        const ColumnExtent& e = extents[static_cast<std::size_t>(c)];
        if (!e.filled)
            continue;
        const auto x = static_cast<float>(plot.left() + c * step);
        m_vertices.insert(m_vertices.end(),
                          {x, static_cast<float>(MapY(e.low, plot.top(), plot.height())), 0.0f, x,
                           static_cast<float>(MapY(e.high, plot.top(), plot.height())), 0.0f});
    }
    m_lastVertices = m_vertices.size() / 3;
    GlColour(m_colour);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_vertices.data());
    if (m_mode == kPoints)
        glPointSize(3);
    glDrawArrays(m_mode == kPoints ? GL_POINTS : GL_LINE_STRIP, 0, static_cast<GLsizei>(m_lastVertices));
    if (m_mode == kPoints)
        glPointSize(1);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void CoverSpans(const std::vector<RowSpan>& spans, std::vector<PixelRect>& out)
{
    out.clear();
    // Columns that share a row are cut at that row (the base): what lies above it is a histogram standing
    // on the base, what lies below one hanging from it. Each histogram goes into rectangles with a stack
    // of open levels, rising from left to right: a column lower than the top of the stack closes the
    // levels above it, each into one rectangle from where it opened to this column. Every row of a column
    // falls in exactly one rectangle, and there is at most one per column on either side of the base.
    struct Open {
        int start;
        int level;
    };
    std::vector<Open> stack;
    const auto histogram = [&](int first, int end, int base, bool up) {
        // The height of column c over (or under) the base, in rows; 0 after the last.
        const auto height = [&](int c) {
            if (c == end)
                return 0;
            const RowSpan& s = spans[static_cast<std::size_t>(c)];
            return up ? s.high + 1 - base : base - s.low;
        };
        const auto add = [&](int left, int right, int from, int to) {
            if (up)
                out.push_back({left, right, base + from, base + to});
            else
                out.push_back({left, right, base - to, base - from});
        };
        stack.clear();
        for (int c = first; c <= end; ++c) {
            const int h = height(c);
            int start = c;
            while (!stack.empty() && stack.back().level > h) {
                const Open top = stack.back();
                stack.pop_back();
                add(top.start, c, std::max(h, stack.empty() ? 0 : stack.back().level), top.level);
                start = top.start;
            }
            if (h > 0 && (stack.empty() || stack.back().level < h))
                stack.push_back({start, h});
        }
    };
    const int columns = static_cast<int>(spans.size());
    int c = 0;
    while (c < columns) {
        if (!spans[static_cast<std::size_t>(c)].filled) {
            ++c;
            continue;
        }
        // The longest run from c whose columns share a row.
        int low = spans[static_cast<std::size_t>(c)].low, high = spans[static_cast<std::size_t>(c)].high;
        int end = c + 1;
        for (; end < columns; ++end) {
            const RowSpan& s = spans[static_cast<std::size_t>(end)];
            if (!s.filled || s.low > high || s.high < low)
                break;
            low = std::max(low, s.low);
            high = std::min(high, s.high);
        }
        histogram(c, end, low, true);
        histogram(c, end, low, false);
        c = end;
    }
}

void CWaveSingleGraphGL::drawSpans(const QRect& plot, const std::vector<ColumnExtent>& extents)
{
    // A column of many samples shows what they cover: a stroke from its lowest to its highest value, in
    // whole pixel rows. A line strip through each column's low and high ends would cross every column a
    // second time on its way to the next column's low end, which draws most pixels of a dense wave twice and
    // paints rows that none of the column's samples reach. Where a column's rows do not reach those of
    // the column before it, its stroke runs on to one row short of them, so the trace stays joined.
    //
    // Column c fills pixel column left + c, the first one right of the frame's left edge (wider strokes:
    // their widened extents start half a stroke left of the first column, which stands inset from the
    // frame), and a value at window Y fills row ceil(Y) - 1: a value on a pixel's lower edge counts to the
    // pixel below, as the frame's lines along the plot's edges light it. The strokes are drawn as a few wide
    // rectangles that together cover the same pixels once: the software rasteriser pays for every block of
    // pixels a primitive touches, which for one-pixel strokes is four times the pixels they light.
    const double bottom = plot.top(), height = plot.height();
    m_spans.assign(extents.size(), RowSpan{});
    bool joined = false; // the column before holds samples
    int lastLow = 0, lastHigh = 0;
    for (std::size_t c = 0; c < extents.size(); ++c) {
        const ColumnExtent& e = extents[c];
        if (!e.filled) {
            joined = false;
            continue;
        }
        int low = static_cast<int>(std::ceil(MapY(e.low, bottom, height))) - 1;
        int high = static_cast<int>(std::ceil(MapY(e.high, bottom, height))) - 1;
        if (high < low)
            std::swap(low, high);
        RowSpan& s = m_spans[c];
        s = {low, high, true};
        if (joined) {
            s.low = std::min(s.low, lastHigh + 1);
            s.high = std::max(s.high, lastLow - 1);
        }
        joined = true;
        lastLow = low;
        lastHigh = high;
    }
    CoverSpans(m_spans, m_rects);
    m_vertices.clear();
    const int x0 = plot.left() + DenseInset() - m_strokeWidth / 2;
    for (const PixelRect& r : m_rects) {
        const auto x1 = static_cast<float>(x0 + r.left), x2 = static_cast<float>(x0 + r.right);
        const auto y1 = static_cast<float>(r.bottom), y2 = static_cast<float>(r.top);
        m_vertices.insert(m_vertices.end(), {x1, y1, 0.0f, x2, y1, 0.0f, x2, y2, 0.0f, x1, y2, 0.0f});
    }
    drawQuads();
}

CWaveGraphGL::CWaveGraphGL(QWidget* parent) : CQwGraphGL(parent)
{
    m_trace = new CWaveSingleGraphGL;
    AddSubGraph(m_trace);
}

void CWaveGraphGL::SetVisibleRange(double upper, double lower)
{
    SetXMax(upper);
    SetXMin(lower);
    update();
}

void CWaveGraphGL::SetWaveCount(std::size_t n)
{
    while (WaveCount() > std::max<std::size_t>(n, 1)) {
        CWaveSingleGraphGL* wave = m_waves.back();
        m_waves.pop_back();
        RemoveSubGraph(wave);
        delete wave;
    }
    while (WaveCount() < n) {
        auto* wave = new CWaveSingleGraphGL;
        m_waves.push_back(wave);
        AddSubGraph(wave);
    }
    update();
}

void CWaveGraphGL::ClearTraceLayer()
{
    if (m_trace)
        m_trace->Reset();
    for (CWaveSingleGraphGL* wave : m_waves)
        wave->Reset();
}

QRect CWaveGraphGL::GlPlot() const
{
    const int w = width(), h = height();
    return QRect(kLeft, kBottom, std::max(0, w - kLeft - kRight), std::max(0, h - kTop - kBottom));
}

void CWaveGraphGL::paintGL()
{
    if (!m_gl.IsBound() || m_gl.GetWidth() <= 0 || m_gl.GetHeight() <= 0)
        return;
    BeginUpdate();
    if (m_gl.MakeCurrent()) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        const int w = static_cast<int>(m_gl.GetWidth()), h = static_cast<int>(m_gl.GetHeight());
        drawFrame(w, h);
        for (CQwSubGraphGL* s : m_subGraphs)
            s->DrawTrace();
        drawLabels(w, h);
        m_gl.SwapAndRelease();
    }
    EndUpdate();
}

void CWaveGraphGL::drawFrame(int, int)
{
    m_gl.Clear(m_background);
    const QRect plot = GlPlot();
    glLineWidth(1);
    if (m_gridShown) {
        GlColour(m_gridColour);
        glBegin(GL_LINES);
        for (int r = 1; r < m_rows; ++r) {
            const int y = plot.top() + plot.height() * r / m_rows;
            glVertex3i(plot.left(), y, -1);
            glVertex3i(plot.left() + plot.width(), y, -1);
        }
        glEnd();
    }
    GlColour(m_gridColour);
    glBegin(GL_LINE_LOOP);
    glVertex3i(plot.left(), plot.top(), 1);
    glVertex3i(plot.left() + plot.width(), plot.top(), 1);
    glVertex3i(plot.left() + plot.width(), plot.top() + plot.height(), 1);
    glVertex3i(plot.left(), plot.top() + plot.height(), 1);
    glEnd();
}

void CWaveGraphGL::drawLabels(int w, int h)
{
    if (!m_trace)
        return;
    const int baseline = h - kTop + 6;
    const std::string& name = m_trace->GetName();
    m_gl.DrawTextAt(kLeft, baseline, 1, m_trace->GetColour(), name);
    const int nameWidth = m_gl.GetTextExtent(name).width();
    const std::string value = m_trace->GetValueText(true);
    m_gl.DrawTextAt(kLeft + nameWidth + 16, baseline, 1, kTextColour, value);
    // Each further wave names itself and its scale one line further down, in its own colour.
    int lines = 1;
    for (CWaveSingleGraphGL* wave : m_waves) {
        if (wave->GetName().empty())
            continue;
        const int y = baseline - 26 * lines++;
        m_gl.DrawTextAt(kLeft, y, 1, wave->GetColour(), wave->GetName());
        m_gl.DrawTextAt(kLeft + m_gl.GetTextExtent(wave->GetName()).width() + 16, y, 1, kTextColour,
                        wave->GetValueText(true));
    }
    if (m_topLabels) {
        char range[64];
        std::snprintf(range, sizeof range, "%.0f - %.0f", std::min(m_xMin, m_xMax), std::max(m_xMin, m_xMax));
        const int width = m_gl.GetTextExtent(range).width();
        const RangeLabelPlace place =
            PlaceRangeLabel(w - kRight, kLeft + nameWidth + 16 + m_gl.GetTextExtent(value).width(), width);
        m_gl.DrawTextAt(place.x, place.onNameLine ? baseline : baseline - 26 * lines, 1, kTextColour, range);
    }
}

RangeLabelPlace PlaceRangeLabel(int right, int labelsEnd, int rangeWidth)
{
    const int x = right - rangeWidth - 4;
    return {x, x >= labelsEnd + kRangeLabelGap};
}

} // namespace glgraph

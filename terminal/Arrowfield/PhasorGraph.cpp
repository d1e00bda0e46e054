/*
 * Draws phasors as arrows or as a triangle over a circular grid with columns of text. The graph
 * owns its traces and ties each to one shared trace layer, while the grid and the texts go to a
 * background layer; painting lays the first over the second. New phasors enter through a trace's
 * SetPhasors, which stores them, draws them and asks the graph to repaint. Labels avoid one
 * another through the rectangles kept by the traces, so the order in which traces were added
 * decides which label gives way. A trace needs its owner and a finite, non-zero full scale before
 * it can draw.
 */
#include "terminal/Arrowfield/PhasorGraph.h"

#include "terminal/ValueText.h"
#include "terminal/Fonts.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The read-out columns' font: Arial whose cell is the columns' 22-pixel line.
QFont TextFont()
{
    return terminal::TerminalFont(22, 400, QStringLiteral("Arial"));
}

// Turns radians into degrees for the text, so an angle of pi / 2 is formatted from 90.
QString Label(const std::string& name, double angle, const std::string& unit)
{
    return QString::fromStdString(name + " " + terminal::FormatSIValue(angle * 180.0 / std::numbers::pi) +
                                  unit);
}

QPen TracePen(COLORREF colour)
{
    return QPen(terminal::ToQColor(colour), 2, Qt::SolidLine, Qt::RoundCap);
}

// More placements than traces cannot find a free place: the label then stays where the last move put it.
constexpr int kMaxLabelMoves = 16;

} // namespace

// The downcast holds because attach() and resizeEvent() set a CVectorGraph as the owner.
CVectorGraph* CVectorSingleGraph::vectorOwner() const
{
    return static_cast<CVectorGraph*>(m_owner);
}

bool CVectorSingleGraph::SetPhasors(const Phasor* phasors, std::uint32_t count)
{
    if (!m_owner)
        return false;
    // Stored before drawing, so the values are kept even when the draw fails. A null pointer
    // leaves the earlier values; a count of 0 with a valid pointer empties them.
    if (phasors)
        m_last.assign(phasors, phasors + count);
    if (!DrawPhasors(phasors, count))
        return false;
    m_owner->RepaintOnData();
    return true;
}

bool CVectorSingleGraph::DrawPhasors(const Phasor* phasors, std::uint32_t count)
{
    if (!m_context || m_context->isNull() || !phasors || count == 0)
        return false;
    // A full scale of 0 gives no length to scale to: the phasor is not drawn.
    if (!(m_fullScale != 0.0 && std::isfinite(m_fullScale)))
        return false;
    const Phasor& p = phasors[0];
    const int width = m_right - m_left, height = m_bottom - m_top;
    // The same 8/10 of the shorter side as the outer circle in DrawBackground, so full scale at
    // magnification 1 ends on that circle. At 400 x 300 the diameter is 240, and a magnitude of
    // half the full scale gives 240 * 0.5 * 0.5 = 60 pixels, half the radius.
    const int diameter = 8 * std::min(width, height) / 10;
    const int cx = (m_left + m_right) / 2, cy = (m_top + m_bottom) / 2;
    const double scaled = diameter * p.magnitude / m_fullScale * 0.5 * m_magnification;
    // Tested before the conversion to int, which is undefined for infinity or NaN; the clamp below
    // keeps finite but huge values in range too.
    if (!std::isfinite(scaled) || !std::isfinite(p.angle))
        return false;
    const int length = static_cast<int>(std::clamp(scaled, -1e6, 1e6));
    // Sine for x and minus cosine for y make 0 point up and pi / 2 point right, as y grows
    // downward on the screen.
    const int x = static_cast<int>(cx + length * std::sin(p.angle));
    const int y = static_cast<int>(cy - length * std::cos(p.angle));

    QPainter painter(m_context);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(TracePen(m_colour));
    painter.drawLine(cx, cy, x, y);

    const QString text = Label(m_name, p.angle, m_unit);
    painter.setFont(m_labelFont);
    const QFontMetrics metrics(m_labelFont);
    const int textWidth = metrics.horizontalAdvance(text), textHeight = metrics.height();
    // The label sits beyond the arrow's tip, away from the centre; a vertical arrow gets it on the
    // left.
    const int left = cx < x ? x + 2 : x - textWidth - 2;
    const int top = y < cy ? y - textHeight - 2 : y + 2;
    // Set before the search below, because FindLabelOverlap reads this trace's rectangle through
    // LabelRect().
    m_label = QRect(left, top, textWidth, textHeight);
    if (CVectorGraph* owner = vectorOwner())
        for (int moves = 0; moves < kMaxLabelMoves; ++moves) {
            const QRect overlap = owner->FindLabelOverlap(this);
            if (overlap.isNull())
                break;
            // With the other label's top at 100, bottom() becomes 98 and the outer edge 99. One
            // pixel lower the edges would meet at 100, which Overlaps counts as a hit, and the
            // loop would go on.
            m_label.moveBottom(overlap.top() - 2); // the exclusive bottom one pixel above it
        }
    painter.setPen(terminal::ToQColor(m_colour));
    painter.drawText(m_label, Qt::AlignLeft | Qt::AlignTop, text);
    return true;
}

// Fewer than three entries are refused and the old list stays; SetNames and SetUnits do the same.
// DrawPhasors needs all three lists filled and uses the first three entries of each.
bool CVectorTriangleGraph::SetColors(const std::vector<COLORREF>& colours)
{
    if (colours.size() < 3)
        return false;
    m_colours = colours;
    return true;
}

bool CVectorTriangleGraph::SetNames(const std::vector<std::string>& names)
{
    if (names.size() < 3)
        return false;
    m_names = names;
    return true;
}

bool CVectorTriangleGraph::SetUnits(const std::vector<std::string>& units)
{
    if (units.size() < 3)
        return false;
    m_units = units;
    return true;
}

// Points 2j and 2j + 1 are the ends of side j. The work is done with y upward and turned to screen
// coordinates in the last loop.
bool CVectorTriangleGraph::BuildTriangle(const Phasor* phasors, std::uint32_t count,
                                         std::array<QPointF, 6>* points) const
{
    if (!phasors || count < 3 || !points)
        return false;
    // k ends as the last phasor with a noticeable magnitude, or 2 when there is none. It selects
    // how the third side is laid and which corners give the centroid.
    std::uint32_t k = 2;
    bool any = false;
    for (std::uint32_t j = 0; j < 3; ++j)
        if (phasors[j].magnitude >= 1e-6) {
            k = j;
            any = true;
        }
    if (!any)
        k = 2;
    QPointF q[3];
    for (int j = 0; j < 3; ++j)
        q[j] = QPointF(phasors[j].magnitude * std::sin(phasors[j].angle),
                       phasors[j].magnitude * std::cos(phasors[j].angle));
    auto& p = *points;
    p[0] = QPointF(0, 0);
    p[1] = q[0];
    p[2] = QPointF(0, 0);
    p[3] = q[1];
    // The first two sides start at the origin and the third joins their tips. It normally runs
    // from the tip of q[1] along q[2], which ends at q[0] when q[0] = q[1] + q[2]; for k = 1 it is
    // laid backwards from q[0] instead.
    if (k == 1) {
        p[4] = q[0] - q[2];
        p[5] = q[0];
    } else {
        p[4] = q[1];
        p[5] = q[1] + q[2];
    }
    // k - 1 is taken as an unsigned 32-bit number, so k = 0 gives ((2^32 - 1) mod 3) x 2 + 1 = 1.
    const std::uint32_t a = ((k - 1u) % 3u) * 2 + 1;
    const std::uint32_t b = ((k + 1u) % 3u) * 2 + 1;
    // The origin is the third corner and adds nothing to the sum. For k = 2, a is 3 and b is 1,
    // giving (q[1] + q[0]) / 3.
    const QPointF g = (p[a] + p[b]) / 3.0;
    const int cx = (m_left + m_right) / 2, cy = (m_top + m_bottom) / 2;
    // Moves the centroid to the middle of the trace rectangle and flips y; a point equal to g
    // lands exactly on (cx, cy).
    for (QPointF& point : p)
        point = QPointF(point.x() + cx - g.x(), g.y() - point.y() + cy);
    return true;
}

bool CVectorTriangleGraph::DrawPhasors(const Phasor* phasors, std::uint32_t count)
{
    if (!m_context || m_context->isNull() || !phasors || count < 3 || m_colours.size() < 3 ||
        m_names.size() < 3 || m_units.size() < 3)
        return false;
    if (!(m_fullScale != 0.0 && std::isfinite(m_fullScale)))
        return false;
    const int width = m_right - m_left, height = m_bottom - m_top;
    const int diameter = 8 * std::min(width, height) / 10;
    // The copy's magnitudes become pixel lengths, so BuildTriangle yields pixels and its 1e-6
    // threshold applies to pixels. The angles stay untouched for the labels.
    std::vector<Phasor> copy(phasors, phasors + 3);
    for (Phasor& p : copy) {
        p.magnitude = std::fabs(m_magnification * (diameter * p.magnitude * 0.5 / m_fullScale));
        // Must come before the limit below, which would turn infinity into 1e6 and hide it.
        // Returning here leaves the layer untouched.
        if (!std::isfinite(p.magnitude) || !std::isfinite(p.angle))
            return false;
        p.magnitude = std::min(p.magnitude, 1e6);
    }
    std::array<QPointF, 6> points;
    if (!BuildTriangle(copy.data(), 3, &points))
        return false;
    QPainter painter(m_context);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int side = 0; side < 3; ++side) {
        painter.setPen(TracePen(m_colours[side]));
        painter.drawLine(
            QPoint(static_cast<int>(points[2 * side].x()), static_cast<int>(points[2 * side].y())),
            QPoint(static_cast<int>(points[2 * side + 1].x()), static_cast<int>(points[2 * side + 1].y())));
    }
    // Holds this draw's labels, so that each side can avoid those of the sides before it.
    m_placed.clear();
    painter.setFont(m_labelFont);
    const QFontMetrics metrics(m_labelFont);
    const std::vector<QRect> others =
        vectorOwner() ? vectorOwner()->LabelsBeforeLast() : std::vector<QRect>{};
    for (int side = 0; side < 3; ++side) {
        const QString text = Label(m_names[side], copy[side].angle, m_units[side]);
        const int w = metrics.horizontalAdvance(text), h = metrics.height();
        const QPointF mid = (points[2 * side] + points[2 * side + 1]) / 2.0;
        QRect label(static_cast<int>(mid.x() - w / 2.0), static_cast<int>(mid.y() - h / 2.0), w, h);
        // Labels of other traces come first, the last match winning; the triangle's own labels are
        // tested when none of those is hit. Touching edges count for the former, while the latter
        // must share pixels.
        auto findOverlap = [&] {
            QRect found;
            for (const QRect& other : others)
                if (CVectorGraph::Overlaps(label, other))
                    found = other;
            if (found.isNull())
                for (const QRect& placed : m_placed)
                    if (placed.intersects(label))
                        return placed;
            return found;
        };
        for (int moves = 0; moves < 6; ++moves) {
            const QRect overlap = findOverlap();
            if (overlap.isNull())
                break;
            label.moveBottom(overlap.top() - 2);
        }
        // Stored after the moves, so the next side tests the final position.
        m_placed.push_back(label);
        painter.setPen(terminal::ToQColor(m_colours[side]));
        painter.drawText(label, Qt::AlignLeft | Qt::AlignTop, text);
    }
    m_label = m_placed.back();
    return true;
}

CVectorGraph::CVectorGraph(QWidget* parent) : CQwGraph(parent), m_textFont(TextFont())
{
    ShowGrid(true);
}

// Traces are detached while the inherited trace layer still exists; the members and the base class
// are destroyed after this body.
CVectorGraph::~CVectorGraph()
{
    for (auto& trace : m_traces)
        trace->Detach();
}

// Gives the trace the shared layer, the whole widget as its rectangle and its owner, without which
// SetPhasors refuses.
void CVectorGraph::attach(CVectorSingleGraph& trace)
{
    trace.Attach(TraceLayer(), 0, 0, width(), height());
    trace.SetBackgroundColor(m_bkColor);
    trace.SetOwner(this);
}

// Takes the first palette colour that no existing trace has; when all are taken, the trace keeps
// its initial colour. The graph owns the result, and the pointer stays valid until RemoveTrace or
// the graph's end.
CVectorSingleGraph* CVectorGraph::AddPhasorTrace()
{
    auto trace = std::make_unique<CVectorSingleGraph>();
    attach(*trace);
    for (COLORREF colour : terminal::kTracePalette)
        if (std::none_of(m_traces.begin(), m_traces.end(),
                         [colour](const auto& t) { return t->Color() == colour; })) {
            trace->SetColor(colour);
            break;
        }
    m_traces.push_back(std::move(trace));
    return m_traces.back().get();
}

// No palette colour is chosen here: the triangle draws nothing until SetColors, SetNames and
// SetUnits have been given three entries each.
CVectorTriangleGraph* CVectorGraph::AddTriangleTrace()
{
    auto trace = std::make_unique<CVectorTriangleGraph>();
    attach(*trace);
    CVectorTriangleGraph* raw = trace.get();
    m_traces.push_back(std::move(trace));
    return raw;
}

// Destroys the trace, so the caller's pointer must not be used after true. A pointer that is not
// among the traces is just compared and gives false.
bool CVectorGraph::RemoveTrace(CQwSingleGraph* trace)
{
    const auto found =
        std::find_if(m_traces.begin(), m_traces.end(), [trace](const auto& t) { return t.get() == trace; });
    if (found == m_traces.end())
        return false;
    (*found)->Detach();
    m_traces.erase(found);
    update();
    return true;
}

// Rows skipped over become empty lines: row 3 in an empty column makes four lines, and the empty
// ones still take up height. The text shows after the next DrawBackground.
void CVectorGraph::SetText(std::uint32_t row, std::uint32_t column, const std::string& text)
{
    if (column >= kColumns || row > 1024)
        return;
    std::vector<std::string>& lines = m_columns[column];
    if (row >= lines.size())
        lines.resize(row + 1);
    lines[row] = text;
}

void CVectorGraph::ClearTexts()
{
    for (auto& column : m_columns)
        column.clear();
    // The texts are part of the background layer, so a repaint without this would still show the
    // old ones.
    DrawBackground();
    update();
}

bool CVectorGraph::Overlaps(const QRect& r, const QRect& label)
{
    // Bounds included; right and bottom are the rectangle's outer edges.
    const int rl = r.left(), rr = r.left() + r.width(), rt = r.top(), rb = r.top() + r.height();
    const int ll = label.left(), lr = label.left() + label.width(), lt = label.top(),
              lb = label.top() + label.height();
    const bool x = (rl >= ll && rl <= lr) || (rr >= ll && rr <= lr);
    const bool y = (rt >= lt && rt <= lb) || (rb >= lt && rb <= lb);
    return x && y;
}

QRect CVectorGraph::FindLabelOverlap(const CVectorSingleGraph* trace) const
{
    QRect found;
    for (const auto& other : m_traces) {
        // Stopping at the trace itself makes later traces give way to earlier ones, so two labels
        // do not push each other.
        if (other.get() == trace)
            break;
        if (!other->LabelRect().isNull() && Overlaps(trace->LabelRect(), other->LabelRect()))
            found = other->LabelRect();
    }
    return found;
}

std::vector<QRect> CVectorGraph::LabelsBeforeLast() const
{
    std::vector<QRect> labels;
    // Written as i + 1 < size because size - 1 would wrap round for an empty list.
    for (std::size_t i = 0; i + 1 < m_traces.size(); ++i)
        if (!m_traces[i]->LabelRect().isNull())
            labels.push_back(m_traces[i]->LabelRect());
    return labels;
}

// Lines run down in steps of 22; at the bottom edge the column turns and climbs. With height 100
// and y = 8, lines go to 8, 30, 52 and 74; the fifth would end at 118, so it returns to 74,
// shifted 180 pixels inward for columns 2 and 3.
void CVectorGraph::drawTextColumn(QPainter& painter, int x, int y, int column)
{
    bool upward = false;
    const QFontMetrics metrics(m_textFont);
    for (const std::string& line : m_columns[column]) {
        if (!upward && y + 22 > height()) {
            y -= 22;
            upward = true;
            if (column == 3)
                x += 180;
            else if (column == 2)
                x -= 180;
        }
        const QString text = QString::fromStdString(line);
        painter.drawText(QRect(x, y, metrics.horizontalAdvance(text) + 1, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, text);
        y += upward ? -22 : 22;
    }
}

void CVectorGraph::DrawBackground()
{
    if (m_backgroundLayer.isNull())
        return;
    const int left = 0, top = 0, right = width(), bottom = height();
    const int m = 8 * std::min(right - left, bottom - top);
    const int d = m / 10, s = m / 80, r = m / 20;
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    m_backgroundLayer.fill(terminal::ToQColor(m_bkColor));
    QPainter painter(&m_backgroundLayer);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grid = terminal::ToQColor(m_gridColor);
    // The outer circle is solid and the inner ones dotted, a quarter of the radius apart: a
    // shorter side of 300 gives diameters of 240, 180, 120 and 60.
    for (int i = 0; i < 4; ++i) {
        painter.setPen(QPen(grid, 2, i == 0 ? Qt::SolidLine : Qt::DotLine));
        painter.drawEllipse(QRect(cx - r + i * s, cy - r + i * s, d - 2 * i * s, d - 2 * i * s));
    }
    painter.setPen(QPen(grid, 2, Qt::DashDotLine));
    // The axes point to 0, 120 and 240 degrees clockwise from up.
    const double cos30 = std::cos(std::numbers::pi / 6), sin30 = 0.5;
    painter.drawLine(cx, cy, cx, cy - r);
    painter.drawLine(cx, cy, static_cast<int>(cx + r * cos30), static_cast<int>(cy + r * sin30));
    painter.drawLine(cx, cy, static_cast<int>(cx - r * cos30), static_cast<int>(cy + r * sin30));
    if (m_numeric) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setFont(m_textFont);
        painter.setPen(terminal::ToQColor(0xC8C8C8));
        const auto lines = [this](int column) { return static_cast<int>(m_columns[column].size()); };
        if (m_hasData) {
            drawTextColumn(painter, 8, 8, 0);
            drawTextColumn(painter, right - 220, 8, 1);
            // Lower columns rest on the bottom edge but may not start above the end of the column
            // over them. With 5 lines below 3, a height of 400 gives max(282, 82) = 282, and a
            // height of 150 gives max(32, 82) = 82.
            drawTextColumn(painter, right - 220, std::max(bottom - 22 * lines(2) - 8, 22 * lines(1) + 16), 2);
            drawTextColumn(painter, 8, std::max(bottom - 22 * lines(3) - 8, 22 * lines(0) + 16), 3);
        }
        drawTextColumn(painter, cx - 25, 8, 4);
        // An empty column 4 takes precedence over the data flag, and with both present there is no
        // notice.
        const char* notice = m_columns[4].empty() ? "No Data" : !m_hasData ? "No Harmonic" : nullptr;
        if (notice)
            painter.drawText(QRect(left, top, right - left, bottom - top), Qt::AlignCenter,
                             QString::fromLatin1(notice));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(grid, 1));
    const QPoint frame[] = {
        {left + 1, top}, {right - 1, top}, {right - 1, bottom - 1}, {left + 1, bottom - 1}, {left + 1, top}};
    painter.drawPolyline(frame, 5);
}

void CVectorGraph::resizeEvent(QResizeEvent* event)
{
    // The base class goes first because the traces must be tied to the layer made at the new size.
    CQwGraph::resizeEvent(event);
    for (auto& trace : m_traces) {
        trace->SetOwner(this); // the trace layer was made again at the new size
        trace->Resize(width(), height());
    }
    update();
}

void CVectorGraph::paintEvent(QPaintEvent*)
{
    {
        // The inner block ends this painter before the composed image is itself drawn to the
        // widget.
        QPainter composition(&m_compositionLayer);
        composition.drawImage(0, 0, m_backgroundLayer);
        composition.drawImage(0, 0, m_traceLayer);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_compositionLayer);
}

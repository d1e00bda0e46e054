/*
 * Keeps a graph window's three image layers at the window's size, paints background, grid and
 * frame into one of them, and holds the state of a trace that draws into such a layer. A size
 * change recreates the layers, redraws the background and empties the trace layer. Traces keep
 * pointers to the layer objects inside the graph; resizing assigns new images to those same
 * objects, so the pointers stay valid while the graph lives.
 */
#include "terminal/Graph.h"

#include "terminal/Fonts.h"
#include "terminal/HostText.h"

#include <QPainter>
#include <QPen>
#include <QResizeEvent>

namespace terminal {

const std::array<COLORREF, 16> kTracePalette = {0x4195FC, 0x0DF2A8, 0xE3DE06, 0xFF68D1, 0x1155F4, 0x0E8B60,
                                                0xEE8D17, 0xBD0D96, 0x0917D0, 0x0BC126, 0xCD4314, 0x940DB0,
                                                0x0306A0, 0x497A07, 0xC42051, 0x5A0C81};

QColor ToQColor(COLORREF colour)
{
    return QColor(static_cast<int>(GetRValue(colour)), static_cast<int>(GetGValue(colour)),
                  static_cast<int>(GetBValue(colour)));
}

void DrawOutlinedText(QPainter& painter, const QString& text, int x, int y)
{
    // Saved because the outline needs its own pen; the caller's pen is back in place afterwards.
    const QPen pen = painter.pen();
    painter.setPen(ToQColor(0x101010));
    for (const auto& [dx, dy] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}})
        painter.drawText(x + dx, y + dy, text);
    painter.setPen(pen);
    painter.drawText(x, y, text);
}

} // namespace terminal

namespace {

// Arial of that cell height and average character width; it maps through fontconfig to the
// metric-compatible Liberation Sans.
QFont ArialFont(int cellHeight, int averageWidth, bool bold)
{
    return terminal::TerminalFont(cellHeight, bold ? 700 : 400, QStringLiteral("Arial"), averageWidth);
}

} // namespace

CQwGraph::CQwGraph(QWidget* parent) : QWidget(parent), m_font(ArialFont(16, 6, true))
{
    // Qt no longer erases the widget before painting, so a derived graph's paint must cover the
    // whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // During construction the virtual DrawBackground and ClearTraceLayer resolve to this class's
    // own versions.
    resizeLayers();
}

CQwGraph::~CQwGraph() = default;

void CQwGraph::SetMargins(int left, int right, int top, int bottom)
{
    m_leftMargin = left;
    m_rightMargin = right;
    m_topMargin = top;
    m_bottomMargin = bottom;
}

void CQwGraph::SetDivisions(int x, int y)
{
    m_xDivisions = x;
    m_yDivisions = y;
}

void CQwGraph::resizeLayers()
{
    // An empty QImage would be null and could not be painted on, so a layer is at least 1 by 1.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    m_compositionLayer = QImage(size, QImage::Format_RGB32);
    m_backgroundLayer = QImage(size, QImage::Format_RGB32);
    m_traceLayer = QImage(size, QImage::Format_ARGB32_Premultiplied);
    DrawBackground();
    ClearTraceLayer();
}

void CQwGraph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    resizeLayers();
}

void CQwGraph::Refresh()
{
    DrawBackground();
    update();
}

// The trace layer is laid over the background with the background colour as its transparent colour:
// cleared, it is all transparent.
void CQwGraph::ClearTraceLayer()
{
    m_traceLayer.fill(Qt::transparent);
}

void CQwGraph::ShowGrid(bool on)
{
    m_gridVisible = on;
    DrawBackground();
    update();
}

// Redraws the background layer only; unlike ShowGrid it requests no repaint.
void CQwGraph::SetBkColor(COLORREF colour)
{
    m_bkColor = colour;
    DrawBackground();
}

void CQwGraph::SetGridColor(COLORREF colour)
{
    m_gridColor = colour;
    DrawBackground();
}

bool CQwGraph::RepaintOnData()
{
    if (!m_repaintOnData)
        return false;
    update();
    return true;
}

int CQwGraph::IndexOfTrace(const void*) const
{
    return -1;
}

void CQwGraph::DrawBackground()
{
    if (m_backgroundLayer.isNull())
        return;
    m_backgroundLayer.fill(terminal::ToQColor(m_bkColor));
    QPainter painter(&m_backgroundLayer);
    const int plotLeft = m_leftMargin;
    const int plotRight = width() - m_rightMargin;
    const int plotTop = m_topMargin;
    const int plotBottom = height() - m_bottomMargin;
    // Requiring positive divisions also keeps the two step calculations from dividing by zero.
    if (m_gridVisible && m_xDivisions > 0 && m_yDivisions > 0) {
        painter.setPen(QPen(terminal::ToQColor(m_gridColor), 1, Qt::DotLine));
        // A fractional step keeps rounding from adding up: 105 pixels in 10 divisions step by
        // 10.5, giving lines at 0, 10, 21, 31 and so on to 105.
        const double xStep = double(plotRight - plotLeft) / m_xDivisions;
        for (int i = 0; i <= m_xDivisions; ++i) {
            const int x = plotLeft + static_cast<int>(i * xStep);
            painter.drawLine(x, plotTop, x, plotBottom);
        }
        const double yStep = double(plotBottom - plotTop) / m_yDivisions;
        for (int j = 0; j <= m_yDivisions; ++j) {
            const int y = plotTop + static_cast<int>(j * yStep);
            painter.drawLine(plotLeft, y, plotRight, y);
        }
    }
    // The frame starts at x = 0, not at the left margin.
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    // The right and bottom edges lie one pixel inside, since with zero margins width() itself is
    // past the last column; the first point is repeated to close the outline.
    const QPoint frame[] = {{0, plotTop},
                            {plotRight - 1, plotTop},
                            {plotRight - 1, plotBottom - 1},
                            {0, plotBottom - 1},
                            {0, plotTop}};
    painter.drawPolyline(frame, 5);
}

CQwSingleGraph::CQwSingleGraph() = default;

CQwSingleGraph::~CQwSingleGraph() = default;

void CQwSingleGraph::SetName(const std::string& name)
{
    m_name = name.substr(0, terminal::Utf8Prefix(name, 99));
}

void CQwSingleGraph::SetUnit(const std::string& unit)
{
    m_unit = unit.substr(0, terminal::Utf8Prefix(unit, 99));
}

// Overwrites the second colour too, so SetSecondColor has to follow this call to have an effect.
void CQwSingleGraph::SetColor(COLORREF colour)
{
    m_colour = colour;
    m_secondColor = colour;
}

void CQwSingleGraph::SetOwner(CQwGraph* owner)
{
    m_owner = owner;
    if (owner)
        m_context = owner->TraceLayer();
}

// The rectangle excludes right and bottom: left 10 and right 110 cover columns 10 to 109. The two
// label fonts are made here as well, so before this call they are default fonts.
void CQwSingleGraph::Attach(QImage* context, int left, int top, int right, int bottom)
{
    if (!context)
        return;
    m_context = context;
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    m_labelFont = ArialFont(16, 6, true);
    m_smallFont = ArialFont(11, 5, true);
}

void CQwSingleGraph::Detach()
{
    DetachCursors();
    m_cursorA = nullptr;
    m_cursorB = nullptr;
}

void CQwSingleGraph::Resize(int width, int height)
{
    m_right = m_left + width;
    m_bottom = m_top + height;
}

void CQwSingleGraph::FillBackground()
{
    if (!m_context || m_context->isNull())
        return;
    QPainter painter(m_context);
    // A QRect built from two points includes both, hence the 1 taken off the exclusive edges.
    painter.fillRect(QRect(QPoint(m_left, m_top), QPoint(m_right - 1, m_bottom - 1)),
                     terminal::ToQColor(m_bkColor));
}

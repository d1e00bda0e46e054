/*
 * Puts a chart content on a widget and turns mouse input into scrolling and zooming of its
 * argument axis. Painting, images and files share the content's Draw, so they differ only in size
 * and target. Input handlers never repaint directly: they change the axis, whose notice reaches
 * the change handler set in the constructor and schedules an update. A drag starts at a press,
 * which decides between plot and scroll bar, and lasts until a release.
 */
#include "compat/ui/bizchart/CXTPChartControl.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace compat::ui {

CXTPChartControl::CXTPChartControl(QWidget* parent) : QWidget(parent)
{
    m_content.SetChangeHandler([this] { update(); });
}

CXTPChartControl::~CXTPChartControl()
{
    // The handler holds this widget, while the content outlives the destructor's body; clearing it
    // first keeps a late notice from calling update() on a widget being torn down.
    m_content.SetChangeHandler({});
}

QImage CXTPChartControl::RenderImage(const QSize& size) const
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    m_content.Draw(painter, QRect(QPoint(0, 0), size), font());
    return image;
}

bool CXTPChartControl::SaveAsImage(const QString& path, const QSize& size) const
{
    if (size.isEmpty())
        return false;
    QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray format;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = "JPEG";
    else if (suffix == QLatin1String("png"))
        format = "PNG";
    else if (suffix == QLatin1String("bmp"))
        format = "BMP";
    else
        return false;
    QImageWriter writer(path, format);
    if (format == "JPEG")
        writer.setQuality(90);
    return writer.write(RenderImage(size));
}

void CXTPChartControl::Redraw()
{
    update();
}

QRect CXTPChartControl::GetPlotRect() const
{
    return m_content.GetPlotRect(rect(), font());
}

void CXTPChartControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_content.Draw(painter, rect(), font());
}

// The wheel scrolls the argument axis by a tenth of its visible range per notch (Ctrl + wheel zooms around
// the argument under the mouse); dragging the plot moves it with the mouse, dragging the scroll bar moves the
// visible range along the whole range.
void CXTPChartControl::wheelEvent(QWheelEvent* event)
{
    auto& diagram = m_content.GetDiagram();
    auto& axis = diagram.GetAxisX();
    QPoint delta = event->angleDelta();
    // A wheel notch is 120 units. Turning up one notch over a visible range of 0 to 50 scrolls by
    // -5, towards smaller arguments.
    double notches = (delta.y() != 0 ? delta.y() : -delta.x()) / 120.0;
    double min = 0;
    double max = 0;
    axis.GetViewRange(min, max);
    bool used = false;
    if ((event->modifiers() & Qt::ControlModifier) && diagram.IsAllowZoom()) {
        QRect plot = GetPlotRect();
        double share = plot.width() > 0 ? (event->position().x() - plot.left()) / plot.width() : 0.5;
        // One notch up narrows the range to 0.8 of its span, one notch down widens it to 1.25. The
        // share is clamped because the mouse may be beside the plot.
        used = axis.Zoom(std::pow(0.8, notches), min + std::clamp(share, 0.0, 1.0) * (max - min));
    } else if (diagram.IsAllowScroll()) {
        used = axis.ScrollBy(-notches * (max - min) / 10);
    }
    // An event that moved nothing is left unaccepted, so a parent such as a scroll area can use
    // it.
    event->setAccepted(used);
}

void CXTPChartControl::mousePressEvent(QMouseEvent* event)
{
    QRect plot = GetPlotRect();
    // The scroll bar is grabbed in the nine pixels just below the plot.
    bool onBar = event->position().y() > plot.bottom() && event->position().y() <= plot.bottom() + 9;
    if (event->button() != Qt::LeftButton || !m_content.GetDiagram().IsAllowScroll() ||
        event->position().x() < plot.left() || event->position().x() > plot.right() ||
        !(plot.contains(event->position().toPoint()) || onBar)) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_dragOnBar = onBar;
    m_dragLastX = event->position().x();
    event->accept();
}

void CXTPChartControl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    auto& axis = m_content.GetDiagram().GetAxisX();
    QRect plot = GetPlotRect();
    double dx = event->position().x() - m_dragLastX;
    m_dragLastX = event->position().x();
    if (plot.width() > 0) {
        double min = 0;
        double max = 0;
        if (m_dragOnBar)
            axis.ScrollBounds(min, max);
        else
            axis.GetViewRange(min, max);
        // The plot's width stands for all scroll bounds on the bar, but for the visible range in
        // the plot. With 500 pixels, 50 to the right move the range by +10 on bounds 0 to 100, and
        // by -1 on a visible 10 to 20, so the picture follows the mouse.
        double units = dx * (max - min) / plot.width();
        axis.ScrollBy(m_dragOnBar ? units : -units);
    }
    event->accept();
}

void CXTPChartControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    m_dragging = false;
    event->accept();
}

} // namespace compat::ui

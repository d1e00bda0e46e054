#include "compat/ui/bizchart/CXTPChartControl.h"

#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace compat::ui {

CXTPChartControl::CXTPChartControl(QWidget* parent) : QWidget(parent)
{
    m_content.SetChangeHandler([this] { update(); });
}

CXTPChartControl::~CXTPChartControl()
{
    m_content.SetChangeHandler({});
}

QImage CXTPChartControl::RenderImage(const QSize& size) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    m_content.Draw(painter, QRect(QPoint(0, 0), size), font());
    return image;
}

bool CXTPChartControl::SaveAsImage(const QString&, const QSize&) const
{
    return false;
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

void CXTPChartControl::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void CXTPChartControl::mousePressEvent(QMouseEvent* event)
{
    event->ignore();
}

void CXTPChartControl::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}

void CXTPChartControl::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}

} // namespace compat::ui

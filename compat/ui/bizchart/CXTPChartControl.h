#pragma once

// The chart control of the result views, drawn with QPainter: titles, bar, range-bar, stacked-bar and line
// series with per-point colours, axis titles and ranges, constant lines, a legend, an argument axis that the
// user may scroll and zoom, and pictures of the chart at any size written as JPEG or PNG.
//     auto* chart = new CXTPChartControl(this);
//     auto& content = chart->GetContent();
//     content.AddTitle(QStringLiteral("归一化最大值"));
//     auto& series = content.AddSeries(QStringLiteral("归一化最大值"), ChartSeriesKind::StackedBar);
//     auto& y = content.GetDiagram().GetAxisY();
//     y.SetRange(0, 2);
//     y.AddConstantLine(QStringLiteral("归一化限值"), 1.0).SetShowInLegend(false);
//     chart->SaveAsImage(path, QSize(1280, 1024));
// The control and its content are used on the user-interface thread; SaveAsImage and RenderImage draw into
// an image of their own and may run on a worker thread while the user-interface thread leaves the content
// unchanged.

#include "compat/ui/bizchart/CXTPChartContent.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

namespace compat::ui {

class COMPAT_BIZCHART_EXPORT CXTPChartControl : public QWidget {
public:
    explicit CXTPChartControl(QWidget* parent = nullptr);
    ~CXTPChartControl() override;

    CXTPChartContent& GetContent() { return m_content; }
    const CXTPChartContent& GetContent() const { return m_content; }

    // The chart drawn at that size, as the control would show it there.
    QImage RenderImage(const QSize& size) const;
    // Writes the chart drawn at that size to path, in the format its suffix names: ".jpg" or ".jpeg" JPEG,
    // ".png" PNG, ".bmp" BMP. False when the size is empty, the suffix names no such format or the file
    // cannot be written.
    bool SaveAsImage(const QString& path, const QSize& size) const;

    // Repaints (every change of the content repaints by itself).
    void Redraw();

    // The plot rectangle in the control's coordinates.
    QRect GetPlotRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CXTPChartContent m_content;
    bool m_dragging = false;
    bool m_dragOnBar = false;
    double m_dragLastX = 0;
};

} // namespace compat::ui

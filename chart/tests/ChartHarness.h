/*
 * Drives a real chart window without a user: ChartFixture owns the parent and the chart, the send
 * functions deliver Qt events straight to the chart's window, and RecordingSink logs the callbacks
 * that follow. Events go through sendEvent, so their effects can be checked as soon as the call
 * returns. Painting is checked separately, by render(), which draws into an image of the window's
 * size.
 */
#pragma once
// Shared pieces of the chart tests: a chart in a parent window of a known size, a sink that records what
// it hears, and rendering into an image.
#include "chart/IChartform.h"
#include "chart/IViewport.h"
#include "chart/Plotsmith.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace chart::test {

// Zoom events log their kind as a suffix, such as ZoomBegin1, and add no point. An index into
// events therefore matches one into points only while mouse events alone were logged.
struct RecordingSink : IChartEventSink {
    std::vector<std::string> events;
    std::vector<POINT> points;
    IViewport* watched = nullptr; // a viewport whose range the sink reads when a zoom begins
    double minAtBegin = 0, maxAtBegin = 0;
    void OnLeftDown(const POINT* p) override { add("LeftDown", p); }
    void OnLeftUp(const POINT* p) override { add("LeftUp", p); }
    void OnRightDown(const POINT* p) override { add("RightDown", p); }
    void OnRightUp(const POINT* p) override { add("RightUp", p); }
    void OnDrag(const POINT* p) override { add("Drag", p); }
    void OnZoomBegin(int kind, double min, double max) override
    {
        events.push_back("ZoomBegin" + std::to_string(kind));
        minAtBegin = min, maxAtBegin = max;
        // Reads the range during the callback, so a test can tell whether the chart reports a zoom
        // before or after changing it.
        if (watched) {
            double a = 0, b = 0;
            watched->GetXRange(&a, &b);
            rangeAtBegin = {a, b};
        }
    }
    void OnZoomEnd(int kind) override { events.push_back("ZoomEnd" + std::to_string(kind)); }
    void OnOther(void*) override { events.push_back("Other"); }
    std::pair<double, double> rangeAtBegin;

private:
    void add(const char* name, const POINT* p)
    {
        events.push_back(name);
        points.push_back(p ? *p : POINT{});
    }
};

struct ChartformDeleter {
    void operator()(IChartform* c) const { DeleteChartform(c); }
};
using ChartPtr = std::unique_ptr<IChartform, ChartformDeleter>;

// A chart with a window, fitted to a shown parent of the given size, on a black background.
struct ChartFixture {
    std::unique_ptr<QWidget> parent;
    ChartPtr chart;
    QWidget* window = nullptr;

    ChartFixture(int width, int height)
    {
        parent = std::make_unique<QWidget>();
        parent->resize(width, height);
        parent->show();
        chart.reset(CreateChartform());
        window = chart->Create(parent.get(), 11211, L"", 1);
        chart->SetBackColor(0);
    }
    // The chart goes first, while the parent given to Create still exists. The window pointer is
    // not owned here and must not be used afterwards.
    ~ChartFixture()
    {
        chart.reset();
        parent.reset();
    }

    QImage render()
    {
        QImage image(window->width(), window->height(), QImage::Format_ARGB32);
        // Pixels the chart leaves unpainted stay magenta and cannot pass for its black background.
        image.fill(Qt::magenta);
        QPainter p(&image);
        chart->DrawTo(&p, 0, 0, image.width(), image.height());
        return image;
    }
};

inline void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button)
{
    // Qt expects the buttons still held after the event, hence none on release; a move with a
    // button given counts as a drag.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void click(QWidget* w, QPoint pos)
{
    sendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
}

inline void sendWheel(QWidget* w, QPoint pos, int delta)
{
    // Only the angle delta is filled in; 120 is one notch of an ordinary wheel.
    QWheelEvent e(QPointF(pos), w->mapToGlobal(QPointF(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

} // namespace chart::test

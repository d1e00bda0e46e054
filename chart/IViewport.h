#pragma once
// The viewport: anything with its own range on one axis (the chart's x range, a row's value range),
// which can be panned and zoomed and holds one event sink; and the event sink that views implement.
#include "chart/ChartTypes.h"

namespace chart {

// Implemented by the views. The chart's sink hears the chart's notifications; each row has a sink of its
// own. Called on the chart window's thread, inside its event handling.
class IChartEventSink {
public:
    virtual void OnLeftDown(const POINT* point) = 0;
    virtual void OnLeftUp(const POINT* point) = 0;
    virtual void OnRightDown(const POINT* point) = 0;
    virtual void OnRightUp(const POINT*) {}
    // After each pan step of a drag, once the range has moved.
    virtual void OnDrag(const POINT* point) = 0;
    // Before a wheel zoom: kind 1 the chart's x range (with the range before the zoom), kind 2 a row's
    // range (with 0 and 0).
    virtual void OnZoomBegin(int kind, double min, double max) = 0;
    virtual void OnZoomEnd(int kind) = 0;
    // Raised by a wave row when a click changed its channel selection, with the row.
    virtual void OnOther(void*) {}

protected:
    ~IChartEventSink() = default;
};

class IViewport {
public:
    virtual void SetXRange(double min, double max) = 0;
    virtual void SetXSpanLimits(double minSpan, double maxSpan) = 0;
    virtual void GetXRange(double* min, double* max) = 0;
    virtual void OnLButtonDown(const MouseInfo* info) = 0;
    virtual void OnLButtonUp(const MouseInfo* info) = 0;
    virtual void OnRButtonDown(const MouseInfo* info) = 0;
    virtual void OnRButtonUp(const MouseInfo* info) = 0;
    virtual void Redraw() = 0;
    virtual void SetMode(int mode) = 0;
    virtual int GetMode() = 0;
    // 0 and no change when a sink is set already.
    virtual int SetEventSink(IChartEventSink* sink) = 0;
    virtual void ClearEventSink() = 0;
    virtual void Pan(double position, double positionAtPress) = 0;
    virtual void Zoom(double centre, double factor) = 0;
    virtual void OnXRangeChanged(double min, double max) = 0;
    // Destroys the object (a chart first releases every row still in its list).
    virtual void Release() = 0;

protected:
    ~IViewport() = default;
};

} // namespace chart

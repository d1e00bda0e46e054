#pragma once
// A row of a chart: a wave row (traces over x) or a bar row. Its viewport range is its own value axis.
#include "chart/IViewport.h"

class QPainter;
class QWidget;

namespace chart {

class IChartRow : public IViewport {
public:
    virtual void UpdateScale() = 0;
    virtual void SetFrozen(int frozen) = 0;
    virtual int IsFrozen() = 0;
    virtual int GetAxisWidth(int rowHeight) = 0;
    virtual void DrawAxis(QPainter* dc, const RECT* band, const RECT* rowRect, int bandShown) = 0;
    virtual void Draw(QPainter* dc, const RECT* rowRect, double xMin, double xMax) = 0;
    virtual void Reserved(int, int, int) = 0;
    virtual RowCursor GetLeftCursor() = 0;
    virtual RowCursor GetRightCursor() = 0;
    virtual void SetCursors(double a, double b) = 0;
    virtual int AreCursorsEnabled() = 0;
    virtual void EnableCursors(int enable) = 0;
    virtual int SetRangeText(const wchar_t* text, unsigned length) = 0;
    virtual const wchar_t* GetRangeText() = 0;
    virtual void RemoveAllChannels() = 0;
    virtual void ClearAllData() = 0;
    virtual void SetAxisColor(COLORREF colour) = 0;
    virtual COLORREF GetAxisColor() = 0;
    virtual void SetGridColor(COLORREF colour) = 0;
    virtual COLORREF GetGridColor() = 0;
    // A bar row addresses its bars by index, a wave row its channels by id.
    virtual int SetChannelColor(int channel, COLORREF colour) = 0;
    virtual COLORREF GetChannelColor(int channel) = 0;
    virtual void SetUnit(const wchar_t* unit) = 0;
    virtual wchar_t* GetUnit(wchar_t* buffer, unsigned length) = 0;
    virtual void HideCursors() = 0;
    virtual void SetChartWindow(QWidget* chartWindow) = 0;
    virtual int GetChannelCount() = 0;
    virtual wchar_t* GetChannelName(int channel, wchar_t* buffer, unsigned size) = 0;
    virtual int SetChannelName(int channel, const wchar_t* name) = 0;
    virtual void SetAllChannelsRange(double min, double max) = 0;
    virtual void ShowLegend(int show) = 0;
    virtual int IsBarRow() = 0;
    virtual void SetRangeMarkerColor(COLORREF colour) = 0;
    virtual void SetFixedGrid(int fixed) = 0;
    virtual void OnMouseMove(const MouseInfo* info) = 0;
    virtual void OnLButtonDblClk(const MouseInfo* info) = 0;
    virtual int IsCaptured() = 0;
    virtual void SetTitle(const wchar_t* title) = 0;
    virtual const wchar_t* GetTitle() = 0;
    virtual void SetVisible(int visible) = 0;
    virtual bool IsVisible() = 0;

protected:
    ~IChartRow() = default;
};

// The bar row: coloured bars laid out from the x position of zero, each spanning two values.
class IHistogramRow : public IChartRow {
public:
    // Label position 0 above the bar, 2 below, any other value on it. Returns the new bar's index.
    virtual int AddBar(int width, int gap, COLORREF colour, const wchar_t* label, int labelPosition) = 0;
    virtual int RemoveBar(unsigned index) = 0;
    virtual int SetBarValues(unsigned index, double a, double b, int repaint) = 0;
    virtual int GetBarValues(unsigned index, double* top, double* bottom) = 0;
    virtual int SetBarLabelPosition(unsigned index, int position) = 0;

protected:
    ~IHistogramRow() = default;
};

} // namespace chart

#pragma once
// The chart: a child window that stacks rows over one shared x axis.
#include "chart/IViewport.h"

class QPainter;
class QWidget;

namespace chart {

class IChartRow;

class IChartform : public IViewport {
public:
    virtual void AutoScale() = 0;
    virtual void SetRowsLocked(int locked) = 0;
    virtual int AreRowsLocked() = 0;
    // Creates the chart window under parent; returns it, or null. A chart with a window returns it.
    virtual QWidget* Create(QWidget* parent, int controlId, const wchar_t* labelSuffix, int fitToParent) = 0;
    virtual QWidget* GetHwnd() = 0;
    virtual int AddRow(IChartRow* row) = 0;
    virtual int RemoveRow(IChartRow* row) = 0;
    virtual void RemoveAllRows() = 0;
    virtual void SetBackColor(COLORREF colour) = 0;
    virtual void SetReserveColor(COLORREF colour) = 0;
    virtual void SetReserveRange(double a, double b) = 0;
    virtual void SetXLabelFormat(int format) = 0;
    virtual void ShowCursors(int show) = 0;
    virtual int AreCursorsShown() = 0;
    virtual void GetCursorPositions(double* a, double* b) = 0;
    virtual void SetCursorPositions(double a, double b) = 0;
    virtual void SetCursorLineStyles(int a, int b) = 0;
    virtual void GetCursorLineStyles(int* a, int* b) = 0;
    virtual void SetCursorColors(COLORREF a, COLORREF b) = 0;
    virtual void GetCursorColors(COLORREF* a, COLORREF* b) = 0;
    virtual void SetAxisColor(COLORREF colour) = 0;
    virtual COLORREF GetAxisColor() = 0;
    virtual void SetGridColor(COLORREF colour) = 0;
    virtual COLORREF GetGridColor() = 0;
    virtual void SetSelectionColor(COLORREF colour) = 0;
    virtual COLORREF GetSelectionColor() = 0;
    virtual double PixelToX(const POINT* point) = 0;
    virtual void SetUnit(const wchar_t* unit) = 0;
    virtual wchar_t* GetUnit(wchar_t* buffer, unsigned length) = 0;
    virtual void SetAxisFlags(int on, int bits) = 0;
    virtual void SetZoomFlags(int on, int bits) = 0;
    virtual void SetDragFlags(int on, int bits) = 0;
    virtual void SetXAxisHeight(int pixels) = 0;
    virtual int GetXAxisHeight() = 0;
    virtual int GetTopMargin() = 0;
    virtual void SetFitToParent(int fit) = 0;
    // Paints the chart at size (right - left) x (bottom - top) at (0, 0) of the painter's device.
    virtual int DrawTo(QPainter* dc, int left, int top, int right, int bottom) = 0;
    virtual void UpdateScale() = 0;
    virtual void UpdateRows() = 0;
    virtual int FitToRow(unsigned index) = 0;
    virtual int GetSelectedRow() = 0;
    virtual ~IChartform() = default;
};

} // namespace chart

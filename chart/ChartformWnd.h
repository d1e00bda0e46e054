/*
 * Separates the chart's state from its Qt window. ChartformWidget receives Qt events and holds a
 * reference to the chart; CChartformWnd offers methods such as leftPress and wheel for that widget
 * to call, and keeps the window in a QPointer. Rows, drag targets and the event sink are held as
 * raw pointers, so whoever releases one must first take it out of the chart. The setters defined
 * inline here store their value without asking for a repaint, so the change needs a later paint to
 * show.
 */
#pragma once
// The chart: a child window that shares one x axis among a vertical stack of rows. It owns the x range,
// the row layout, the x axis, two optional cursors, the row selection, mouse panning and wheel zooming,
// and double-buffered painting (also into a foreign painter for printing and snapshots).
#include "chart/IChartform.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace chart {

class IChartRow;
class CChartformWnd;

namespace detail {

// The window of a chart. It forwards its events to the chart and, while fitting its parent, follows the
// parent's size through an event filter on the parent.
class ChartformWidget : public QWidget {
public:
    ChartformWidget(CChartformWnd& chart, QWidget* parent);
    CChartformWnd& Chart() { return m_chart; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    // A reference cannot be emptied, so the chart must exist for as long as this widget can still
    // deliver events to it.
    CChartformWnd& m_chart;
};

} // namespace detail

class CChartformWnd final : public IChartform {
public:
    CChartformWnd();
    // A copy would share the rows and the window with the first chart, while the widget's
    // reference would still name just one of them.
    CChartformWnd(const CChartformWnd&) = delete;
    CChartformWnd& operator=(const CChartformWnd&) = delete;

    // IViewport
    void SetXRange(double min, double max) override;
    void SetXSpanLimits(double minSpan, double maxSpan) override;
    void GetXRange(double* min, double* max) override;
    // Empty because the chart takes its own presses through leftPress, rightPress and their
    // releases, as pixel points from the window.
    void OnLButtonDown(const MouseInfo*) override {}
    void OnLButtonUp(const MouseInfo*) override {}
    void OnRButtonDown(const MouseInfo*) override {}
    void OnRButtonUp(const MouseInfo*) override {}
    void Redraw() override;
    void SetMode(int mode) override;
    int GetMode() override { return 2; }
    int SetEventSink(IChartEventSink* sink) override;
    void ClearEventSink() override { m_sink = nullptr; }
    void Pan(double position, double positionAtPress) override;
    void Zoom(double centre, double factor) override;
    void OnXRangeChanged(double, double) override {}
    void Release() override;

    // IChartform
    void AutoScale() override;
    void SetRowsLocked(int locked) override;
    int AreRowsLocked() override;
    QWidget* Create(QWidget* parent, int controlId, const wchar_t* labelSuffix, int fitToParent) override;
    // Null before Create has made a window, and null again once Qt has destroyed it.
    QWidget* GetHwnd() override { return m_window; }
    int AddRow(IChartRow* row) override;
    int RemoveRow(IChartRow* row) override;
    void RemoveAllRows() override;
    void SetBackColor(COLORREF colour) override { m_backColour = colour; }
    void SetReserveColor(COLORREF colour) override { m_reserveColour = colour; }
    void SetReserveRange(double a, double b) override { m_reserveRange[0] = a, m_reserveRange[1] = b; }
    void SetXLabelFormat(int format) override { m_xLabelFormat = format; }
    void ShowCursors(int show) override { m_cursorsShown = show; }
    int AreCursorsShown() override { return m_cursorsShown; }
    void GetCursorPositions(double* a, double* b) override;
    // Takes the positions as they come, without ordering them or limiting them to the x range
    // shown.
    void SetCursorPositions(double a, double b) override { m_cursorA = a, m_cursorB = b; }
    void SetCursorLineStyles(int a, int b) override { m_cursorKind[0] = a, m_cursorKind[1] = b; }
    void GetCursorLineStyles(int* a, int* b) override;
    void SetCursorColors(COLORREF a, COLORREF b) override { m_cursorColour[0] = a, m_cursorColour[1] = b; }
    void GetCursorColors(COLORREF* a, COLORREF* b) override;
    void SetAxisColor(COLORREF colour) override { m_axisColour = colour; }
    COLORREF GetAxisColor() override { return m_axisColour; }
    void SetGridColor(COLORREF colour) override { m_gridColour = colour; }
    COLORREF GetGridColor() override { return m_gridColour; }
    void SetSelectionColor(COLORREF colour) override { m_selectionColour = colour; }
    COLORREF GetSelectionColor() override { return m_selectionColour; }
    double PixelToX(const POINT* point) override;
    void SetUnit(const wchar_t* unit) override;
    wchar_t* GetUnit(wchar_t* buffer, unsigned length) override;
    void SetAxisFlags(int on, int bits) override;
    void SetZoomFlags(int on, int bits) override;
    void SetDragFlags(int on, int bits) override;
    void SetXAxisHeight(int pixels) override;
    int GetXAxisHeight() override { return m_xBandHeight; }
    int GetTopMargin() override { return m_topMargin; }
    void SetFitToParent(int fit) override { m_fitToParent = fit; }
    int DrawTo(QPainter* dc, int left, int top, int right, int bottom) override;
    void UpdateScale() override { AutoScale(); }
    void UpdateRows() override;
    int FitToRow(unsigned index) override;
    int GetSelectedRow() override { return m_selectedRow; }
    ~CChartformWnd() override;

    // The window's events, forwarded by its widget.
    void paint(QPainter& painter);
    void leftPress(POINT pt);
    void leftRelease(POINT pt);
    void rightPress(POINT pt);
    void rightRelease(POINT pt);
    void mouseMove(POINT pt);
    void doubleClick(POINT pt);
    void wheel(POINT pt, int delta);
    void mouseLeft();
    void parentResized(int width, int height);
    bool chartMessage(int id, IChartRow* row, RowLayout* layout);
    // The layout of the row with that title (its plot rectangle and the x range shown); false when no row
    // has it.
    bool rowLayoutOf(const wchar_t* title, RowLayout& layout);

    // The x label text of a value in the current format (number with suffix, time, frequency).
    QString xLabelText(double value) const;

private:
    // What a mouse position resolves to. The row pointer is a second view of the same object, for
    // calls that IViewport lacks; it stays null when the target is not a row.
    struct Viewport {
        IViewport* viewport = nullptr;
        IChartRow* row = nullptr; // set when the viewport is a row
        double relative = 0;
    };

    RECT clientRect() const;
    RECT plotRect(const RECT& base) const;
    RECT rowRect(int index, const RECT& base, RECT* band = nullptr) const;
    int visibleRowCount() const;
    void computeLeftBand(const RECT& base);
    void drawXAxis(QPainter& p, const RECT& base);
    void drawCursors(QPainter& p, const RECT& base);
    int cursorPixel(double x, const RECT& plot) const;
    int hitCursor(POINT pt) const;
    int rowUnder(POINT pt) const;
    int rowOrBandUnder(POINT pt) const;
    Viewport viewportUnder(POINT pt) const;
    MouseInfo mouseInfo(POINT pt, int rowIndex) const;
    void updateCursorShape(POINT pt);
    void repaint();

    // Qt deletes a child widget along with its parent, so the window can vanish without a call to
    // the chart; QPointer then reads as null instead of dangling.
    QPointer<detail::ChartformWidget> m_window;
    int m_leftBandWidth = 50;
    int m_rightMargin = 0;
    int m_topMargin = 5;
    int m_xBandHeight = 25;
    // The vector does not own the rows: IChartRow's destructor is protected, so neither erasing an
    // entry nor a delete through this type can destroy a row; that takes Release.
    std::vector<IChartRow*> m_rows;
    int m_locked = 0;
    COLORREF m_backColour;
    COLORREF m_reserveColour = 0xFFFFFF;
    COLORREF m_axisColour = 0xFFFFFF;
    // Win32 colour layout, red in the lowest byte: RGB(0x43, 0x46, 0x4E) is 0x4E4643.
    COLORREF m_gridColour = RGB(0x43, 0x46, 0x4E);
    COLORREF m_selectionColour = RGB(0x35, 0x23, 0x17);
    wchar_t m_unit[260] = {};
    double m_reserveRange[2] = {0, 100};
    // -1 while no cursor is being dragged; 0 would already be the index of the first cursor.
    int m_draggedCursor = -1;
    int m_cursorsShown = 0;
    double m_cursorA = 40.0;
    double m_cursorB = 60.0;
    double m_cursorLabelHeight = 0.1;
    double m_xMin = 0.0;
    double m_xMax = 100.0;
    double m_minSpan = 0;
    double m_maxSpan = 0;
    // Both limits start at 0, which as a maximum would leave no span at all, so a separate flag
    // tells whether limits are in force.
    bool m_spanLimitsOn = false;
    int m_xLabelFormat = 0;
    wchar_t m_labelSuffix[50] = {};
    // These pointers are valid only while the object they name exists; a row released in the
    // middle of a drag must not stay in them.
    IViewport* m_dragTarget = nullptr;
    IChartRow* m_dragRow = nullptr;
    IChartRow* m_pressedRow = nullptr;
    double m_minAtPress = 0;
    double m_positionAtPress = 0;
    int m_leaveTracking = 0;
    int m_fitToParent = 1;
    // Bit sets: 3 is binary 11, so the two lowest bits start on.
    unsigned char m_dragFlags = 3;
    unsigned char m_axisFlags = 3;
    unsigned char m_zoomFlags = 3;
    IChartEventSink* m_sink = nullptr;
    int m_mouseState = 0;
    int m_selectedRow = -1;
    int m_cursorKind[2] = {1, 1};
    COLORREF m_cursorColour[2] = {0xFFFFC8FF, 0xFFFFC8FF};
};

} // namespace chart

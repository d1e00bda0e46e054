/*
 * Declares a row that holds its bars by value in left-to-right order and addresses them by index.
 * The row reports changes to its chart window by message and is called back to paint. Because the
 * destructor is private, a row must be created with new and ended with Release, after it has been
 * taken out of the chart.
 */
#pragma once
// The bar row: coloured vertical bars laid out left to right in fixed pixel widths from the x position
// of zero, each spanning two values on the row's own value axis, with a label above, on or below it.
#include "chart/IChartRow.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace chart {

// The rule for the two values is that top is at or above bottom. The defaults, SetBarValues and
// ClearAllData keep it, and new code that writes them directly must as well.
struct HistogramBar {
    double top = 0;
    double bottom = 0;
    // Pixels at full size; Draw scales width and gap alike when the row is too narrow. The gap
    // follows the bar.
    int width = 0;
    int gap = 0;
    COLORREF colour = 0;
    int labelPosition = 0; // 0 above, 2 below, other values on the bar
    wchar_t label[50] = {};
};

class CHistogramRow final : public IHistogramRow {
public:
    CHistogramRow(const wchar_t* name, QWidget* chartWindow, const wchar_t* unit, int cursorsEnabled);

    // IViewport
    void SetXRange(double min, double max) override { m_min = min, m_max = max; }
    // The row's range is its value axis, so limits on the x span do not concern it.
    void SetXSpanLimits(double, double) override {}
    void GetXRange(double* min, double* max) override;
    void OnLButtonDown(const MouseInfo* info) override;
    void OnLButtonUp(const MouseInfo* info) override;
    void OnRButtonDown(const MouseInfo* info) override;
    void OnRButtonUp(const MouseInfo* info) override;
    void Redraw() override;
    void SetMode(int mode) override;
    int GetMode() override { return m_mode; }
    int SetEventSink(IChartEventSink* sink) override;
    void ClearEventSink() override { m_sink = nullptr; }
    void Pan(double position, double positionAtPress) override;
    void Zoom(double centre, double factor) override;
    void OnXRangeChanged(double, double) override {}
    // Nothing may touch the row after this call, including a chart that still lists it.
    void Release() override { delete this; }

    // IChartRow
    void UpdateScale() override;
    void SetFrozen(int frozen) override;
    int IsFrozen() override { return m_frozen; }
    int GetAxisWidth(int rowHeight) override;
    void DrawAxis(QPainter* dc, const RECT* band, const RECT* rowRect, int bandShown) override;
    void Draw(QPainter* dc, const RECT* rowRect, double xMin, double xMax) override;
    void Reserved(int, int, int) override {}
    // Orders the cursors by position, not by button: with A at 60 and B at 40, the left is B and
    // the right is A. When they are equal, both calls return A.
    RowCursor GetLeftCursor() override { return m_cursorB.x < m_cursorA.x ? m_cursorB : m_cursorA; }
    RowCursor GetRightCursor() override { return m_cursorB.x > m_cursorA.x ? m_cursorB : m_cursorA; }
    void SetCursors(double a, double b) override;
    int AreCursorsEnabled() override { return m_cursorsEnabled; }
    void EnableCursors(int enable) override;
    int SetRangeText(const wchar_t* text, unsigned length) override;
    // Points into the row, so the text changes with the next accepted SetRangeText and is gone
    // after Release.
    const wchar_t* GetRangeText() override { return m_rangeText; }
    void RemoveAllChannels() override;
    void ClearAllData() override;
    void SetAxisColor(COLORREF colour) override { m_axisColour = colour; }
    COLORREF GetAxisColor() override { return m_axisColour; }
    void SetGridColor(COLORREF colour) override { m_gridColour = colour; }
    COLORREF GetGridColor() override { return m_gridColour; }
    int SetChannelColor(int index, COLORREF colour) override;
    COLORREF GetChannelColor(int index) override;
    void SetUnit(const wchar_t* unit) override;
    wchar_t* GetUnit(wchar_t* buffer, unsigned length) override;
    void HideCursors() override;
    void SetChartWindow(QWidget* chartWindow) override { m_chartWindow = chartWindow; }
    int GetChannelCount() override { return int(m_bars.size()); }
    wchar_t* GetChannelName(int index, wchar_t* buffer, unsigned size) override;
    int SetChannelName(int index, const wchar_t* name) override;
    void SetAllChannelsRange(double min, double max) override;
    void ShowLegend(int show) override;
    int IsBarRow() override { return 1; }
    void SetRangeMarkerColor(COLORREF) override {}
    void SetFixedGrid(int) override {}
    void OnMouseMove(const MouseInfo*) override {}
    void OnLButtonDblClk(const MouseInfo*) override {}
    int IsCaptured() override { return 0; }
    void SetTitle(const wchar_t* title) override;
    const wchar_t* GetTitle() override { return m_name; }
    void SetVisible(int visible) override;
    bool IsVisible() override { return m_visible != 0; }

    // IHistogramRow
    int AddBar(int width, int gap, COLORREF colour, const wchar_t* label, int labelPosition) override;
    int RemoveBar(unsigned index) override;
    int SetBarValues(unsigned index, double a, double b, int repaint) override;
    int GetBarValues(unsigned index, double* top, double* bottom) override;
    int SetBarLabelPosition(unsigned index, int position) override;

private:
    ~CHistogramRow() = default;
    // Takes long long so that int and unsigned indices share one test: -1 fails the first half,
    // and an unsigned 4294967295 stays large and fails the second instead of turning into -1.
    bool valid(long long index) const { return index >= 0 && index < (long long)m_bars.size(); }
    void drawGrid(QPainter& p, const RECT& rowRect, const std::vector<double>& ticks, int height) const;

    // Reads as null once Qt has destroyed the window, so a row that outlives its chart window
    // holds no dangling pointer.
    QPointer<QWidget> m_chartWindow;
    double m_min = -100.0;
    double m_max = 100.0;
    // Set by a left press; Pan measures from it.
    double m_minAtPress = 0;
    COLORREF m_axisColour = 0xFFFFFF;
    COLORREF m_gridColour = RGB(0x43, 0x46, 0x4E);
    wchar_t m_name[260] = {};
    std::vector<HistogramBar> m_bars;
    RowCursor m_cursorA;
    RowCursor m_cursorB;
    wchar_t m_unit[100] = {};
    wchar_t m_rangeText[100] = {};
    int m_cursorsEnabled = 0;
    int m_legend = 1;
    int m_frozen = 0;
    // Index of the last bar at the time of freezing; -1 when there was none, so Draw paints no
    // bars.
    int m_lastFrozenBar = -1;
    int m_mode = 0;
    unsigned char m_visible = 1;
    IChartEventSink* m_sink = nullptr;
    POINT m_pressPoint;
};

} // namespace chart

#pragma once
// Plain records that cross the chart library's interfaces, and the window messages between rows and
// their chart window.
#include <QEvent>

#include <cstdint>

namespace chart {

// A colour as 0x00BBGGRR: red in the low byte. Only the low three bytes count.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b)
{
    return COLORREF((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool contains(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const RECT&, const RECT&) = default;
};

// What the chart hands a row's mouse operations.
struct MouseInfo {
    double x = 0;             // x value under the pointer
    double xPerPixel = 0;     // width of the x range over the width of the plot in pixels
    POINT point;              // pointer in client coordinates of the chart window
    RECT rowRect;             // plot rectangle of the row concerned
    std::int32_t overRow = 0; // 1 when a visible row's plot rectangle lies under the point
};

// One of a row's two cursors.
struct RowCursor {
    double x = 0;
    std::int32_t shown = 0;
};

// The chart's answer to WM_CHART_GET_ROW_LAYOUT.
struct RowLayout {
    double xMin = 0;
    double xMax = 0;
    RECT rowRect;
};

class IChartRow;

// The messages rows send to their chart window. The numbers are part of the contract between rows and
// chart; they fall in Qt's user event range, so the event type equals the message number.
enum ChartMessageId : int {
    WM_CHART_ROW_CHANGED = 1124,    // wParam the row: repaint that row's band
    WM_CHART_GET_ROW_LAYOUT = 1125, // wParam the row, lParam a RowLayout the chart fills
    WM_CHART_RELAYOUT = 1126,       // repaint the whole chart
};

// A window message as a Qt event, delivered synchronously with QCoreApplication::sendEvent.
class ChartMessage : public QEvent {
public:
    ChartMessage(ChartMessageId id, IChartRow* row, RowLayout* layout = nullptr)
        : QEvent(QEvent::Type(int(id))), m_row(row), m_layout(layout)
    {
    }
    IChartRow* row() const { return m_row; }
    RowLayout* layout() const { return m_layout; }

private:
    IChartRow* m_row;
    RowLayout* m_layout;
};

} // namespace chart

#pragma once
// The small information box a chart label shows beside its point or line: up to ten lines on a
// translucent grey panel, with a close box at its top right that shows while the mouse is over it.
#include "chart/ChartTypes.h"

class QPainter;

namespace chart {

struct LabelTextBox {
    int closed = 0;
    int pressed = 0;
    int closeArmed = 0;
    int closeBoxOn = 1;
    int hover = 0; // 0 outside, 1 over the panel or the strip, 2 over the close box
    int left = 10, top = 10;
    int right = 12, bottom = 12;
    RECT closeBox;
    RECT strip;
    COLORREF textColour = 0xFFFFFF;
    wchar_t lines[10][100] = {};
    int lineCount = 0;

    void Init();
    int AddLine(const wchar_t* text);
    // Lays the box out from its position and lines; returns the height of the last non-empty line.
    int Layout();
    void Draw(QPainter* dc);
    // 1 when the hover state changed (the owner repaints).
    int HitHover(POINT point);
    // 1 when the point lies in the panel.
    int Press(POINT point);
    void Release(POINT point);

    RECT panel() const { return RECT{left, top, right, bottom}; }
    // Width with the strip when the close box is on.
    int width() const { return (closeBoxOn ? strip.right : right) - left; }
    int height() const { return bottom - top; }
    bool inPanelOrStrip(POINT p) const;
};

} // namespace chart

#pragma once
// Nine fixed text blocks over a wave row's plot, one per cell of a three-by-three grid.
#include "chart/ChartTypes.h"

namespace chart {

struct StaticTextLines {
    wchar_t lines[10][100] = {};
    int lineCount = 0;
};

// Position p lies in column p % 3 (left, centre, right) and grid row p / 3 (top, middle, bottom);
// position 9 means every item for the setters and item 0 for the getters. Nothing repaints: the owner
// repaints its row. The manager lives and dies with its row.
class IStaticTextManager {
public:
    virtual void SetText(StaticTextLines text, int position) = 0;
    virtual void SetVisible(int position, int visible) = 0;
    virtual int IsVisible(int position) = 0;
    // 0 left, 1 centred, 2 right, 3 by column.
    virtual void SetAlignment(int position, int alignment) = 0;
    virtual int GetAlignment(int position) = 0;
    virtual void SetColor(int position, COLORREF colour) = 0;
    virtual COLORREF GetColor(int position) = 0;
    virtual void SetFontSize(int position, int pixels) = 0;
    virtual int GetFontSize(int position) = 0;

protected:
    ~IStaticTextManager() = default;
};

} // namespace chart

#pragma once
// Nine fixed text blocks over a wave row's plot (captions, readings in the corners), drawn over the
// traces and under the labels.
#include "chart/IStaticTextManager.h"

#include <QRect>

#include <map>
#include <vector>

class QPainter;

namespace chart {

struct StaticTextItem {
    StaticTextLines text;
    COLORREF colour = 0xFFFFFF;
    int fontSize = 14;
    int visible = 1;
    int alignment = 3;
};

class CStaticTextManager final : public IStaticTextManager {
public:
    CStaticTextManager();

    void SetText(StaticTextLines text, int position) override;
    void SetVisible(int position, int visible) override;
    int IsVisible(int position) override { return item(position).visible; }
    void SetAlignment(int position, int alignment) override;
    int GetAlignment(int position) override { return item(position).alignment; }
    void SetColor(int position, COLORREF colour) override;
    COLORREF GetColor(int position) override { return item(position).colour; }
    void SetFontSize(int position, int pixels) override;
    int GetFontSize(int position) override { return item(position).fontSize; }

    void Draw(const RECT& rect, QPainter* dc);

    static RECT CellRect(int position, const RECT& r);
    // Where each line of the item at position goes in r; empty for hidden items and items without lines.
    std::vector<QRect> LineRects(int position, const RECT& r);

private:
    StaticTextItem& item(int position);
    template <class F> void apply(int position, F f);

    std::map<int, StaticTextItem> m_items;
};

} // namespace chart

#pragma once

// "视图配置": the four colours of the trend screens (background, grid, ruler ticks, vertical ruler area),
// each beside a swatch; a button per colour opens the colour chooser on it, "默认设置" brings back the
// colours the screens start with and "应 用" accepts. Closing otherwise leaves the caller's colours alone.
// Control ids are the widgets' object names.

#include "compat/wintypes.h"

#include <QDialog>

#include <array>

class QLabel;

namespace pmtabulon {

struct TrendViewColours {
    COLORREF background;
    COLORREF grid;
    COLORREF rulerTicks;
    COLORREF rulerArea;
};

// The colours every trend screen starts with.
TrendViewColours DefaultTrendViewColours();

class CWndColorDlg final : public QDialog {
public:
    CWndColorDlg(QWidget* parent, const TrendViewColours& colours);
    // The colours as shown; the caller reads them after an accepted run.
    TrendViewColours Colours() const { return m_colours; }

private:
    void Pick(int which);
    void Paint();
    COLORREF& Slot(int which);

    TrendViewColours m_colours;
    std::array<QLabel*, 4> m_swatches{};
};

} // namespace pmtabulon

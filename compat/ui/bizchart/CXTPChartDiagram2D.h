#pragma once

// The plot of the result-view chart: its argument axis (x) and value axis (y), the constant lines drawn
// across the plot at a value of either axis, and whether the user may scroll and zoom the argument axis.
//
// Each axis has a whole range and a visible range. The whole range is automatic unless set: the argument
// axis spans the points' arguments (half a place more on either side while a bar series is shown, so every
// bar stands inside), the value axis spans 0 and every shown value, widened to whole steps of its scale
// (steps of 1, 2 or 5 times a power of ten, four to ten of them). The visible range is the whole range while
// automatic; a set visible range is shown as set, and the user's scrolling moves it within the whole range
// together with the range last set.

#include "compat/ui/bizchart/ChartTypes.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

namespace compat::ui {

class CXTPChartContent;

// A line across the plot at one value of its axis (a horizontal line for the value axis), with its text at
// the right end above it (at the top beside it for the argument axis). Drawn only while the value lies in
// the axis's visible range.
class COMPAT_BIZCHART_EXPORT CXTPChartAxisConstantLine {
public:
    CXTPChartAxisConstantLine(const detail::ChartNotice* notice, const QString& text, double value);

    const QString& GetText() const { return m_text; }
    void SetText(const QString& text) { m_notice->Set(m_text, text); }
    double GetAxisValue() const { return m_value; }
    void SetAxisValue(double value) { m_notice->Set(m_value, value); }
    // RGB(200, 60, 60) unless set.
    QColor GetColor() const { return m_colour; }
    void SetColor(const QColor& colour) { m_notice->Set(m_colour, colour); }
    int GetLineWidth() const { return m_width; }
    void SetLineWidth(int pixels);
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_notice->Set(m_visible, visible); }
    bool IsShowInLegend() const { return m_showInLegend; }
    void SetShowInLegend(bool show) { m_notice->Set(m_showInLegend, show); }
    bool IsTextVisible() const { return m_textVisible; }
    void SetTextVisible(bool visible) { m_notice->Set(m_textVisible, visible); }

private:
    const detail::ChartNotice* m_notice;
    QString m_text;
    double m_value;
    QColor m_colour{200, 60, 60};
    int m_width = 1;
    bool m_visible = true;
    bool m_showInLegend = true;
    bool m_textVisible = true;
};

class COMPAT_BIZCHART_EXPORT CXTPChartAxis {
public:
    CXTPChartAxis(const detail::ChartNotice* notice, const CXTPChartContent* content, bool argumentAxis);

    bool IsArgumentAxis() const { return m_argument; }

    const QString& GetTitle() const { return m_title; }
    void SetTitle(const QString& title) { m_notice->Set(m_title, title); }
    bool IsTitleVisible() const { return m_titleVisible; }
    void SetTitleVisible(bool visible) { m_notice->Set(m_titleVisible, visible); }

    // Whole range. SetRange fixes both ends (and switches the automatic range off); SetMinValue and
    // SetMaxValue fix one end, the other staying as the automatic range would put it. A fixed range whose
    // minimum is not below its maximum is refused (false).
    bool IsAutoRange() const { return m_autoRange; }
    void SetAutoRange(bool automatic);
    bool SetRange(double min, double max);
    void SetMinValue(double min);
    void SetMaxValue(double max);

    // Visible range. SetViewRange shows min to max (and switches the automatic visible range off); refused
    // (false) unless min < max.
    bool IsViewAutoRange() const { return m_viewAuto; }
    void SetViewAutoRange(bool automatic) { m_notice->Set(m_viewAuto, automatic); }
    bool SetViewRange(double min, double max);

    // The ranges as the chart draws them now, worked out from the points shown.
    void GetRange(double& min, double& max) const;
    void GetViewRange(double& min, double& max) const;

    // Moves the visible range by delta (axis units) within the whole range together with the range last
    // set; false when the visible range is automatic or cannot move. Zoom narrows (factor < 1) or widens the
    // visible range around centre, within the same bounds.
    bool ScrollBy(double delta);
    bool Zoom(double factor, double centre);

    bool IsLabelsVisible() const { return m_labels; }
    void SetLabelsVisible(bool visible) { m_notice->Set(m_labels, visible); }
    // Grid lines at the labels across the plot: the value axis's are drawn, the argument axis's not, unless
    // set.
    bool IsGridVisible() const { return m_grid; }
    void SetGridVisible(bool visible) { m_notice->Set(m_grid, visible); }
    // Axis line, ticks and labels: RGB(110, 110, 110) unless set.
    QColor GetColor() const { return m_colour; }
    void SetColor(const QColor& colour) { m_notice->Set(m_colour, colour); }
    // Font of the labels and the title; the control's font while not set.
    void SetFont(const QFont& font);
    const QFont* GetFont() const { return m_font.get(); }

    CXTPChartAxisConstantLine& AddConstantLine(const QString& text, double value);
    void RemoveAllConstantLines();
    int GetConstantLineCount() const { return int(m_lines.size()); }
    CXTPChartAxisConstantLine& GetConstantLine(int index) { return *m_lines.at(std::size_t(index)); }
    const CXTPChartAxisConstantLine& GetConstantLine(int index) const
    {
        return *m_lines.at(std::size_t(index));
    }

    // For the content's drawing: the whole range worked out from the points, and the bounds of scrolling.
    void ResolveRange(double& min, double& max) const;
    void ScrollBounds(double& min, double& max) const;

private:
    const detail::ChartNotice* m_notice;
    const CXTPChartContent* m_content;
    bool m_argument;
    QString m_title;
    bool m_titleVisible = true;
    bool m_autoRange = true;
    bool m_fixMin = false;
    bool m_fixMax = false;
    double m_min = 0;
    double m_max = 1;
    bool m_viewAuto = true;
    double m_viewMin = 0;
    double m_viewMax = 1;
    double m_setViewMin = 0;
    double m_setViewMax = 1;
    bool m_labels = true;
    bool m_grid;
    QColor m_colour{110, 110, 110};
    std::unique_ptr<QFont> m_font;
    std::vector<std::unique_ptr<CXTPChartAxisConstantLine>> m_lines;
};

class COMPAT_BIZCHART_EXPORT CXTPChartDiagram2D {
public:
    CXTPChartDiagram2D(const detail::ChartNotice* notice, const CXTPChartContent* content);

    CXTPChartAxis& GetAxisX() { return m_axisX; }
    const CXTPChartAxis& GetAxisX() const { return m_axisX; }
    CXTPChartAxis& GetAxisY() { return m_axisY; }
    const CXTPChartAxis& GetAxisY() const { return m_axisY; }

    // The user's scrolling (wheel, dragging the plot, the scroll bar under it) and zooming (Ctrl + wheel) of
    // the argument axis; both off unless set.
    bool IsAllowScroll() const { return m_scroll; }
    void SetAllowScroll(bool allow) { m_notice->Set(m_scroll, allow); }
    bool IsAllowZoom() const { return m_zoom; }
    void SetAllowZoom(bool allow) { m_notice->Set(m_zoom, allow); }

    // The plot's background: 0 plain in the back colour (white unless set), 1 a gradient from white at the
    // top to the back colour at the bottom (RGB(232, 238, 248) unless set).
    int GetPaneFillMode() const { return m_fillMode; }
    void SetPaneFillMode(int mode);
    QColor GetPaneBackColor() const { return m_back; }
    void SetPaneBackColor(const QColor& colour);

private:
    const detail::ChartNotice* m_notice;
    CXTPChartAxis m_axisX;
    CXTPChartAxis m_axisY;
    bool m_scroll = false;
    bool m_zoom = false;
    int m_fillMode = 0;
    QColor m_back{Qt::white};
    bool m_backSet = false;
};

} // namespace compat::ui

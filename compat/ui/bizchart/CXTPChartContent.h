#pragma once

// What a result-view chart shows: its titles, its series, its plot (CXTPChartDiagram2D) and its legend, and
// the drawing of all of it into a rectangle of any painter. The control (CXTPChartControl) shows one content
// and repaints it after every change; pictures for reports are drawn from the same content at any size.
//
// Layout, in a rectangle of width W and height H: the titles stacked at the top, centred; the value axis's
// title turned upright at the left and its labels beside the plot; the argument axis's labels and title under
// the plot; with the legend outside, its box at the right. The plot takes what is left.

#include "compat/ui/bizchart/CXTPChartDiagram2D.h"
#include "compat/ui/bizchart/CXTPChartSeries.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

namespace compat::ui {

class COMPAT_BIZCHART_EXPORT CXTPChartTitle {
public:
    CXTPChartTitle(const detail::ChartNotice* notice, const QString& text);

    const QString& GetText() const { return m_text; }
    void SetText(const QString& text) { m_notice->Set(m_text, text); }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_notice->Set(m_visible, visible); }
    // Bold, three pixels larger than the control's font, unless set.
    void SetFont(const QFont& font);
    const QFont* GetFont() const { return m_font.get(); }
    QColor GetTextColor() const { return m_colour; }
    void SetTextColor(const QColor& colour) { m_notice->Set(m_colour, colour); }

private:
    const detail::ChartNotice* m_notice;
    QString m_text;
    bool m_visible = true;
    std::unique_ptr<QFont> m_font;
    QColor m_colour{40, 40, 40};
};

// One entry of the legend: a colour square and its text.
struct ChartLegendEntry {
    QString text;
    QColor colour;
};

// The chart's own legend: one entry per shown series and per shown constant line that is to appear in it,
// in that order. Hidden unless switched on.
class COMPAT_BIZCHART_EXPORT CXTPChartLegend {
public:
    explicit CXTPChartLegend(const detail::ChartNotice* notice) : m_notice(notice) {}

    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_notice->Set(m_visible, visible); }
    ChartLegendPosition GetPosition() const { return m_position; }
    void SetPosition(ChartLegendPosition position) { m_notice->Set(m_position, position); }

private:
    const detail::ChartNotice* m_notice;
    bool m_visible = false;
    ChartLegendPosition m_position = ChartLegendPosition::TopRightInside;
};

class COMPAT_BIZCHART_EXPORT CXTPChartContent {
public:
    CXTPChartContent();
    ~CXTPChartContent();
    CXTPChartContent(const CXTPChartContent&) = delete;
    CXTPChartContent& operator=(const CXTPChartContent&) = delete;

    CXTPChartTitle& AddTitle(const QString& text);
    void RemoveAllTitles();
    int GetTitleCount() const { return int(m_titles.size()); }
    CXTPChartTitle& GetTitle(int index) { return *m_titles.at(std::size_t(index)); }
    const CXTPChartTitle& GetTitle(int index) const { return *m_titles.at(std::size_t(index)); }

    // A new series of that kind, in the next colour of the palette; drawn after those added before it.
    CXTPChartSeries& AddSeries(const QString& name, ChartSeriesKind kind);
    void RemoveAllSeries();
    int GetSeriesCount() const { return int(m_series.size()); }
    CXTPChartSeries& GetSeries(int index) { return *m_series.at(std::size_t(index)); }
    const CXTPChartSeries& GetSeries(int index) const { return *m_series.at(std::size_t(index)); }

    CXTPChartDiagram2D& GetDiagram() { return m_diagram; }
    const CXTPChartDiagram2D& GetDiagram() const { return m_diagram; }
    CXTPChartLegend& GetLegend() { return m_legend; }
    const CXTPChartLegend& GetLegend() const { return m_legend; }

    // Around the plot: white unless set.
    QColor GetBackColor() const { return m_back; }
    void SetBackColor(const QColor& colour) { m_notice.Set(m_back, colour); }

    // The entries the legend shows (whether or not the legend itself is visible).
    std::vector<ChartLegendEntry> GetLegendEntries() const;
    // The distinct argument texts of the qualitative series, in place order (place k stands at argument k).
    std::vector<QString> GetQualitativeArguments() const;
    // Where the argument of a point of that series stands on the argument axis.
    double ArgumentPosition(const CXTPChartSeries& series, const CXTPChartSeriesPoint& point) const;
    // The extent of the shown points along one axis (for the value axis the tops of stacked bars and both
    // ends of range bars count); false when no point is shown. barsShown tells whether a bar series is shown.
    bool GetDataExtent(bool argumentAxis, double& min, double& max, bool& barsShown) const;

    // The plot rectangle of a chart drawn into rect with that font (the texts' font while none is set).
    QRect GetPlotRect(const QRect& rect, const QFont& font) const;
    // Draws the whole chart into rect.
    void Draw(QPainter& painter, const QRect& rect, const QFont& font) const;

    // The handler runs after every change of the content or of any of its parts (the control repaints).
    void SetChangeHandler(std::function<void()> onChange);

private:
    detail::ChartNotice m_notice;
    std::vector<std::unique_ptr<CXTPChartTitle>> m_titles;
    std::vector<std::unique_ptr<CXTPChartSeries>> m_series;
    int m_nextColour = 0;
    CXTPChartDiagram2D m_diagram;
    CXTPChartLegend m_legend;
    QColor m_back{Qt::white};
};

} // namespace compat::ui

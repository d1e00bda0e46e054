#pragma once

// A series of the result-view chart: its kind and look and its points. Points are kept in the order they
// were added; a point's own colour, when it has one, replaces the series colour for that point alone.
//     auto& series = chart.GetContent().AddSeries(QStringLiteral("谐波平均值"), ChartSeriesKind::RangeBar);
//     series.SetPointLabelsVisible(false);
//     series.SetRangeBarMarkersVisible(false, false);
//     series.GetPoints().Add(5, 0.42).SetColor(QColor(255, 0, 0));
// Parts of a chart are changed on the thread that shows its control (the user-interface thread).

#include "compat/ui/bizchart/ChartTypes.h"

#include <QColor>
#include <QString>

#include <deque>

namespace compat::ui {

class COMPAT_BIZCHART_EXPORT CXTPChartSeriesPoint {
public:
    CXTPChartSeriesPoint(const detail::ChartNotice* notice, double argument, double value);
    CXTPChartSeriesPoint(const detail::ChartNotice* notice, double argument, double value1, double value2);
    CXTPChartSeriesPoint(const detail::ChartNotice* notice, const QString& argument, double value);

    // The argument's number (0 for a text argument) and its text (empty for a number argument).
    double GetArgumentValue() const { return m_argument; }
    const QString& GetArgument() const { return m_argumentText; }
    bool HasTextArgument() const { return m_hasText; }
    void SetArgumentValue(double argument);
    void SetArgument(const QString& argument);

    // One value for bars and lines; two (low, high) for a range bar that does not start at 0.
    int GetValueLength() const { return m_valueCount; }
    double GetValue(int index = 0) const { return index == 1 ? m_value2 : m_value1; }
    void SetValue(double value);
    void SetValues(double value1, double value2);

    // The point's own colour, alpha included; an invalid colour (the default) draws in the series colour.
    void SetColor(const QColor& colour) { m_notice->Set(m_colour, colour); }
    QColor GetColor() const { return m_colour; }

private:
    const detail::ChartNotice* m_notice;
    double m_argument = 0;
    QString m_argumentText;
    bool m_hasText = false;
    int m_valueCount = 1;
    double m_value1 = 0;
    double m_value2 = 0;
    QColor m_colour;
};

// The points of one series. References to points stay valid until the point itself is removed (a deque
// keeps them in place as points are added or the collection grows).
class COMPAT_BIZCHART_EXPORT CXTPChartSeriesPointCollection {
public:
    explicit CXTPChartSeriesPointCollection(const detail::ChartNotice* notice) : m_notice(notice) {}

    CXTPChartSeriesPoint& Add(double argument, double value);
    CXTPChartSeriesPoint& Add(double argument, double value1, double value2);
    CXTPChartSeriesPoint& Add(const QString& argument, double value);
    void RemoveAll();
    void RemoveAt(int index);
    // Grows (new points have argument 0 and value 0) or shrinks the collection to count points.
    void Resize(int count);

    int GetCount() const { return int(m_points.size()); }
    CXTPChartSeriesPoint& GetAt(int index) { return m_points.at(std::size_t(index)); }
    const CXTPChartSeriesPoint& GetAt(int index) const { return m_points.at(std::size_t(index)); }

private:
    const detail::ChartNotice* m_notice;
    std::deque<CXTPChartSeriesPoint> m_points;
};

class COMPAT_BIZCHART_EXPORT CXTPChartSeries {
public:
    CXTPChartSeries(const detail::ChartNotice* notice, const QString& name, ChartSeriesKind kind,
                    const QColor& colour);

    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_notice->Set(m_name, name); }
    ChartSeriesKind GetKind() const { return m_kind; }
    void SetKind(ChartSeriesKind kind) { m_notice->Set(m_kind, kind); }

    // The colour of the series' points that have none of their own (the content gives each new series one of
    // its palette, the first RGB(211, 155, 101)).
    QColor GetColor() const { return m_colour; }
    void SetColor(const QColor& colour) { m_notice->Set(m_colour, colour); }

    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_notice->Set(m_visible, visible); }
    bool IsShowInLegend() const { return m_showInLegend; }
    void SetShowInLegend(bool show) { m_notice->Set(m_showInLegend, show); }

    // The value written above each point (bars and lines, four significant digits); shown unless switched
    // off.
    bool IsPointLabelsVisible() const { return m_labels; }
    void SetPointLabelsVisible(bool visible) { m_notice->Set(m_labels, visible); }

    // Line series: a square marker on each point (shown unless switched off) and the line's width in pixels.
    bool IsMarkersVisible() const { return m_markers; }
    void SetMarkersVisible(bool visible) { m_notice->Set(m_markers, visible); }
    int GetLineWidth() const { return m_lineWidth; }
    void SetLineWidth(int pixels);

    // Bar kinds: the width of a bar, or of the group of bars standing side by side at one argument, in
    // argument units (0.6 unless set; one argument place is 1 wide).
    double GetBarWidth() const { return m_barWidth; }
    void SetBarWidth(double width);
    // Range bars: whether the series takes its own place beside other bar series (false unless set: it
    // spans the whole bar width over them) and whether its low and high end markers are drawn (both are).
    bool IsSideBySide() const { return m_sideBySide; }
    void SetSideBySide(bool sideBySide) { m_notice->Set(m_sideBySide, sideBySide); }
    bool IsMinMarkerVisible() const { return m_minMarker; }
    bool IsMaxMarkerVisible() const { return m_maxMarker; }
    void SetRangeBarMarkersVisible(bool low, bool high);

    ChartScaleType GetArgumentScaleType() const { return m_scale; }
    void SetArgumentScaleType(ChartScaleType scale) { m_notice->Set(m_scale, scale); }
    // Whether the series' arguments are placed as texts (see ChartScaleType).
    bool IsQualitative() const;

    CXTPChartSeriesPointCollection& GetPoints() { return m_points; }
    const CXTPChartSeriesPointCollection& GetPoints() const { return m_points; }

private:
    const detail::ChartNotice* m_notice;
    QString m_name;
    ChartSeriesKind m_kind;
    QColor m_colour;
    bool m_visible = true;
    bool m_showInLegend = true;
    bool m_labels = true;
    bool m_markers = true;
    int m_lineWidth = 2;
    double m_barWidth = 0.6;
    bool m_sideBySide = false;
    bool m_minMarker = true;
    bool m_maxMarker = true;
    ChartScaleType m_scale = ChartScaleType::Automatic;
    CXTPChartSeriesPointCollection m_points;
};

} // namespace compat::ui

/*
 * Holds the data of one series: points with a numeric or text argument and one or two values, plus
 * the look of its bars and lines. The collection hands its notice pointer to the points it
 * creates, so a later edit of a point is announced the same way as adding or removing one. State
 * is changed before the notice goes out, so whoever reacts sees the finished change.
 */
#include "compat/ui/bizchart/CXTPChartSeries.h"

namespace compat::ui {

CXTPChartSeriesPoint::CXTPChartSeriesPoint(const detail::ChartNotice* notice, double argument, double value)
    : m_notice(notice), m_argument(argument), m_value1(value)
{
}

CXTPChartSeriesPoint::CXTPChartSeriesPoint(const detail::ChartNotice* notice, double argument, double value1,
                                           double value2)
    : m_notice(notice), m_argument(argument), m_valueCount(2), m_value1(value1), m_value2(value2)
{
}

CXTPChartSeriesPoint::CXTPChartSeriesPoint(const detail::ChartNotice* notice, const QString& argument,
                                           double value)
    : m_notice(notice), m_argumentText(argument), m_hasText(true), m_value1(value)
{
}

void CXTPChartSeriesPoint::SetArgumentValue(double argument)
{
    // A point has either a number or a text as its argument; setting one resets the other, and
    // m_hasText records which counts.
    m_argument = argument;
    m_argumentText.clear();
    m_hasText = false;
    m_notice->Notify();
}

void CXTPChartSeriesPoint::SetArgument(const QString& argument)
{
    m_argument = 0;
    m_argumentText = argument;
    m_hasText = true;
    m_notice->Notify();
}

void CXTPChartSeriesPoint::SetValue(double value)
{
    // Going back to one value also clears the second, so no old range end stays behind.
    m_valueCount = 1;
    m_value1 = value;
    m_value2 = 0;
    m_notice->Notify();
}

void CXTPChartSeriesPoint::SetValues(double value1, double value2)
{
    m_valueCount = 2;
    m_value1 = value1;
    m_value2 = value2;
    m_notice->Notify();
}

CXTPChartSeriesPoint& CXTPChartSeriesPointCollection::Add(double argument, double value)
{
    auto& point = m_points.emplace_back(m_notice, argument, value);
    m_notice->Notify();
    return point;
}

CXTPChartSeriesPoint& CXTPChartSeriesPointCollection::Add(double argument, double value1, double value2)
{
    auto& point = m_points.emplace_back(m_notice, argument, value1, value2);
    m_notice->Notify();
    return point;
}

CXTPChartSeriesPoint& CXTPChartSeriesPointCollection::Add(const QString& argument, double value)
{
    auto& point = m_points.emplace_back(m_notice, argument, value);
    m_notice->Notify();
    return point;
}

void CXTPChartSeriesPointCollection::RemoveAll()
{
    m_points.clear();
    m_notice->Notify();
}

void CXTPChartSeriesPointCollection::RemoveAt(int index)
{
    // An index outside the collection is ignored without a notice.
    if (index < 0 || index >= GetCount())
        return;
    m_points.erase(m_points.begin() + index);
    m_notice->Notify();
}

void CXTPChartSeriesPointCollection::Resize(int count)
{
    if (count < 0)
        count = 0;
    // Shrinking drops points from the end, growing appends points at argument 0 with value 0;
    // going from 5 to 3 keeps the first three. One notice covers the whole change, and a negative
    // count empties the collection.
    while (GetCount() > count)
        m_points.pop_back();
    while (GetCount() < count)
        m_points.emplace_back(m_notice, 0.0, 0.0);
    m_notice->Notify();
}

CXTPChartSeries::CXTPChartSeries(const detail::ChartNotice* notice, const QString& name, ChartSeriesKind kind,
                                 const QColor& colour)
    : m_notice(notice), m_name(name), m_kind(kind), m_colour(colour), m_points(notice)
{
}

void CXTPChartSeries::SetLineWidth(int pixels)
{
    m_lineWidth = pixels < 1 ? 1 : pixels;
    m_notice->Notify();
}

void CXTPChartSeries::SetBarWidth(double width)
{
    // Zero, negative and NaN widths are ignored and the former width stays.
    if (!(width > 0))
        return;
    m_barWidth = width;
    m_notice->Notify();
}

void CXTPChartSeries::SetRangeBarMarkersVisible(bool low, bool high)
{
    m_minMarker = low;
    m_maxMarker = high;
    m_notice->Notify();
}

bool CXTPChartSeries::IsQualitative() const
{
    // A scale type set explicitly wins over the points. When automatic, a single text argument
    // makes the whole series qualitative, even among numeric ones; a series without points is not.
    if (m_scale != ChartScaleType::Automatic)
        return m_scale == ChartScaleType::Qualitative;
    for (int i = 0; i < m_points.GetCount(); ++i)
        if (m_points.GetAt(i).HasTextArgument())
            return true;
    return false;
}

} // namespace compat::ui

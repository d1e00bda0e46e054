#include "compat/ui/bizchart/CXTPChartContent.h"

#include <QPainter>

namespace compat::ui {

CXTPChartContent::CXTPChartContent() : m_diagram(&m_notice, this), m_legend(&m_notice) {}

CXTPChartContent::~CXTPChartContent() = default;

CXTPChartTitle& CXTPChartContent::AddTitle(const QString& text)
{
    m_titles.push_back(std::make_unique<CXTPChartTitle>(&m_notice, text));
    m_notice.Notify();
    return *m_titles.back();
}

void CXTPChartContent::RemoveAllTitles()
{
    m_titles.clear();
    m_notice.Notify();
}

CXTPChartSeries& CXTPChartContent::AddSeries(const QString& name, ChartSeriesKind kind)
{
    static const QColor palette[] = {{211, 155, 101}, {153, 166, 109}, {94, 140, 190},
                                     {190, 100, 150}, {120, 120, 120}, {230, 180, 60}};
    QColor colour = palette[std::size_t(m_nextColour++) % std::size(palette)];
    m_series.push_back(std::make_unique<CXTPChartSeries>(&m_notice, name, kind, colour));
    m_notice.Notify();
    return *m_series.back();
}

void CXTPChartContent::RemoveAllSeries()
{
    m_series.clear();
    m_nextColour = 0;
    m_notice.Notify();
}

void CXTPChartContent::SetBackColor(const QColor& colour)
{
    m_back = colour;
    m_notice.Notify();
}

void CXTPChartContent::SetChangeHandler(std::function<void()> onChange)
{
    m_notice.SetHandler(std::move(onChange));
}

std::vector<ChartLegendEntry> CXTPChartContent::GetLegendEntries() const
{
    return {};
}

std::vector<QString> CXTPChartContent::GetQualitativeArguments() const
{
    return {};
}

double CXTPChartContent::ArgumentPosition(const CXTPChartSeries&, const CXTPChartSeriesPoint& point) const
{
    return point.GetArgumentValue();
}

bool CXTPChartContent::GetDataExtent(bool, double&, double&, bool& barsShown) const
{
    barsShown = false;
    return false;
}

QRect CXTPChartContent::GetPlotRect(const QRect& rect, const QFont&) const
{
    return rect;
}

void CXTPChartContent::Draw(QPainter&, const QRect&, const QFont&) const {}

} // namespace compat::ui

#include "compat/ui/bizchart/CXTPChartContent.h"

#include <QPainter>

namespace compat::ui {

CXTPChartTitle::CXTPChartTitle(const detail::ChartNotice* notice, const QString& text)
    : m_notice(notice), m_text(text)
{
}

void CXTPChartTitle::SetText(const QString& text)
{
    m_text = text;
    m_notice->Notify();
}

void CXTPChartTitle::SetVisible(bool visible)
{
    m_visible = visible;
    m_notice->Notify();
}

void CXTPChartTitle::SetFont(const QFont& font)
{
    m_font = std::make_unique<QFont>(font);
    m_notice->Notify();
}

void CXTPChartTitle::SetTextColor(const QColor& colour)
{
    m_colour = colour;
    m_notice->Notify();
}

void CXTPChartLegend::SetVisible(bool visible)
{
    m_visible = visible;
    m_notice->Notify();
}

void CXTPChartLegend::SetPosition(ChartLegendPosition position)
{
    m_position = position;
    m_notice->Notify();
}

} // namespace compat::ui

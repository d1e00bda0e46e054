/*
 * Builds a chart title and gives it a font of its own, sending the content's notice after the
 * change.
 */
#include "compat/ui/bizchart/CXTPChartContent.h"

#include <QPainter>

namespace compat::ui {

CXTPChartTitle::CXTPChartTitle(const detail::ChartNotice* notice, const QString& text)
    : m_notice(notice), m_text(text)
{
}

void CXTPChartTitle::SetFont(const QFont& font)
{
    m_font = std::make_unique<QFont>(font);
    m_notice->Notify();
}

} // namespace compat::ui

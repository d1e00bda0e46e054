/*
 * Works out which part of each axis is shown, and keeps the settings of axes, constant lines and
 * plot background. The whole range is computed afresh from the content's points at each request,
 * so it follows the data without being stored. The visible range is either that range or a stored
 * one, which ScrollBy and Zoom move inside ScrollBounds. Setters that accept a change send the
 * shared notice afterwards; refused calls leave the state untouched and send none.
 */
#include "compat/ui/bizchart/CXTPChartDiagram2D.h"

#include "compat/ui/bizchart/CXTPChartContent.h"

#include <algorithm>
#include <cmath>

namespace compat::ui {

namespace {

// A scale step of 1, 2 or 5 times a power of ten, at least raw.
double NiceStep(double raw)
{
    // For raw 0.23 the power is 0.1; 0.1 and 0.2 are too small, so the step is 0.5. The tiny
    // tolerance keeps a rounding error from skipping to the next step. raw must be above zero for
    // the logarithm.
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw * (1 - 1e-12))
            return m * power;
    return 10 * power;
}

} // namespace

CXTPChartAxisConstantLine::CXTPChartAxisConstantLine(const detail::ChartNotice* notice, const QString& text,
                                                     double value)
    : m_notice(notice), m_text(text), m_value(value)
{
}

void CXTPChartAxisConstantLine::SetLineWidth(int pixels)
{
    m_width = pixels < 1 ? 1 : pixels;
    m_notice->Notify();
}

CXTPChartAxis::CXTPChartAxis(const detail::ChartNotice* notice, const CXTPChartContent* content,
                             bool argumentAxis)
    : m_notice(notice), m_content(content), m_argument(argumentAxis), m_grid(!argumentAxis)
{
}

void CXTPChartAxis::SetAutoRange(bool automatic)
{
    m_autoRange = automatic;
    // Going back to automatic also releases ends fixed by SetMinValue and SetMaxValue.
    if (automatic)
        m_fixMin = m_fixMax = false;
    m_notice->Notify();
}

bool CXTPChartAxis::SetRange(double min, double max)
{
    // Written as a negation so that NaN is refused too.
    if (!(min < max))
        return false;
    m_autoRange = false;
    m_min = min;
    m_max = max;
    m_notice->Notify();
    return true;
}

void CXTPChartAxis::SetMinValue(double min)
{
    if (!std::isfinite(min))
        return;
    // m_autoRange stays as it is: while on, this end replaces the computed one in ResolveRange;
    // while off, it overwrites the end that SetRange stored.
    m_min = min;
    m_fixMin = true;
    m_notice->Notify();
}

void CXTPChartAxis::SetMaxValue(double max)
{
    if (!std::isfinite(max))
        return;
    m_max = max;
    m_fixMax = true;
    m_notice->Notify();
}

bool CXTPChartAxis::SetViewRange(double min, double max)
{
    if (!(min < max) || !std::isfinite(min) || !std::isfinite(max))
        return false;
    m_viewAuto = false;
    // The range is kept twice: m_viewMin and m_viewMax move with scrolling, while the m_setView
    // pair remembers what was asked for and widens the scroll bounds.
    m_viewMin = m_setViewMin = min;
    m_viewMax = m_setViewMax = max;
    m_notice->Notify();
    return true;
}

void CXTPChartAxis::ResolveRange(double& min, double& max) const
{
    if (!m_autoRange) {
        min = m_min;
        max = m_max;
        // SetMinValue or SetMaxValue can turn a fixed range round, so a span of one is forced
        // here.
        if (!(min < max))
            max = min + 1;
        return;
    }
    double lo = 0;
    double hi = 1;
    bool bars = false;
    bool any = m_content && m_content->GetDataExtent(m_argument, lo, hi, bars);
    if (m_argument) {
        if (!any) {
            lo = 0;
            hi = 1;
        } else if (bars || lo == hi) {
            // Half a place on either side, so a bar at the first or last argument stands inside the plot.
            lo -= 0.5;
            hi += 0.5;
        }
    } else {
        if (!any)
            lo = hi = 0;
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
        if (hi == lo)
            hi = lo + 1;
        // A span beyond what a double holds (values near its ends) keeps its ends as they are.
        double step = NiceStep((hi - lo) / 10);
        // Values 3 to 47 give 0 to 47 once zero is included, a step of 5 and a range of 0 to 50.
        // The 1e-9 keeps an end already on a step from being pushed out by another one through
        // rounding.
        double snappedLo = std::floor(lo / step + 1e-9) * step;
        double snappedHi = std::ceil(hi / step - 1e-9) * step;
        if (std::isfinite(step) && std::isfinite(snappedLo) && std::isfinite(snappedHi)) {
            lo = snappedLo;
            hi = snappedHi;
        }
    }
    // Fixed ends come after the snapping, so they appear exactly as set: 0 to 50 with a minimum of
    // 10 becomes 10 to 50, and with a minimum of 60 becomes 60 to 61.
    if (m_fixMin)
        lo = m_min;
    if (m_fixMax)
        hi = m_max;
    if (!(lo < hi))
        hi = lo + 1;
    min = lo;
    max = hi;
}

void CXTPChartAxis::GetRange(double& min, double& max) const
{
    ResolveRange(min, max);
}

void CXTPChartAxis::GetViewRange(double& min, double& max) const
{
    if (m_viewAuto) {
        ResolveRange(min, max);
        return;
    }
    min = m_viewMin;
    max = m_viewMax;
}

void CXTPChartAxis::ScrollBounds(double& min, double& max) const
{
    ResolveRange(min, max);
    if (!m_viewAuto) {
        // A whole range of 0 to 10 with a set range of 8 to 14 scrolls over 0 to 14.
        min = std::min(min, m_setViewMin);
        max = std::max(max, m_setViewMax);
    }
}

bool CXTPChartAxis::ScrollBy(double delta)
{
    if (m_viewAuto || !std::isfinite(delta) || delta == 0)
        return false;
    double lo = 0;
    double hi = 0;
    ScrollBounds(lo, hi);
    double span = m_viewMax - m_viewMin;
    // This must precede the clamp, whose upper limit hi - span would otherwise fall below lo.
    if (span >= hi - lo)
        return false;
    // The span is kept at the ends: 80 to 90 within 0 to 100, moved by 25, stops at 90 to 100.
    double from = std::clamp(m_viewMin + delta, lo, hi - span);
    if (from == m_viewMin)
        return false;
    m_viewMin = from;
    m_viewMax = from + span;
    m_notice->Notify();
    return true;
}

bool CXTPChartAxis::Zoom(double factor, double centre)
{
    if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(centre))
        return false;
    double lo = 0;
    double hi = 0;
    ScrollBounds(lo, hi);
    double vmin = 0;
    double vmax = 0;
    GetViewRange(vmin, vmax);
    double span = vmax - vmin;
    double bounds = hi - lo;
    // The span stays between a millionth of the bounds and the bounds themselves, so zooming out
    // at full width changes nothing and returns false.
    double newSpan = std::clamp(span * factor, bounds * 1e-6, bounds);
    if (newSpan == span)
        return false;
    // The centre keeps its relative place: 0 to 100 zoomed by 0.8 around 25 gives 5 to 85, with 25
    // still a quarter of the way along.
    double share = std::clamp((centre - vmin) / span, 0.0, 1.0);
    double from = std::clamp(centre - share * newSpan, lo, hi - newSpan);
    if (m_viewAuto) {
        // The range last set becomes the whole range, so zooming out again reaches every point.
        m_setViewMin = lo;
        m_setViewMax = hi;
        m_viewAuto = false;
    }
    m_viewMin = from;
    m_viewMax = from + newSpan;
    m_notice->Notify();
    return true;
}

void CXTPChartAxis::SetFont(const QFont& font)
{
    m_font = std::make_unique<QFont>(font);
    m_notice->Notify();
}

CXTPChartAxisConstantLine& CXTPChartAxis::AddConstantLine(const QString& text, double value)
{
    // Each line has its own allocation, so the returned reference survives later additions, until
    // RemoveAllConstantLines.
    m_lines.push_back(std::make_unique<CXTPChartAxisConstantLine>(m_notice, text, value));
    m_notice->Notify();
    return *m_lines.back();
}

void CXTPChartAxis::RemoveAllConstantLines()
{
    m_lines.clear();
    m_notice->Notify();
}

CXTPChartDiagram2D::CXTPChartDiagram2D(const detail::ChartNotice* notice, const CXTPChartContent* content)
    : m_notice(notice), m_axisX(notice, content, true), m_axisY(notice, content, false)
{
}

void CXTPChartDiagram2D::SetPaneFillMode(int mode)
{
    m_fillMode = mode;
    // The mode brings its default colour only until SetPaneBackColor has been called; after that
    // the chosen colour stays through mode changes.
    if (!m_backSet)
        m_back = mode == 1 ? QColor(232, 238, 248) : QColor(Qt::white);
    m_notice->Notify();
}

void CXTPChartDiagram2D::SetPaneBackColor(const QColor& colour)
{
    m_back = colour;
    m_backSet = true;
    m_notice->Notify();
}

} // namespace compat::ui

/*
 * Holds a live pane and a control pane side by side in a splitter: SetPanes fills the two columns
 * and Fit divides the width between them by a rule.
 */
#include "views/host/SplitFrame.h"

#include "views/host/LivePane.h"

#include <QSplitter>

#include <algorithm>

namespace views {

SplitFrame::SplitFrame(QWidget* parent) : QWidget(parent), m_splitter(new QSplitter(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("SplitFrame"));
    m_splitter->setObjectName(QStringLiteral("0xE900"));
    m_splitter->setChildrenCollapsible(true);
}

void SplitFrame::SetPanes(LivePane* pane, QWidget* control)
{
    if (!control)
        control = new QWidget;
    pane->resize(0, 0);
    control->resize(0, 0);
    m_splitter->addWidget(pane);
    m_splitter->addWidget(control);
    m_pane = pane;
    m_control = control;
    pane->SetControlPane(control);
}

void SplitFrame::Fit(int width, int height, const LeftWidthRule& rule)
{
    setGeometry(0, 0, width, height);
    m_splitter->setGeometry(0, 0, width, height);
    // Without panes there are no columns to size yet.
    if (!m_pane)
        return;
    // No rule means half. The upper bound is held at 0 or more because std::clamp needs ordered
    // bounds. Width 1000, a rule giving 750 and a 5 pixel handle yield 750 and 245.
    const int left = std::clamp(rule ? rule(width) : width / 2, 0, std::max(width, 0));
    m_splitter->setSizes({left, std::max(width - left - m_splitter->handleWidth(), 0)});
}

LivePane* SplitFrame::Pane() const
{
    return static_cast<LivePane*>(m_pane.data());
}

int ThreeQuartersWidth(int viewWidth)
{
    // Multiplying first loses less to rounding: 1003 gives 752, not 750.
    return std::max(viewWidth * 3 / 4, 0);
}

int WidthLess200(int viewWidth)
{
    return std::max(viewWidth - 200, 0);
}

} // namespace views

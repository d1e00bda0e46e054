/*
 * Keeps a set of chart widgets by id and tiles the shown ones inside a scroll area. A view is made
 * by the factory on first demand and then stays in the id map, while a separate list holds the
 * shown views in the order they were shown, which decides their places. Showing and hiding change
 * that list and each view's shown flag, then run the layout, which drops views whose flag is off.
 * Evaluation lists, frames and notifications go to the views in the map, hidden ones included.
 */
#include "views/kit/harmonic/BaseChart.h"

#include <QEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace overtonia {

namespace {

// Lays the views out again whenever the scroll area's client area changes size (the first showing
// included: before it the area has no size of its own).
class ResizeWatch final : public QObject {
public:
    explicit ResizeWatch(std::function<void()> onResize) : m_onResize(std::move(onResize)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_onResize();
        // False lets the event go on to the viewport, which still has to handle its own resize.
        return false;
    }

private:
    std::function<void()> m_onResize;
};

} // namespace

CBaseChart::CBaseChart(QWidget* parent) : QWidget(parent)
{
    // An explicit hide keeps the view from appearing along with its parent; ToggleView also reads
    // this state through isHidden().
    hide();
}

CBaseChart::~CBaseChart() = default;

// The index counts enabled units, not channels: with units 1 and 3 enabled, unit 3 has index 1.
// The list keeps ownership of the returned object.
const CQueryLimits* CBaseChart::Evaluator(int unit) const
{
    if (!m_evaluators || unit < 0 || unit >= static_cast<int>(m_evaluators->size()))
        return nullptr;
    return (*m_evaluators)[static_cast<size_t>(unit)].get();
}

int CBaseChart::SetFrames(const FrameList*)
{
    return 0;
}

int CBaseChart::ExportTo(report::IReport*, int)
{
    return 0;
}

void CBaseChart::UpdateData(int, const void*) {}

void CBaseChart::TakeUnitFlags(const void* data)
{
    // Null keeps the previous flags. The cast is unchecked, so data must point to an array of
    // seven int32_t.
    if (data)
        m_unitFlags = *static_cast<const std::array<int32_t, 7>*>(data);
}

std::vector<QString> CBaseChart::UnitNames() const
{
    std::vector<QString> names;
    for (int i = 0; i < 7; ++i) {
        // Flags {1, 0, 1, 0, 0, 0, 0} give 单元1 and 单元3: the number is the channel's, not the
        // position in the result.
        if (m_unitFlags[i] == 1)
            names.push_back(QStringLiteral("单元%1").arg(i + 1));
    }
    return names;
}

CChartViewManager::CChartViewManager(QScrollArea* parent, Factory factory)
    : m_parent(parent), m_factory(std::move(factory)), m_watch(std::make_unique<ResizeWatch>([this] {
          if (!m_layingOut)
              LayoutViews();
      }))
{
    // The filter sits on the viewport because LayoutViews measures that size, which also changes
    // when the scroll bar comes or goes.
    m_parent->viewport()->installEventFilter(m_watch.get());
}

CChartViewManager::~CChartViewManager()
{
    // A view already destroyed with its parent window reads as null here, and deleting null does
    // nothing.
    for (auto& [id, view] : m_views)
        delete view.data();
}

std::unique_ptr<CBaseChart> CChartViewManager::CreateView(int id)
{
    auto view = m_factory ? m_factory(id, m_parent->widget()) : nullptr;
    if (!view)
        return nullptr;
    if (m_evaluators)
        view->SetEvaluators(m_evaluators);
    view->setObjectName(QString::number(id));
    view->hide();
    return view;
}

CBaseChart* CChartViewManager::GetView(int id) const
{
    const auto it = m_views.find(id);
    return it == m_views.end() ? nullptr : it->second.data();
}

void CChartViewManager::ToggleView(int id)
{
    CBaseChart* view = GetView(id);
    if (!view) {
        auto made = CreateView(id);
        if (!made)
            return;
        view = made.get();
        m_views.emplace(id, made.release());
        m_shown.push_back(view);
        view->SetShown(true);
    } else if (!view->isHidden()) {
        // The flag goes off first, since LayoutViews uses it to take the view out of m_shown and
        // close the gap.
        view->SetShown(false);
        view->hide();
    } else {
        m_shown.push_back(view);
        view->SetShown(true);
    }
    LayoutViews();
}

void CChartViewManager::ShowView(int id)
{
    CBaseChart* view = GetView(id);
    if (!view) {
        auto made = CreateView(id);
        if (!made)
            return;
        view = made.get();
        m_views.emplace(id, made.release());
        m_shown.push_back(view);
        view->SetShown(true);
    } else if (std::find(m_shown.begin(), m_shown.end(), view) == m_shown.end()) {
        // Reached only when the view is not listed, so showing it twice neither duplicates it nor
        // changes its place.
        m_shown.push_back(view);
        view->SetShown(true);
    }
    LayoutViews();
}

void CChartViewManager::HideAllViews()
{
    for (CBaseChart* view : m_shown)
        view->hide();
    m_shown.clear();
}

void CChartViewManager::CreateAllViews(const FrameList* frames, const Evaluators* evaluators,
                                       const std::vector<int>& ids)
{
    m_frames = frames;
    // Must be set before the loop, because CreateView hands this list to each new view. Views that
    // already exist keep theirs.
    m_evaluators = evaluators;
    for (int id : ids) {
        if (GetView(id))
            continue;
        if (auto made = CreateView(id))
            m_views.emplace(id, made.release());
    }
}

void CChartViewManager::SetDataSource(const Evaluators* evaluators)
{
    // Null is ignored, so the views keep the list they had.
    if (!evaluators)
        return;
    m_evaluators = evaluators;
    for (auto& [id, view] : m_views)
        if (view)
            view->SetEvaluators(evaluators);
}

void CChartViewManager::SetFrames(const FrameList* frames)
{
    for (auto& [id, view] : m_views)
        if (view)
            view->SetFrames(frames);
    m_frames = frames;
}

void CChartViewManager::NotifyViews(int id, const void* data)
{
    for (auto& [viewId, view] : m_views)
        if (view)
            view->UpdateData(id, data);
}

void CChartViewManager::LayoutViews()
{
    // Laying out changes the scroll bar, and so the client area, which asks for a layout again.
    if (m_layingOut)
        return;
    // The guard resets the flag on every return below.
    const QScopedValueRollback guard(m_layingOut, true);
    m_shown.erase(std::remove_if(m_shown.begin(), m_shown.end(), [](CBaseChart* v) { return !v->IsShown(); }),
                  m_shown.end());
    QWidget* area = m_parent->widget();
    const QSize client = m_parent->viewport()->size();
    const int w = client.width(), h = client.height(), n = static_cast<int>(m_shown.size());
    if (n == 0)
        return;
    if (n <= 4) {
        // No scrolling: the views share the client area.
        m_parent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The second half takes the remainder, so odd sizes leave no gap: a width of 801 splits
        // into 400 and 401. With three views the bottom right quarter stays empty.
        area->resize(w, h);
        const int w2 = w / 2, h2 = h / 2;
        QRect places[4];
        if (n == 1) {
            places[0] = QRect(0, 0, w, h);
        } else if (n == 2) {
            places[0] = QRect(0, 0, w, h2);
            places[1] = QRect(0, h2, w, h - h2);
        } else {
            places[0] = QRect(0, 0, w2, h2);
            places[1] = QRect(w2, 0, w - w2, h2);
            places[2] = QRect(0, h2, w2, h - h2);
            places[3] = QRect(w2, h2, w - w2, h - h2);
        }
        for (int k = 0; k < n; ++k) {
            m_shown[k]->setGeometry(places[k]);
            m_shown[k]->show();
        }
        return;
    }
    // Five or more: half-height rows under a vertical scroll bar, the width less the bar's.
    // The client width measured above still holds the bar's room when the bar was not shown yet.
    const bool hadBar = m_parent->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    m_parent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_parent->verticalScrollBar()->setValue(0);
    const int bar = m_parent->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With a 16 pixel bar and an 800 pixel client, the first layout with the bar uses 784; later
    // ones measure a client already narrowed and subtract nothing.
    const int width = hadBar ? w : w - bar;
    // Five views in a 600 pixel high client need 5 * 600 / 2 = 1500 pixels, in rows of 300.
    area->resize(width, n * h / 2);
    for (int k = 0; k < n; ++k) {
        m_shown[k]->setGeometry(0, k * (h / 2), width, h / 2);
        m_shown[k]->show();
    }
}

} // namespace overtonia

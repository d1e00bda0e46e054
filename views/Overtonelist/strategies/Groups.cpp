/*
 * Puts a view mode together from a display and a control strategy and passes the view's events on
 * to them. CreateGroup picks the factories, the ribbon handler and the forwarding rules for a
 * mode; GroupLogic::Create later makes the split window and has each factory build its strategy
 * for one pane. After that, data goes to the display, and connects and refreshes go as far as the
 * shape allows. Modes 5 and 6 get no ribbon handler.
 */
#include "views/Overtonelist/HarmContainerView.h"
#include "views/Overtonelist/strategies/ChartViews.h"
#include "views/Overtonelist/strategies/GroupLogic.h"
#include "views/Overtonelist/strategies/IecListView.h"
#include "views/Overtonelist/strategies/IndexView.h"
#include "views/Overtonelist/strategies/SubgroupView.h"

namespace overtonelist {

GroupLogic::~GroupLogic()
{
    // The resize handlers given to m_split captured shared pointers to the same graphs, so a graph
    // lives on for as long as the split window keeps its handler.
    m_control.reset();
    m_display.reset();
}

bool GroupLogic::Create(QWidget* parent)
{
    m_split.Create(parent);
    const std::vector<QWidget*> panes = m_split.GetPanes();
    // Nothing has been built at this point, so a failure leaves both graphs null and the null
    // checks in OnData, OnConnect and Refresh skip them.
    if (panes.size() < 2)
        return false;
    auto make = [&](const Factory& factory, QWidget* pane) {
        auto graph = std::make_shared<IGraph>();
        // The strategy has to be set before the pane: SetPane is what calls its Create, and with
        // no strategy held it would create nothing.
        graph->SetLogic(factory(m_view));
        graph->SetPane(pane);
        return graph;
    };
    m_display = make(m_shape.display, panes[0]);
    m_split.SetLeftResizeHandler([graph = m_display](QRect rect) { graph->Move(rect); });
    m_control = make(m_shape.control, panes[1]);
    m_split.SetRightResizeHandler([graph = m_control](QRect rect) { graph->Move(rect); });
    return true;
}

void GroupLogic::Show(bool visible)
{
    m_split.visible = visible;
    if (m_split.Frame())
        m_split.Frame()->setVisible(visible);
}

void GroupLogic::OnData(MetaList items, bool repopulate)
{
    if (m_display && m_display->Logic())
        m_display->Logic()->OnData(std::move(items), repopulate);
}

void GroupLogic::Move(QRect rect)
{
    // QRect::right() is left + width - 1, so 1 is added to get the outer edge: a rectangle at x 0
    // with width 100 has right() 99 and passes 100. The same holds for bottom().
    m_split.Move(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
}

void GroupLogic::OnConnect(bool connected)
{
    if (!m_shape.connectReachesPanes)
        return;
    for (const GraphPtr& graph : {m_display, m_control})
        if (graph && graph->Logic())
            graph->Logic()->OnConnect(connected);
}

void GroupLogic::Refresh()
{
    if (m_shape.refresh == Shape::RefreshReach::None)
        return;
    if (m_display && m_display->Logic())
        m_display->Logic()->Refresh();
    if (m_shape.refresh == Shape::RefreshReach::Both && m_control && m_control->Logic())
        m_control->Logic()->Refresh();
}

LogicPtr CreateGroup(int mode, CHarmContainerView& view)
{
    using Shape = GroupLogic::Shape;
    Shape shape;
    std::shared_ptr<ILogic::IToolbar> toolbar;
    switch (mode) {
    case 0: // the sub-group list
        shape.display = [](CHarmContainerView& v) { return std::make_shared<INormalDispLogic>(v); };
        shape.control = &MakeNormalControlLogic;
        toolbar = std::make_shared<NormalGroupToolBar>(view);
        break;
    case 2: // the IEC list
        shape.display = [](CHarmContainerView& v) { return std::make_shared<IIECDispLogic>(v); };
        shape.control = &MakeIecControlLogic;
        toolbar = std::make_shared<IIECToolBar>(view);
        break;
    case 4: // the power spectrum
        shape.display = [](CHarmContainerView& v) { return std::make_shared<PowerSpectrum>(v); };
        shape.control = &MakePowerControlLogic;
        toolbar = std::make_shared<IPowerSpecToolBar>(view);
        break;
    case 5: // the index list
        shape.display = [](CHarmContainerView& v) { return std::make_shared<INStateDispLogic>(v); };
        shape.control = [](CHarmContainerView& v) { return std::make_shared<INStateControlLogic>(v); };
        shape.connectReachesPanes = false;
        shape.refresh = Shape::RefreshReach::DisplayOnly;
        break;
    case 6: // the IEC bar chart
        shape.display = [](CHarmContainerView& v) { return std::make_shared<IHarmDispLogic>(v); };
        shape.control = &MakeHarmControlLogic;
        shape.refresh = Shape::RefreshReach::None;
        break;
    default:
        return nullptr;
    }
    // The group is returned without windows; its display and control strategies come into being
    // only when Create runs with a parent.
    auto group = std::make_shared<GroupLogic>(view, std::move(shape));
    group->toolbar = std::move(toolbar);
    return group;
}

} // namespace overtonelist

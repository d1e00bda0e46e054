#include "app/shell/TabClient.h"

#include "app/shell/ViewRegistry.h"

#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>

namespace shell {

namespace {

struct MenuEntry {
    int id;
    const char16_t* text;
};
constexpr MenuEntry kFrameEntries[] = {{104, u"&浮动"}, {105, u"&关闭"}, {106, u"&除此之外全部关闭"}};
constexpr MenuEntry kGroupEntries[] = {{9157, u"&新建水平选项卡组"},
                                       {9158, u"新建垂直选项卡组"},
                                       {9155, u"移到上一个选项卡组"},
                                       {9156, u"移到下一个选项卡组"}};

} // namespace

OrvixTabClientWnd::OrvixTabClientWnd(std::function<void(int)> frameCommand, QWidget* parent)
    : QSplitter(parent), m_frameCommand(std::move(frameCommand))
{
    setObjectName(QStringLiteral("OrvixTabClientWnd"));
    setChildrenCollapsible(false);
    m_active = AddArea(0);
}

OrvixTabClientWnd::~OrvixTabClientWnd() = default;

QMdiArea* OrvixTabClientWnd::AddArea(int index)
{
    auto* area = new QMdiArea();
    area->setViewMode(QMdiArea::TabbedView);
    area->setTabsClosable(true);
    area->setDocumentMode(true);
    area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    insertWidget(index, area);
    connect(area, &QMdiArea::subWindowActivated, this, [this, area](QMdiSubWindow* child) {
        if (child)
            m_active = area;
        // A group whose last child went is dropped once the child is gone.
        QTimer::singleShot(0, this, &OrvixTabClientWnd::DropEmptyGroups);
    });
    WatchTabs(area);
    return area;
}

void OrvixTabClientWnd::WatchTabs(QMdiArea* area)
{
    // The tab bar of a tabbed area exists from the moment the view mode is set.
    for (QTabBar* bar : area->findChildren<QTabBar*>())
        bar->installEventFilter(this);
}

std::vector<QMdiArea*> OrvixTabClientWnd::Areas() const
{
    std::vector<QMdiArea*> areas;
    for (int i = 0; i < count(); ++i)
        if (auto* area = qobject_cast<QMdiArea*>(widget(i)))
            areas.push_back(area);
    return areas;
}

int OrvixTabClientWnd::IndexOfArea(const QMdiArea* area) const
{
    const auto areas = Areas();
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (areas[i] == area)
            return static_cast<int>(i);
    return -1;
}

QMdiArea* OrvixTabClientWnd::ActiveArea() const
{
    if (m_active && IndexOfArea(m_active) >= 0)
        return m_active;
    return Areas().front();
}

QList<QMdiSubWindow*> OrvixTabClientWnd::Children() const
{
    QList<QMdiSubWindow*> children = ActiveArea()->subWindowList();
    for (QMdiArea* area : Areas())
        if (area != ActiveArea())
            children += area->subWindowList();
    return children;
}

QMdiSubWindow* OrvixTabClientWnd::ActiveChild() const
{
    QMdiArea* area = ActiveArea();
    if (QMdiSubWindow* active = area->activeSubWindow())
        return active;
    return area->currentSubWindow();
}

bool OrvixTabClientWnd::IsWorkspaceCommandEnabled(int id) const
{
    const QMdiSubWindow* child = ActiveChild();
    if (!child)
        return false;
    const int groups = static_cast<int>(Areas().size());
    const int index = IndexOfArea(ActiveArea());
    const bool several = ActiveArea()->subWindowList().size() > 1;
    switch (id) {
    case 9157: // a new group below: the groups stand one above the other
        return several && (groups == 1 || orientation() == Qt::Vertical);
    case 9158: // a new group beside
        return several && (groups == 1 || orientation() == Qt::Horizontal);
    case 9155:
        return index > 0;
    case 9156:
        return index + 1 < groups;
    default:
        return false;
    }
}

void OrvixTabClientWnd::MoveChild(QMdiSubWindow* child, QMdiArea* to)
{
    QMdiArea* from = child->mdiArea();
    if (from == to)
        return;
    // The children the move activates on the way (the next one of the group left behind, the moved one
    // again) are none of the user's choosing: they do not take the ribbon and the tree's selection, which
    // stay with the moved child, current before and after.
    const ChildFrame::QuietActivation quiet;
    from->removeSubWindow(child);
    // A tabbed group shows its children maximised, but the child that becomes current in the group left
    // behind keeps the normal size it had when it was behind, and would stand as a small window with a
    // title bar of its own inside its tab.
    for (QMdiSubWindow* left : from->subWindowList())
        left->showMaximized();
    to->addSubWindow(child);
    child->show();
    m_active = to;
    to->setActiveSubWindow(child);
    DropEmptyGroups();
}

bool OrvixTabClientWnd::RunWorkspaceCommand(int id)
{
    if (!IsWorkspaceCommandEnabled(id))
        return false;
    QMdiSubWindow* child = ActiveChild();
    const int index = IndexOfArea(ActiveArea());
    switch (id) {
    case 9157:
    case 9158:
        setOrientation(id == 9157 ? Qt::Vertical : Qt::Horizontal);
        MoveChild(child, AddArea(index + 1));
        break;
    case 9155:
        MoveChild(child, Areas()[static_cast<std::size_t>(index - 1)]);
        break;
    case 9156:
        MoveChild(child, Areas()[static_cast<std::size_t>(index + 1)]);
        break;
    default:
        return false;
    }
    // Equal room for every group.
    QList<int> sizes;
    for (std::size_t i = 0; i < Areas().size(); ++i)
        sizes.append(1000);
    setSizes(sizes);
    return true;
}

void OrvixTabClientWnd::DropEmptyGroups()
{
    auto areas = Areas();
    for (QMdiArea* area : areas) {
        if (Areas().size() <= 1)
            return;
        if (area->subWindowList().isEmpty()) {
            if (m_active == area)
                m_active = nullptr;
            area->hide();
            area->setParent(nullptr);
            area->deleteLater();
        }
    }
}

QMenu* OrvixTabClientWnd::BuildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (const auto& entry : kFrameEntries) {
        if (entry.id == 105)
            menu->addSeparator();
        QAction* action = menu->addAction(QString::fromUtf16(entry.text));
        action->setObjectName(QString::number(entry.id));
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_frameCommand)
                m_frameCommand(id);
        });
    }
    bool first = true;
    for (const auto& entry : kGroupEntries) {
        if (!IsWorkspaceCommandEnabled(entry.id))
            continue;
        if (first)
            menu->addSeparator();
        first = false;
        QAction* action = menu->addAction(QString::fromUtf16(entry.text));
        action->setObjectName(QString::number(entry.id));
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { RunWorkspaceCommand(id); });
    }
    return menu;
}

bool OrvixTabClientWnd::eventFilter(QObject* watched, QEvent* event)
{
    auto* bar = qobject_cast<QTabBar*>(watched);
    // The window system's context-menu event of the right press would open the child's system menu,
    // which then takes the release: the strip's own menu is the only one.
    if (bar && event->type() == QEvent::ContextMenu)
        return true;
    if (!bar || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease))
        return QSplitter::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton)
        return QSplitter::eventFilter(watched, event);
    QMdiArea* area = nullptr;
    for (QMdiArea* candidate : Areas())
        if (candidate->isAncestorOf(bar))
            area = candidate;
    if (!area)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        // The press activates the tab under the cursor, so 104 and 105 act on the tab that was clicked.
        const int index = bar->tabAt(mouse->position().toPoint());
        const auto children = area->subWindowList();
        if (index >= 0 && index < children.size()) {
            m_active = area;
            area->setActiveSubWindow(children[index]);
        }
        return true;
    }
    if (GetItemCount() < 1)
        return true;
    QMenu* menu = BuildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(bar->mapToGlobal(mouse->position().toPoint()));
    return true;
}

} // namespace shell

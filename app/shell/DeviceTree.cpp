/*
 * Turns each device into a top-level tree item, with the groups and views from its family's XML
 * file below it, and turns clicks into messages posted to the main window. Ownership runs down the
 * nodes: the device node owns its device and children, and groups own theirs. Items and nodes only
 * point at each other: an item stores its node's address, a node its item. RemoveDeviceItem needs
 * a living node, so the item goes first and the node after it. Device events can arrive on other
 * threads, so their callbacks post a serial number or queue a checked call instead of touching
 * nodes or widgets.
 */
#include "app/shell/DeviceTree.h"

#include "app/sdk/IDevice.h"
#include "app/shell/PluginTrees.h"
#include "app/shell/TreeImageList.h"
#include "app/shell/ViewRegistry.h"
#include "app/shell/sdk/IView.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "base/XmlFile.h"
#include "compat/winmsg/Messages.h"

#include <tinyxml.h>

#include <QCoreApplication>
#include <QAbstractItemDelegate>
#include <QDockWidget>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace shell {

using namespace compat::winmsg;

namespace {

// The item data role, in column 0, that holds the node's address as a number; both builders write
// it and NodeOf reads it back.
constexpr int kNodeRole = Qt::UserRole + 1;
// Counting starts at 1, so no node is numbered 0. It is atomic, so two nodes cannot draw the same
// number.
std::atomic<std::uint64_t> g_nextSerial{1};

// The parameter type matters: the node is converted to its ITreeNode base before the cast, so
// whoever takes the message must cast back to ITreeNode and not straight to a node class.
WPARAM NodeParam(ITreeNode* node)
{
    return reinterpret_cast<WPARAM>(node);
}

void Post(UINT message, WPARAM wParam)
{
    PostMessage(GetMainWindow(), message, wParam, 0);
}

// The callers pass "this" several times, and each argument is converted to its own base class on
// the way in. With multiple inheritance these addresses can differ, so the returned pointer may be
// cast only to the interface that id names. A node that is no device passes null for device, which
// makes that query fail.
void* QueryNode(ITreeNode* node, ITreeInfo* info, IDeviceNode* device, int id)
{
    switch (id) {
    case IID_TREE_NODE:
        return node;
    case IID_TREE_INFO:
        return info;
    case IID_DEVICE_NODE:
        return device;
    default:
        return nullptr;
    }
}

// A failed query still writes null to out, so no stale pointer is left there; a null out merely
// asks whether the interface exists.
bool Answer(void* part, void** out)
{
    if (out)
        *out = part;
    return part != nullptr;
}

// Before a child node goes, the MDI child that hosts its view forgets it, so that closing the child asks
// no view and reports nothing for a node that is being deleted.
void ForgetFrame(TreeNodeBase& node)
{
    if (auto* info = sdk::QueryAs<ITreeInfo>(&node, IID_TREE_INFO))
        if (ChildFrame* frame = info->GetFrame())
            frame->setNode(nullptr);
}

// An absent XML attribute arrives as null and becomes an empty text.
std::wstring Wide(const char* utf8)
{
    return UTF8ToUnicode(utf8 ? utf8 : "");
}

QIcon ImageNamed(const std::wstring& name)
{
    TreeImageList& images = TreeImageList::Instance();
    return images.Image(images.GetImageIndex(name));
}

} // namespace

// ---- nodes ----

DeviceNode::DeviceNode(std::unique_ptr<IDevice> device)
    : m_device(std::move(device)), m_serial(g_nextSerial++)
{
}

// The order counts: the device is closed while the views still exist, then the children go, and
// the device object is deleted last, so a view being released still has it behind it. Left to the
// compiler, members would go in reverse order of declaration and the device would be deleted
// before the children.
DeviceNode::~DeviceNode()
{
    if (m_frame)
        m_frame->setNode(nullptr);
    if (m_device)
        m_device->Close(true);
    for (auto& child : m_children) {
        ForgetFrame(*child);
        child.reset();
    }
    m_device.reset();
}

bool DeviceNode::QueryInterface(int id, void** out)
{
    return Answer(QueryNode(this, this, this, id), out);
}

void DeviceNode::Activate()
{
    Post(WM_NODE_TOOLBAR, NodeParam(this));
    Post(WM_NODE_SELECT, NodeParam(this));
    Post(WM_DEVICE_PROPERTY, reinterpret_cast<WPARAM>(m_device.get()));
}

FunctionNode::~FunctionNode()
{
    // Children are deleted here one at a time, so that each one's frame is detached while that
    // child is still whole. For a nested group ForgetFrame finds no frame and does nothing; the
    // group's own destructor handles the views below it.
    for (auto& child : m_children) {
        ForgetFrame(*child);
        child.reset();
    }
}

bool FunctionNode::QueryInterface(int id, void** out)
{
    return Answer(QueryNode(this, this, nullptr, id), out);
}

// The device is found by climbing through the parents to the device node; a group with no device
// node above it posts nothing.
void FunctionNode::Activate()
{
    if (DeviceNode* top = TopDeviceNode())
        Post(WM_DEVICE_PROPERTY, reinterpret_cast<WPARAM>(top->GetDevice()));
}

DisplayNode::DisplayNode(std::wstring key, std::wstring title, DeviceNode* parent)
    : m_key(std::move(key)), m_title(std::move(title)), m_parent(parent)
{
}

// Takes the view's window out of its hosts before those are closed or deleted. Qt deletes child
// widgets with their parent, so a window left inside the pane would go with it, although the view
// is released only in the last step.
DisplayNode::~DisplayNode()
{
    // Expires the weak tokens first, so a caption refresh that is still queued finds the node
    // gone.
    m_token.reset();
    QWidget* window = m_view ? m_view->GetHwnd() : nullptr;
    if (window) {
        window->hide();
        window->setParent(nullptr);
    }
    if (m_pane) {
        // The dock is emptied only if its content is this view's window; another widget in it
        // stays.
        if (auto* dock = qobject_cast<QDockWidget*>(m_pane); dock && dock->widget() == window)
            dock->setWidget(nullptr);
        // The program takes the pane away: hidden, not closed, since closing it asks the view, which may
        // refuse and have the frame show again a node that is going now.
        m_pane->hide();
        // Deletion waits for the event loop, so a pane that is handling an event at this moment is
        // not destroyed under it.
        m_pane->deleteLater();
    }
    if (m_frame) {
        m_frame->setNode(nullptr);
        m_frame->close();
    }
    if (m_view)
        m_view->Release();
}

bool DisplayNode::QueryInterface(int id, void** out)
{
    return Answer(QueryNode(this, this, nullptr, id), out);
}

ITreeNode* DisplayNode::GetParent()
{
    return m_parent;
}

// The request to open the view is posted ahead of the toolbar and selection messages for the same
// node. The last message carries the parent's device, not this node.
void DisplayNode::Activate()
{
    Post(WM_OPEN_VIEW, NodeParam(this));
    Post(WM_NODE_TOOLBAR, NodeParam(this));
    Post(WM_NODE_SELECT, NodeParam(this));
    if (m_parent)
        Post(WM_DEVICE_PROPERTY, reinterpret_cast<WPARAM>(m_parent->GetDevice()));
}

// A view that is not open or not visible has no caption to update. The title is looked up anew
// each time and goes to the pane if the view sits in one, otherwise to its child frame.
void DisplayNode::RefreshCaption()
{
    if (!m_view || !m_view->GetHwnd() || !m_view->GetHwnd()->isVisible())
        return;
    const QString title = QString::fromStdWString(ViewRegistry::GetTitle(this));
    if (m_inPane && m_pane)
        m_pane->setWindowTitle(title);
    else if (m_frame)
        m_frame->setWindowTitle(title);
}

// ---- the tree window ----

DeviceTreeView::DeviceTreeView(std::string configFolder, QWidget* parent)
    : QWidget(parent), m_configFolder(std::move(configFolder))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("3999"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setFrameShape(QFrame::StyledPanel);
    m_tree->setContextMenuPolicy(Qt::NoContextMenu); // the tree has no context menu
    m_tree->setMouseTracking(true);                  // track-select
    layout->addWidget(m_tree);
    // The tree reports a click on any part of a row; where it landed decides (OnClicked).
    m_tree->viewport()->installEventFilter(this);
    connect(m_tree, &QTreeWidget::itemClicked, this, &DeviceTreeView::OnClicked);
}

// Remembers where the button went up, because itemClicked reports only the item and column. The
// filter sees the release before the viewport handles it, and the click signal comes out of that
// handling, so OnClicked finds the point already stored. A press drops the point of an earlier
// click. The events are passed on, so the tree still works as usual.
bool DeviceTreeView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            m_clickAt.reset();
        else if (event->type() == QEvent::MouseButtonRelease)
            m_clickAt = static_cast<QMouseEvent*>(event)->position().toPoint();
    }
    return QWidget::eventFilter(watched, event);
}

bool DeviceTreeView::IsOnIconOrLabel(QTreeWidgetItem* item, QPoint at) const
{
    // The item must be the one under the point; this also ensures that the index taken next is
    // valid.
    if (!item || m_tree->itemAt(at) != item)
        return false;
    const QModelIndex index = m_tree->indexAt(at);
    // The row starts after the indentation and the expand button; the item's icon and text take the
    // width the delegate asks for, the rest of the row is empty.
    const QRect row = m_tree->visualRect(index);
    // initFrom copies only the widget's general state, so the icon size is set by hand; the
    // delegate needs it to count the icon into the width.
    QStyleOptionViewItem option;
    option.initFrom(m_tree->viewport());
    option.widget = m_tree;
    option.decorationSize = m_tree->iconSize();
    option.rect = row;
    const int width = m_tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
    QRect content = row;
    // Example: a row starting at x = 40 and 200 wide, whose delegate asks for 90, accepts x from
    // 40 to 129. In a row only 60 wide the minimum keeps the area inside the row.
    content.setWidth(std::min(width, row.width()));
    return content.contains(at);
}

DeviceTreeView::~DeviceTreeView() = default;

// Reads the stored address as a TreeNodeBase without any adjustment, although the builders store
// the address of the derived node. TreeNodeBase must therefore stay the first base of every node
// class. An item without the data yields null.
TreeNodeBase* DeviceTreeView::NodeOf(QTreeWidgetItem* item)
{
    if (!item)
        return nullptr;
    return reinterpret_cast<TreeNodeBase*>(item->data(0, kNodeRole).value<quintptr>());
}

QTreeWidgetItem* DeviceTreeView::TopItem(QTreeWidgetItem* item)
{
    while (item && item->parent())
        item = item->parent();
    return item;
}

// A null device gives null and adds no item. If no plug-in tree matches the family, or its file
// does not load, the device still gets its item, with nothing below it.
std::unique_ptr<DeviceNode> DeviceTreeView::BuildDeviceTree(std::unique_ptr<IDevice> device,
                                                            IToolbar* toolbar)
{
    if (!device)
        return nullptr;
    // The device moves into the node on the next line; this pointer stays valid because the node
    // then owns the same object.
    IDevice* raw = device.get();
    auto node = std::make_unique<DeviceNode>(std::move(device));
    auto* item = new QTreeWidgetItem(m_tree);
    item->setText(0, QString::fromStdWString(raw->GetName()));
    item->setIcon(0, ImageNamed(L"QW"));
    item->setData(0, kNodeRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(node.get())));
    node->SetData(item);
    node->SetToolbar(toolbar);

    // The device raises these on whatever thread changes it: the callback only posts the node's number.
    const WPARAM serial = node->Serial();
    auto postText = [serial](void*) { Post(WM_TREE_ITEM_TEXT, serial); };
    raw->Subscribe(DevEvent::NameChanged, postText);
    raw->Subscribe(DevEvent::ConnectInfoChanged, postText);
    // Connection state shows in the item too (its font and tooltip), so a newcomer sees what is connected.
    raw->Subscribe(DevEvent::Connected, postText);
    raw->Subscribe(DevEvent::Disconnected, postText);

    const int mask = GetModelFamilyMask(raw->GetModel());
    const PluginTree* tree = nullptr;
    // The loop does not stop at a match, so with two entries of the same mask the later one is
    // used.
    for (const auto& candidate : kPluginTrees)
        if (candidate.mask == mask)
            tree = &candidate;
    TiXmlDocument document;
    if (tree && Utility::LoadXmlFile(document, Utility::JoinPath(m_configFolder, tree->file))) {
        const TiXmlElement* root = document.RootElement();
        // Reading starts at the first "function" element; BuildLevel then takes every later
        // sibling, whatever its name. Top-level views get an empty group name.
        if (const TiXmlElement* first = root ? root->FirstChildElement("function") : nullptr)
            BuildLevel(first, {}, *node, item, *node, mask);
    }
    return node;
}

// Adds one level of the file: an element with a "module" attribute becomes a view, any other a
// group whose children are read by recursion. Only the name of the nearest group is handed down,
// not a path: a view V in group B inside group A gets its key from the mask, "B" and "V".
void DeviceTreeView::BuildLevel(const void* first, const std::string& group, TreeNodeBase& parentNode,
                                QTreeWidgetItem* parentItem, DeviceNode& deviceNode, int mask)
{
    for (auto* element = static_cast<const TiXmlElement*>(first); element;
         element = element->NextSiblingElement()) {
        const char* name = element->Attribute("name");
        if (element->Attribute("module")) {
            const std::wstring key = MakeViewKey(mask, group, name ? name : "");
            const char* title = element->Attribute("title");
            // The node is owned by the level it sits in but has the device node as its parent.
            // Without a title the name serves as the title, while the item shows the name in
            // either case.
            auto view = std::make_unique<DisplayNode>(key, Wide(title ? title : name), &deviceNode);
            auto* item = new QTreeWidgetItem(parentItem);
            item->setText(0, QString::fromStdWString(Wide(name)));
            item->setIcon(0, ImageNamed(key));
            item->setData(0, kNodeRole,
                          QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(view.get())));
            view->SetData(item);
            if (IDevice* device = deviceNode.GetDevice()) {
                // Raised on the device's thread: the caption is rewritten on the user-interface thread,
                // and only while the node still lives.
                std::weak_ptr<void> alive = view->Token();
                DisplayNode* raw = view.get();
                QPointer<QObject> app(QCoreApplication::instance());
                device->Subscribe(DevEvent::NameChanged, [alive, raw, app](void*) {
                    if (!app)
                        return;
                    QMetaObject::invokeMethod(
                        app,
                        [alive, raw] {
                            // This check and the node's destruction both happen on the
                            // user-interface thread, so the node cannot vanish between the check
                            // and the call.
                            if (alive.lock())
                                raw->RefreshCaption();
                        },
                        Qt::QueuedConnection);
                });
            }
            // Moving the pointer does not move the node, so the address stored in the item stays
            // right.
            parentNode.AddChild(std::move(view));
            // Elements nested inside a view element are not read.
            continue;
        }
        const std::string groupName = name ? name : "";
        auto function = std::make_unique<FunctionNode>(Wide(groupName.c_str()), &parentNode);
        auto* item = new QTreeWidgetItem(parentItem);
        item->setText(0, QString::fromStdWString(Wide(groupName.c_str())));
        QIcon icon = ImageNamed(Wide(groupName.c_str()));
        // A group without an image of its own gets the first image of the list.
        item->setIcon(0, icon.isNull() ? TreeImageList::Instance().Image(0) : icon);
        item->setData(0, kNodeRole,
                      QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(function.get())));
        function->SetData(item);
        // Taken before the move below, which leaves function empty.
        FunctionNode& below = *function;
        parentNode.AddChild(std::move(function));
        // A group without child elements passes null, and the loop ends at once.
        BuildLevel(element->FirstChildElement(), groupName, below, item, deviceNode, mask);
        const char* expand = element->Attribute("expand");
        // Opens the whole chain up to the device item, even where the outer groups do not ask for
        // it; otherwise the opened group would stay hidden under a closed one.
        if (expand && QString::fromUtf8(expand).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            for (QTreeWidgetItem* up = item; up; up = up->parent())
                up->setExpanded(true);
    }
}

void DeviceTreeView::RemoveDeviceItem(DeviceNode& node)
{
    QTreeWidgetItem* item = node.GetData();
    if (!item)
        return;
    // Cleared before the delete, so nothing that runs during the removal reaches the dying item
    // through the node; a second call then returns early.
    node.SetData(nullptr);
    delete item; // with every item below it
}

void DeviceTreeView::OnClicked(QTreeWidgetItem* item, int)
{
    // Only a click on the item's icon or label opens it; beside them the tree does what it does itself.
    const std::optional<QPoint> at = std::exchange(m_clickAt, std::nullopt);
    if (at && IsOnIconOrLabel(item, *at))
        ActivateItem(item);
}

// The node's messages are posted first, then the item opens or closes; an item without children is
// only highlighted.
void DeviceTreeView::ActivateItem(QTreeWidgetItem* item)
{
    TreeNodeBase* node = NodeOf(item);
    if (!node)
        return;
    node->Activate();
    if (item->childCount() > 0)
        item->setExpanded(!item->isExpanded());
    m_tree->setCurrentItem(item);
}

// Does not toggle the expansion as ActivateItem does, so the tree keeps its shape. On an empty
// tree the 0 stands for no device.
void DeviceTreeView::ActivateFirstItem()
{
    QTreeWidgetItem* first = m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
    if (!first) {
        Post(WM_DEVICE_PROPERTY, 0);
        return;
    }
    if (TreeNodeBase* node = NodeOf(first)) {
        node->Activate();
        m_tree->setCurrentItem(first);
    }
}

// Moves the highlight only; Activate is not called, so none of the node's messages are posted.
void DeviceTreeView::SelectNode(TreeNodeBase* node)
{
    if (node && node->GetData())
        m_tree->setCurrentItem(node->GetData());
}

} // namespace shell

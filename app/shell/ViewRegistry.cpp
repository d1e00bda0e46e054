/*
 * Hosts views in MDI child frames and keeps frames, tree nodes and the main window in step.
 * OpenView either makes a registered view and records it in its node, or brings the node's
 * existing view back in a frame. The frame then reports activation and closing to the main window,
 * passing the node as message parameter. PrepareClose takes the view out of its frame and keeps it
 * with the node, which is what makes a later reopening possible.
 */
#include "app/shell/ViewRegistry.h"

#include "app/sdk/IDevice.h"
#include "app/shell/sdk/IView.h"
#include "compat/winmsg/Messages.h"

#include <QCloseEvent>
#include <QMdiArea>

namespace shell {

namespace {

bool g_mainFrameClosing = false;
bool g_closeForced = false;
// A count rather than a flag lets QuietActivation scopes nest: activations are announced again
// only when the outermost one ends and the count is back at 0.
int g_quietActivations = 0;

compat::winmsg::WPARAM NodeParam(ITreeNode* node)
{
    return reinterpret_cast<compat::winmsg::WPARAM>(node);
}

} // namespace

ChildFrame::ChildFrame(QWidget* parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_stateWatch = connect(
        this, &QMdiSubWindow::windowStateChanged, this,
        [this](Qt::WindowStates, Qt::WindowStates now) { onActivation(now.testFlag(Qt::WindowActive)); });
}

ChildFrame::~ChildFrame()
{
    // The base class still changes the window state while it is destroyed, after this part is gone.
    disconnect(m_stateWatch);
    // The view's window belongs to the view, which outlives its frame: never let the frame delete it.
    if (QWidget* hosted = widget()) {
        // The widget is taken out of the frame before its parent is cleared. After a completed
        // PrepareClose the view's window is already detached and this block has nothing left to do
        // for it.
        setWidget(nullptr);
        hosted->hide();
        hosted->setParent(nullptr);
    }
}

void ChildFrame::SetMainFrameClosing(bool closing)
{
    g_mainFrameClosing = closing;
}

void ChildFrame::SetCloseForced(bool forced)
{
    g_closeForced = forced;
}

ChildFrame::QuietActivation::QuietActivation()
{
    ++g_quietActivations;
}

ChildFrame::QuietActivation::~QuietActivation()
{
    --g_quietActivations;
}

bool ChildFrame::PrepareClose()
{
    // A frame without a node has nothing to hand back, so a repeated call after a successful one
    // returns true without a second message.
    if (!m_node)
        return true;
    if (auto* info = sdk::QueryAs<ITreeInfo>(m_node, IID_TREE_INFO)) {
        if (IView* view = info->GetView()) {
            // Any value other than 1 skips the question for one close and is then set back to 1,
            // so the next close asks again. A view that answers IDCANCEL stops the close before
            // anything has been detached, leaving frame and node as they were.
            if (m_askBeforeClosing == 1) {
                if (view->CanClose(g_closeForced ? 1 : 0, 0) == compat::winmsg::IDCANCEL)
                    return false;
            } else {
                m_askBeforeClosing = 1;
            }
            if (QWidget* window = view->GetHwnd()) {
                window->hide();
                if (widget() == window)
                    setWidget(nullptr);
                window->setParent(nullptr);
            }
        }
        info->SetFrame(nullptr);
    }
    // By now the node no longer refers to this frame, so the receiver sees it as closed. m_node is
    // cleared only afterwards, and from then on onActivation sends nothing for this frame.
    compat::winmsg::SendMessage(compat::winmsg::GetMainWindow(), compat::winmsg::WM_NODE_CLOSED,
                                NodeParam(m_node), 0);
    m_node = nullptr;
    return true;
}

void ChildFrame::closeEvent(QCloseEvent* event)
{
    if (PrepareClose())
        QMdiSubWindow::closeEvent(event);
    else
        event->ignore();
}

void ChildFrame::onActivation(bool active)
{
    // The state signal also fires for changes such as maximising; only a real change of the active
    // bit goes further.
    if (active == m_active)
        return;
    m_active = active;
    auto main = compat::winmsg::GetMainWindow();
    if (!main || g_mainFrameClosing || !m_node)
        return;
    // A quiet activation leaves the ribbon and the tree's selection alone, but the view is still
    // told of its new state below.
    if (active && g_quietActivations == 0) {
        compat::winmsg::SendMessage(main, compat::winmsg::WM_NODE_TOOLBAR, NodeParam(m_node), 0);
        compat::winmsg::SendMessage(main, compat::winmsg::WM_NODE_SELECT, NodeParam(m_node), 0);
    }
    if (auto* info = sdk::QueryAs<ITreeInfo>(m_node, IID_TREE_INFO))
        if (IView* view = info->GetView())
            view->Activate(active ? 1 : 0);
}

ViewRegistry& ViewRegistry::Instance()
{
    static ViewRegistry registry;
    return registry;
}

void ViewRegistry::Register(const std::wstring& key, CreateFunction create, const QIcon* icon,
                            std::intptr_t kind)
{
    // emplace keeps the first entry for a key, so registering it again changes nothing. The icon
    // is held as a pointer and must live as long as the registry may return it.
    m_entries.emplace(key, Entry{kind, icon, create});
}

IView* ViewRegistry::CreateView(const std::wstring& key) const
{
    auto found = m_entries.find(key);
    return found == m_entries.end() || !found->second.create ? nullptr : found->second.create();
}

const QIcon* ViewRegistry::GetIcon(const std::wstring& key) const
{
    auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : found->second.icon;
}

bool ViewRegistry::IsRegistered(const std::wstring& key) const
{
    return m_entries.count(key) != 0;
}

std::wstring ViewRegistry::GetTitle(ITreeNode* node)
{
    if (!node)
        return {};
    auto* info = sdk::QueryAs<ITreeInfo>(node, IID_TREE_INFO);
    if (info) {
        // A view node under a device is titled with both names: device "A" and item "B" give "A
        // B". Without a device the title is the node's key.
        if (auto* deviceNode = sdk::QueryAs<IDeviceNode>(node->GetParent(), IID_DEVICE_NODE))
            if (IDevice* device = deviceNode->GetDevice())
                return device->GetName() + L" " + info->GetTitle();
    }
    return node->GetKey();
}

void ViewRegistry::OpenView(ITreeNode* node, QMdiArea* mdi)
{
    if (!node)
        return;
    auto* info = sdk::QueryAs<ITreeInfo>(node, IID_TREE_INFO);
    if (info && info->GetView())
        OpenInPane(node, mdi);
    else
        OpenInFrame(node, mdi);
}

ChildFrame* ViewRegistry::NewFrame(ITreeNode* node, const std::wstring& key, QMdiArea* mdi) const
{
    auto* frame = new ChildFrame(); // owned by the MDI area once added
    if (const QIcon* icon = GetIcon(key))
        frame->setWindowIcon(*icon);
    frame->setWindowTitle(QString::fromStdWString(GetTitle(node)));
    if (mdi)
        mdi->addSubWindow(frame);
    return frame;
}

void ViewRegistry::ShowFrame(ChildFrame* frame, QMdiArea* mdi)
{
    frame->show();
    if (mdi)
        mdi->setActiveSubWindow(frame);
    frame->setFocus();
}

void ViewRegistry::OpenInFrame(ITreeNode* node, QMdiArea* mdi)
{
    auto* info = sdk::QueryAs<ITreeInfo>(node, IID_TREE_INFO);
    if (!info)
        return;
    std::wstring key = node->GetKey();
    if (!IsRegistered(key))
        return;
    // The key check and the creation come before NewFrame, so a view that cannot be made leaves no
    // empty frame behind.
    IView* made = CreateView(key);
    if (!made)
        return;
    ChildFrame* frame = NewFrame(node, key, mdi);
    made->Create(frame);
    if (QWidget* window = made->GetHwnd())
        frame->setWidget(window);
    info->SetView(sdk::QueryAs<IView>(made, IID_VIEW));
    info->SetToolbar(sdk::QueryAs<IToolbar>(made, IID_TOOLBAR));
    info->SetFrame(frame);
    // The node is set after its info holds the view, toolbar and frame, so messages sent by the
    // activation in ShowFrame find them in place.
    frame->setNode(node);

    if (auto* deviceNode = sdk::QueryAs<IDeviceNode>(node->GetParent(), IID_DEVICE_NODE)) {
        if (IDevice* device = deviceNode->GetDevice()) {
            device->AddDisplay(made);
            // An analysis view is linked both ways: it gets the device as its source, and the
            // device gets it in its list of analyses.
            if (auto* analysis = sdk::QueryAs<IAnalysis>(made, IID_ANALYSIS)) {
                analysis->SetSource(device);
                device->AddAnalysis(analysis);
            }
        }
    }
    ShowFrame(frame, mdi);
}

void ViewRegistry::OpenInPane(ITreeNode* node, QMdiArea* mdi)
{
    auto* info = sdk::QueryAs<ITreeInfo>(node, IID_TREE_INFO);
    if (!info || !info->GetView())
        return;
    QWidget* window = info->GetView()->GetHwnd();
    if (!window)
        return;
    // Views that float in docking panes come with the panes; until then a view is always re-framed.
    ChildFrame* frame = qobject_cast<ChildFrame*>(window->parentWidget());
    // A view still in its frame only has that frame brought forward. After a close its window has
    // no parent, so a new frame is made around the same view, keeping the view's state.
    if (!frame) {
        frame = NewFrame(node, node->GetKey(), mdi);
        frame->setNode(node);
        frame->setWidget(window);
        // PrepareClose hid the window when it took it out, so it has to be shown explicitly again.
        window->show();
        info->SetFrame(frame);
    }
    frame->setNode(node);
    ShowFrame(frame, mdi);
}

} // namespace shell

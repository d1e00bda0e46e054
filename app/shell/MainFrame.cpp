#include "app/shell/MainFrame.h"

#include "app/device/DeviceManager.h"
#include "app/sdk/DeviceEntry.h"
#include "app/sdk/IDevice.h"
#include "app/shell/App.h"
#include "app/shell/AppCommands.h"
#include "app/shell/DeviceDialogs.h"
#include "app/shell/DeviceTree.h"
#include "app/shell/FramePopup.h"
#include "app/shell/FrameRibbon.h"
#include "app/shell/FrameThemes.h"
#include "app/shell/MessageHookList.h"
#include "app/shell/PaneTitleBar.h"
#include "app/shell/StartMessage.h"
#include "app/shell/TabClient.h"
#include "app/shell/TreeImageList.h"
#include "app/shell/ViewRegistry.h"
#include "app/shell/online/COnLineTestingDlg.h"
#include "app/shell/sdk/ITraitbox.h"
#include "app/shell/sdk/IView.h"
#include "app/shell/toolbar/ToolHost.h"
#include "app/shell/toolbar/ToolbarManager.h"
#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/winmsg/Messages.h"
#include "compat/winmsg/qt/QtWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace shell {

using namespace compat::winmsg;

namespace {

constexpr const char16_t* kDeviceListTitle = u"设备列表";
constexpr const char16_t* kPanelTitle = u"设备控制面板";
constexpr const char16_t* kRequester = u"MainFrame";
constexpr int kDefaultFontHeight = 14;

struct FontSize {
    int id;
    int height;
};
constexpr FontSize kFontSizes[] = {{32785, 11}, {32786, 13}, {32787, 16}};

bool IsPowerMeterModel(const std::wstring& model)
{
    static const wchar_t* const kModels[] = {L"QW41", L"QW41H", L"QW43", L"QW45", L"QW46", L"QW46H"};
    return std::any_of(std::begin(kModels), std::end(kModels), [&](const wchar_t* m) { return model == m; });
}

ITreeInfo* InfoOf(ITreeNode* node)
{
    return sdk::QueryAs<ITreeInfo>(node, IID_TREE_INFO);
}

QString Text(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The dock widget a pane's window sits in, when it sits in one.
QDockWidget* DockOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* dock = qobject_cast<QDockWidget*>(w))
            return dock;
    return nullptr;
}

} // namespace

// A floating view pane (ids from 1001): tagged with its view's node; closing it asks the frame first.
class CMainFrame::ViewPane final : public QDockWidget {
public:
    ViewPane(CMainFrame& frame, int id) : QDockWidget(&frame), m_frame(frame)
    {
        setObjectName(QString::number(id));
        setAttribute(Qt::WA_DeleteOnClose, false);
    }
    ITreeNode* node = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (m_frame.PaneClosing(this))
            QDockWidget::closeEvent(event);
        else
            event->ignore();
    }

private:
    CMainFrame& m_frame;
};

// The device tab's owner: connect and disconnect for the device of the selected tree item.
class CMainFrame::DeviceTabToolbar final : public IToolbar {
public:
    explicit DeviceTabToolbar(CMainFrame& frame) : m_frame(frame) {}
    bool QueryInterface(int id, void** out) override { return m_frame.QueryInterface(id, out); }
    void OnCommand(int id, void*, IToolbarCallback*) override
    {
        if (id == kDeviceConnect || id == kDeviceDisconnect)
            m_frame.OnConnectSelected(id == kDeviceConnect);
    }
    void OnUpdate(CommandUpdate* update, IToolbarCallback*) override
    {
        if (!update || (update->id != kDeviceConnect && update->id != kDeviceDisconnect))
            return;
        DeviceNode* node = m_frame.DeviceNodeOfSelection();
        IDevice* device = node ? node->GetDevice() : nullptr;
        update->Enable(device && device->IsConnected() == (update->id == kDeviceDisconnect));
    }
    void OnShow(IToolbarCallback*) override {}

private:
    CMainFrame& m_frame;
};

CMainFrame::CMainFrame(App& app, DeviceManager* devices)
    : m_app(app), m_devices(devices), m_deviceTab(std::make_unique<DeviceTabToolbar>(*this))
{
    setWindowTitle(QStringLiteral("Orvix"));
    // The minimum tracking size of the window.
    setMinimumSize(1000, 800);
    m_tabs = new OrvixTabClientWnd([this](int id) { OnFrameCommand(id); }, this);
    setCentralWidget(m_tabs);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks |
                   QMainWindow::AllowNestedDocks);
    CreateStatusBar();
    // The top of the frame belongs to the ribbon; its tabs are built in Create, once the application
    // object has registered the providers. Its corner buttons run the frame's and the application's
    // commands.
    m_ribbon = std::make_unique<ManagerRibbon>(m_app.Toolbars(), [this](int id) {
        if (!OnFrameCommand(id))
            RunAppCommand(id, *this);
    });
    setMenuWidget(m_ribbon->Widget());
    m_dialogs = std::make_unique<ConnectDialogs>();
    m_tree = new DeviceTreeView(Utility::JoinPath(Utility::GetDataRoot(), "Config"));
    m_tree->setObjectName(QStringLiteral("DeviceTreeView"));

    // Ctrl+N: an empty child that hosts no view.
    auto* newChild = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(newChild, &QShortcut::activated, this, [this] { RunAppCommand(kCommandNewChild, *this); });
}

CMainFrame::~CMainFrame()
{
    // The online test lets go of its devices before they go; nodes still here (a frame that never closed)
    // go before the windows they point into.
    if (m_online) {
        m_online->CloseTest();
        delete m_online.data();
    }
    m_deviceNodes.clear();
    if (GetMainWindow() == hwnd())
        SetMainWindow(nullptr);
}

HWND CMainFrame::hwnd() const
{
    return m_window ? m_window->hwnd() : nullptr;
}

QMdiArea* CMainFrame::mdiArea() const
{
    return m_tabs->ActiveArea();
}

QDockWidget* CMainFrame::Pane(int id) const
{
    auto found = m_panes.find(id);
    return found == m_panes.end() ? nullptr : found->second.data();
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("59393"));
    bar->setSizeGripEnabled(true);
    m_statusPane = new QLabel(QStringLiteral("设备操作状态区域"), bar);
    m_statusPane->setObjectName(QStringLiteral("56565"));
    m_statusPane->setTextFormat(Qt::PlainText);
    m_statusPane->setMinimumWidth(200);
    bar->addWidget(m_statusPane, 1);
    // The keyboard indicators; X gives no portable reading of the lock keys to a client, so they stand
    // greyed as the indicators of keys that are off.
    const std::pair<int, const char*> indicators[] = {{59137, "CAP"}, {59138, "NUM"}, {59139, "SCRL"}};
    for (const auto& [id, text] : indicators) {
        auto* label = new QLabel(QString::fromLatin1(text), bar);
        label->setObjectName(QString::number(id));
        label->setEnabled(false);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(40);
        bar->addPermanentWidget(label);
    }
}

void CMainFrame::AttachRibbon(std::unique_ptr<FrameRibbon> ribbon)
{
    if (!ribbon)
        return;
    m_ribbon = std::move(ribbon); // the old widget goes with its object
    setMenuWidget(m_ribbon->Widget());
    m_ribbon->SetToolbarHandler(L"Begin", this);
    m_ribbon->SelectToolbar(L"Begin");
    m_ribbon->SetFontHeight(FontHeight());
}

void CMainFrame::SetDeviceDialogs(std::unique_ptr<DeviceDialogs> dialogs)
{
    if (dialogs)
        m_dialogs = std::move(dialogs);
}

bool CMainFrame::Create()
{
    m_window = std::make_unique<QtWindow>([this](UINT message, WPARAM wParam, LPARAM lParam) {
        return OnWindowMessage(message, wParam, lParam);
    });
    if (!m_window->hwnd())
        return false;
    SetMainWindow(m_window->hwnd());
    m_app.SetMainWindow(m_window->hwnd());
    m_app.Init();

    if (auto* ribbon = dynamic_cast<ManagerRibbon*>(m_ribbon.get())) {
        // Refusals of the merge and of the tools go to the log and the status bar.
        auto log = [this](const std::wstring& text) { m_app.AddAppLog(text); };
        auto status = [this](const std::wstring& text) { m_app.PostStatusText(text); };
        ribbon->Manager().SetProblemSinks({log, status});
        ToolHostServices tools;
        tools.addHook = [this](MessageHook hook) { m_app.Hooks().Add(hook); };
        tools.log = log;
        tools.status = status;
        ribbon->Build(this, std::move(tools));
    } else {
        m_ribbon->SetToolbarHandler(L"Begin", this);
        m_ribbon->SelectToolbar(L"Begin");
    }
    CreateDockingPanes();
    m_currentTheme = kFirstTheme;
    SetTheme(kStartTheme);

    if (TreeImageList* images = &TreeImageList::Instance(); images->Count() == 0)
        images->AddIcon(L"QW", nullptr);
    LoadStoredDevices();
    m_tree->ActivateFirstItem();
    WriteStartMessage();

    // The font size chosen last time.
    const unsigned stored =
        GetPrivateProfileInt("Config", "FontSize", kDefaultFontHeight, FontSizeFile().c_str());
    m_ribbon->SetFontHeight(stored >= 8 && stored <= 32 ? static_cast<int>(stored) : kDefaultFontHeight);
    CreateOnLineDialog();
    return true;
}

void CMainFrame::CreateOnLineDialog()
{
    if (m_online)
        return;
    online::OnLineHost host;
    host.devices = [this] {
        // The devices of the tree's device nodes, in the tree's order.
        std::vector<IDevice*> devices;
        QTreeWidget* tree = m_tree->tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            auto* node = static_cast<ITreeNode*>(DeviceTreeView::NodeOf(tree->topLevelItem(i)));
            if (auto* deviceNode = sdk::QueryAs<IDeviceNode>(node, IID_DEVICE_NODE))
                if (IDevice* device = deviceNode->GetDevice())
                    devices.push_back(device);
        }
        return devices;
    };
    host.status = [this](const std::wstring& text) { m_statusPane->setText(QString::fromStdWString(text)); };
    m_online = new online::COnLineTestingDlg(std::move(host), this);
    m_online->hide();
}

online::COnLineTestingDlg* CMainFrame::OnLineDialog() const
{
    return m_online;
}

void CMainFrame::NotifyOnLineDevices()
{
    if (m_online)
        m_online->NotifyDeviceListChanged();
}

void CMainFrame::LoadStoredDevices()
{
    if (!m_devices)
        return;
    // An element that cannot be read is skipped and reported; the devices after it still load, and the
    // file keeps the element as it is.
    for (;;) {
        std::wstring problem;
        std::unique_ptr<IDevice> device(m_devices->NextStoredDevice(&problem));
        if (!device) {
            if (problem.empty())
                break;
            m_skipped.push_back(problem);
            m_app.AddAppLog(problem);
            continue;
        }
        m_deviceNodes.push_back(m_tree->BuildDeviceTree(std::move(device), this));
    }
    if (m_skipped.empty())
        return;
    std::wstring text;
    for (const auto& line : m_skipped)
        text += (text.empty() ? L"" : L"\n") + line;
    Report(text);
}

void CMainFrame::CreateDockingPanes()
{
    struct PaneRow {
        int id;
        Qt::DockWidgetArea area;
        QSize size;
        const char16_t* title;
        bool closeable;
    };
    const PaneRow rows[] = {
        {kPaneDeviceList, Qt::LeftDockWidgetArea, {200, 120}, kDeviceListTitle, false},
        {kPaneProperty, Qt::RightDockWidgetArea, {500, 520}, u"Property", true},
        {kPanePanel, Qt::RightDockWidgetArea, {320, 220}, kPanelTitle, false},
        {kPanePowerMeterPanel, Qt::RightDockWidgetArea, {321, 520}, kPanelTitle, false},
        {kPaneViewSide, Qt::LeftDockWidgetArea, {200, 120}, u"视图", true},
    };
    for (const auto& row : rows) {
        auto* pane = new QDockWidget(Text(row.title), this);
        pane->setObjectName(QString::number(row.id));
        QDockWidget::DockWidgetFeatures features =
            QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
        if (row.closeable)
            features |= QDockWidget::DockWidgetClosable;
        pane->setFeatures(features);
        pane->setTitleBarWidget(new PaneTitleBar(pane));
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, this,
                [this, pane](const QPoint& at) { PaneMenu(pane, pane->mapToGlobal(at)); });
        addDockWidget(row.area, pane);
        m_panes[row.id] = pane;
    }
    resizeDocks({Pane(kPaneDeviceList)}, {220}, Qt::Horizontal);
    resizeDocks({Pane(kPanePanel)}, {320}, Qt::Horizontal);
    tabifyDockWidget(Pane(kPaneDeviceList), Pane(kPaneViewSide));
    Pane(kPaneDeviceList)->setWidget(m_tree);
    for (int id : {kPanePanel, kPanePowerMeterPanel, kPaneProperty, kPaneViewSide})
        Pane(id)->hide();
    Pane(kPaneDeviceList)->show();
    Pane(kPaneDeviceList)->raise();
}

void CMainFrame::ShowPane(int id, QWidget* content)
{
    QDockWidget* pane = Pane(id);
    if (!pane)
        return;
    if (content && pane->widget() != content) {
        if (QWidget* old = pane->widget()) {
            old->hide();
            pane->setWidget(nullptr);
            old->setParent(nullptr);
        }
        pane->setWidget(content);
        content->show();
    }
    pane->show();
}

void CMainFrame::ClosePane(int id)
{
    if (QDockWidget* pane = Pane(id))
        pane->hide();
}

// ---- messages ----

LRESULT CMainFrame::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{hwnd(), message, wParam, lParam};
    if (m_app.Hooks().Run(&msg))
        return 1;
    // Once closing, the nodes and devices these posted messages point at are going or gone. (1128 is sent
    // by a child that closes now, while its node still lives.)
    if (m_closing && (message == WM_OPEN_VIEW || message == WM_NODE_TOOLBAR || message == WM_NODE_SELECT ||
                      message == WM_DEVICE_PROPERTY || message == WM_TREE_ITEM_TEXT))
        return 0;
    switch (message) {
    case WM_OPEN_VIEW:
        OnOpenView(reinterpret_cast<ITreeNode*>(wParam));
        return 0;
    case WM_NODE_TOOLBAR:
        OnNodeToolbar(reinterpret_cast<ITreeNode*>(wParam));
        return 0;
    case WM_NODE_SELECT:
        OnNodeSelect(reinterpret_cast<ITreeNode*>(wParam));
        return 0;
    case WM_NODE_CLOSED:
        OnNodeClosed(reinterpret_cast<ITreeNode*>(wParam));
        return 0;
    case WM_DEVICE_PROPERTY:
        OnDeviceProperty(reinterpret_cast<IDevice*>(wParam));
        return 0;
    case WM_ADD_SEARCHED_DEVICE: {
        auto entry = TakePosted<DeviceEntry>(wParam);
        // A search that still reports once the device list was saved and closed would add a device that
        // is never stored.
        if (m_closing)
            return 0;
        return OnAddSearchedDevice(std::move(entry)) ? 1 : 0;
    }
    case WM_TREE_ITEM_TEXT:
        return OnTreeItemText(wParam) ? 1 : 0;
    case WM_STATUS_TEXT: {
        auto text = TakePosted<std::wstring>(wParam);
        if (text)
            m_statusPane->setText(QString::fromStdWString(*text));
        return 1;
    }
    case WM_POPUP_TEXT:
        if (wParam)
            ShowNotification(QString::fromWCharArray(reinterpret_cast<const wchar_t*>(wParam)));
        return 0;
    case WM_CAN_CLOSE:
        if (lParam == kCanCloseMark)
            m_canClose = wParam != 0;
        return 0;
    default:
        return 0;
    }
}

void CMainFrame::SendNode(UINT message, ITreeNode* node)
{
    SendMessage(hwnd(), message, reinterpret_cast<WPARAM>(node), 0);
}

void CMainFrame::OnOpenView(ITreeNode* node)
{
    if (!node)
        return;
    // A view that floats comes back in its pane; every other view opens in (or returns to) a tab.
    if (ITreeInfo* info = InfoOf(node); info && info->GetView() && info->IsInPane()) {
        if (auto* pane = qobject_cast<QDockWidget*>(info->GetPane())) {
            if (QWidget* window = info->GetView()->GetHwnd(); window && pane->widget() != window) {
                pane->setWidget(window);
                window->show();
            }
            pane->show();
            pane->raise();
            return;
        }
    }
    ViewRegistry::Instance().OpenView(node, mdiArea());
}

void CMainFrame::ShowNodeTabs(ITreeNode* node)
{
    ITreeInfo* info = InfoOf(node);
    if (!info)
        return;
    const std::wstring key = node->GetKey();
    m_ribbon->SetToolbarHandler(key, info->GetToolbar());
    m_ribbon->ShowToolbar(key);
    m_shownKeys.push_back(key);
    // A device node brings the device tab with it, so the device can be connected from the ribbon.
    if (sdk::Supports(node, IID_DEVICE_NODE)) {
        m_ribbon->SetToolbarHandler(kDeviceTabKey, m_deviceTab.get());
        m_ribbon->ShowToolbar(kDeviceTabKey);
        m_shownKeys.push_back(kDeviceTabKey);
    }
}

void CMainFrame::RemoveShownTabs()
{
    for (const auto& key : m_shownKeys)
        m_ribbon->RemoveToolbar(key);
    m_shownKeys.clear();
}

void CMainFrame::OnNodeToolbar(ITreeNode* node)
{
    if (!node || node == m_currentNode)
        return;
    if (ITreeNode* parent = node->GetParent()) {
        RemoveShownTabs();
        ShowNodeTabs(parent);
    }
    ShowNodeTabs(node);
}

void CMainFrame::OnNodeSelect(ITreeNode* node)
{
    if (!node || node == m_currentNode)
        return;
    ITreeInfo* info = InfoOf(node);
    if (info && info->GetToolbar()) {
        m_ribbon->SetToolbarHandler(node->GetKey(), info->GetToolbar());
        m_ribbon->SelectToolbar(node->GetKey());
    }
    if (m_treeSync)
        for (QTreeWidgetItemIterator it(m_tree->tree()); *it; ++it)
            if (static_cast<ITreeNode*>(DeviceTreeView::NodeOf(*it)) == node) {
                m_tree->tree()->setCurrentItem(*it);
                break;
            }
    if (IView* view = info ? info->GetView() : nullptr) {
        if (QWidget* side = view->GetSideWindow())
            ShowPane(kPaneViewSide, side);
        else
            ClosePane(kPaneViewSide);
        if (QWidget* window = view->GetHwnd())
            window->setFocus();
    }
    m_currentNode = node;
}

void CMainFrame::OnNodeClosed(ITreeNode* node)
{
    if (!node)
        return;
    if (InfoOf(node))
        m_ribbon->RemoveToolbar(node->GetKey());
    if (node == m_currentNode)
        m_currentNode = nullptr;
}

void CMainFrame::OnDeviceProperty(IDevice* device)
{
    // The panel changes its page, and its window may change panes: a page that hides with the keyboard
    // focus hands it to the next widget of the window, which may lie in another device's view, whose tab
    // would then come to the front and take the ribbon and the tree's selection (and the user's next
    // start). The tab and the widget the user had keep the focus.
    const QPointer<QMdiSubWindow> activeChild = m_tabs->ActiveChild();
    const QPointer<QWidget> focused = QApplication::focusWidget();
    const ChildFrame::QuietActivation quiet;
    struct Restore {
        const QPointer<QMdiSubWindow>& child;
        const QPointer<QWidget>& focused;
        OrvixTabClientWnd* tabs;
        ~Restore()
        {
            if (child && tabs->ActiveChild() != child.data())
                if (QMdiArea* area = child->mdiArea())
                    area->setActiveSubWindow(child.data());
            if (focused && focused->isVisible() && QApplication::focusWidget() != focused.data())
                focused->setFocus();
        }
    } restore{activeChild, focused, m_tabs};
    if (!device) {
        ClosePane(kPanePanel);
        ClosePane(kPanePowerMeterPanel);
        return;
    }
    ITraitbox* panel = m_app.GetPropertyProvider();
    QWidget* window = panel ? panel->GetWindow() : nullptr;
    if (!window) {
        // Without a panel the device is still the one the tools and the tool groups of the "Begin" tab
        // go by.
        m_propertyDevice = device;
        ClosePane(kPanePanel);
        ClosePane(kPanePowerMeterPanel);
        return;
    }
    if (device != m_propertyDevice) {
        panel->AttachDevice(device);
        m_propertyDevice = device;
    }
    const bool powerMeter = IsPowerMeterModel(device->GetModel());
    const int used = powerMeter ? kPanePowerMeterPanel : kPanePanel;
    ClosePane(powerMeter ? kPanePanel : kPanePowerMeterPanel);
    if (QDockWidget* pane = Pane(used); pane && pane->widget() != window) {
        // One panel window moves between the two panes.
        if (QDockWidget* other = DockOf(window); other && other != pane)
            other->setWidget(nullptr);
        pane->setWidget(window);
    }
    window->show();
    ShowPane(used, nullptr);
}

void CMainFrame::ShowNotification(const QString& text)
{
    // Only one popup at a time: the last one closes first.
    if (m_popup)
        m_popup->close();
    auto* popup = new FramePopup(text, this);
    popup->show();
    m_popup = popup;
}

void CMainFrame::Report(const std::wstring& text)
{
    m_statusPane->setText(QString::fromStdWString(text));
    SendMessage(hwnd(), WM_POPUP_TEXT, reinterpret_cast<WPARAM>(text.c_str()), kPopupIcon);
}

void CMainFrame::ReportFailure(const std::wstring& text)
{
    m_statusPane->setText(QString::fromStdWString(text));
    m_app.AddAppLog(text);
    MessageBox(hwnd(), text, L"出错提示", MB_OK | MB_ICONWARNING);
}

// ---- the "Begin" tab and the device commands ----

bool CMainFrame::QueryInterface(int id, void** out)
{
    void* part = nullptr;
    if (id == IID_SELF)
        part = m_propertyDevice;
    else if (id == IID_TOOLBAR)
        part = this;
    if (out)
        *out = part;
    return part != nullptr;
}

void CMainFrame::OnCommand(int id, void*, IToolbarCallback*)
{
    switch (id) {
    case kBeginNew:
        OnNewDevice();
        break;
    case kBeginDelete:
        OnDeleteDevice();
        break;
    case kBeginTogglePane:
        if (QDockWidget* pane = Pane(kPaneDeviceList))
            pane->setVisible(!pane->isVisible());
        break;
    case kBeginSearch:
        OnSearchDevices();
        break;
    case kBeginOnline:
        if (m_online) {
            m_online->show();
            m_online->raise();
        }
        break;
    default:
        break;
    }
}

void CMainFrame::OnUpdate(CommandUpdate* update, IToolbarCallback* bars)
{
    if (!update)
        return;
    // The tool groups of the property device's family, and no other.
    if (bars)
        ShowToolGroupsForModel(m_propertyDevice ? m_propertyDevice->GetModel() : std::wstring(), bars);
    switch (update->id) {
    case kBeginNew:
        update->Enable(true);
        break;
    case kBeginDelete:
        update->Enable(!m_deviceNodes.empty());
        break;
    case kBeginTogglePane:
        if (QDockWidget* pane = Pane(kPaneDeviceList)) {
            update->Enable(pane->isVisible());
            update->SetCheck(pane->isVisible() ? 1 : 0);
        }
        break;
    default:
        break;
    }
}

bool CMainFrame::OnFrameCommand(int id)
{
    if (id == kCommandNewDevice)
        return OnNewDevice(), true;
    if (id == kCommandFloat)
        return FloatActiveChild(), true;
    if (id == kCommandCloseChild)
        return CloseActiveChild(), true;
    if (id == kCommandCloseOthers)
        return CloseOtherChildren(), true;
    if (id >= kFirstTheme && id <= kLastTheme)
        return SetTheme(id), true;
    for (const auto& size : kFontSizes)
        if (size.id == id)
            return SetFontSize(id), true;
    return false;
}

bool CMainFrame::OnNewDevice()
{
    DeviceEntry entry;
    // The frame may have closed while the dialog ran (the session ending): the list is no longer there.
    if (!m_dialogs->RunNewDevice(this, entry) || m_closing)
        return false;
    entry.id.clear();
    entry.name = MakeDeviceLabel(entry);
    if (m_devices && m_devices->HasDevice(entry.name.c_str())) {
        Report(L"新建设备【" + entry.name + L"】失败,设备列表已存在该设备!");
        return false;
    }
    std::wstring unsaved;
    const bool added = AddDeviceNode(entry, &unsaved);
    m_tree->ActivateFirstItem();
    if (added && unsaved.empty())
        Report(L"新建设备【" + entry.name + L"】成功,已成功添加至设备列表!");
    else if (added)
        ReportFailure(L"新建设备【" + entry.name + L"】已添加到本次运行的设备列表,但" + unsaved +
                      L",下次启动时将没有该设备!");
    return added;
}

bool CMainFrame::AddDeviceNode(const DeviceEntry& entry, std::wstring* unsaved)
{
    if (unsaved)
        unsaved->clear();
    if (!m_devices)
        return false;
    std::unique_ptr<IDevice> device(m_devices->CreateDevice(entry, true, unsaved));
    if (!device)
        return false;
    m_deviceNodes.push_back(m_tree->BuildDeviceTree(std::move(device), this));
    NotifyOnLineDevices();
    return true;
}

bool CMainFrame::OnAddSearchedDevice(std::unique_ptr<DeviceEntry> posted)
{
    if (!posted)
        return false;
    DeviceEntry entry = *posted; // the posted record goes when this returns
    entry.id.clear();
    entry.name = MakeDeviceLabel(entry);
    if (m_devices && m_devices->HasDevice(entry.name.c_str())) {
        Report(L"搜索发现设备【" + entry.name + L"】; 设备添加失败,设备列表已存在该设备!");
        return false;
    }
    std::wstring unsaved;
    if (!AddDeviceNode(entry, &unsaved))
        return false;
    if (unsaved.empty())
        Report(L"搜索发现设备【" + entry.name + L"】,已成功添加至设备列表!");
    else
        ReportFailure(L"搜索发现设备【" + entry.name + L"】,已添加到本次运行的设备列表,但" + unsaved +
                      L",下次启动时将没有该设备!");
    return true;
}

void CMainFrame::OnSearchDevices()
{
    m_dialogs->RunSearch(this, m_app);
    m_tree->ActivateFirstItem();
}

DeviceNode* CMainFrame::DeviceNodeOfSelection() const
{
    QTreeWidgetItem* top = DeviceTreeView::TopItem(m_tree->tree()->currentItem());
    TreeNodeBase* node = DeviceTreeView::NodeOf(top);
    return node ? node->TopDeviceNode() : nullptr;
}

void CMainFrame::OnDeleteDevice()
{
    if (MessageBox(hwnd(), L"确定删除此设备吗?", L"删除提示", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    QTreeWidgetItem* top = DeviceTreeView::TopItem(m_tree->tree()->currentItem());
    TreeNodeBase* node = DeviceTreeView::NodeOf(top);
    if (!node)
        return;
    if (auto* deviceNode = node->TopDeviceNode(); deviceNode && deviceNode == node) {
        IDevice* device = deviceNode->GetDevice();
        const std::wstring name = device ? device->GetName() : std::wstring();
        // A device the online test is connected to stays until that test lets go of it.
        if (m_online && m_online->CanRemoveDevice(name) == 0) {
            MessageBox(hwnd(), L"正在使用该设备,请停止联机测试并断开连接后重试!", L"删除提示",
                       MB_OK | MB_ICONERROR);
            return;
        }
        m_propertyDevice = nullptr;
        const std::wstring text = L"设备【" + name + L"】 已成功从设备列表中删除!";
        std::wstring unsaved;
        if (!m_devices || !m_devices->RemoveDevice(device, &unsaved))
            return;
        if (m_currentNode)
            m_currentNode = nullptr;
        auto found = std::find_if(m_deviceNodes.begin(), m_deviceNodes.end(),
                                  [&](const auto& owned) { return owned.get() == deviceNode; });
        if (found != m_deviceNodes.end()) {
            std::unique_ptr<DeviceNode> gone = std::move(*found);
            m_deviceNodes.erase(found);
            m_tree->RemoveDeviceItem(*gone);
            gone.reset();
        }
        if (unsaved.empty())
            Report(text);
        else
            ReportFailure(L"设备【" + name + L"】已从本次运行的设备列表中删除,但" + unsaved +
                          L",设备列表文件未能更新!");
        NotifyOnLineDevices();
    }
    m_propertyDevice = nullptr;
    RemoveShownTabs();
    m_tree->ActivateFirstItem();
    if (auto* child = qobject_cast<ChildFrame*>(m_tabs->ActiveChild()); child && child->node()) {
        SendNode(WM_NODE_TOOLBAR, child->node());
        SendNode(WM_NODE_SELECT, child->node());
    }
}

bool CMainFrame::OnConnectSelected(bool connect)
{
    DeviceNode* node = DeviceNodeOfSelection();
    IDevice* device = node ? node->GetDevice() : nullptr;
    if (!device)
        return false;
    const std::wstring requester(kRequester, kRequester + std::char_traits<char16_t>::length(kRequester));
    return connect ? device->Connect(requester) : device->Disconnect(requester);
}

IToolbar* CMainFrame::DeviceTab() const
{
    return m_deviceTab.get();
}

bool CMainFrame::OnTreeItemText(std::uint64_t serial)
{
    for (const auto& node : m_deviceNodes) {
        if (node->Serial() != serial)
            continue;
        IDevice* device = node->GetDevice();
        QTreeWidgetItem* item = node->GetData();
        if (!device || !item)
            return false;
        const QString name = QString::fromStdWString(device->GetName());
        // The online test's lists show the names: a reload for a mere connection change would drop the
        // pair the user is connecting (these arrive while its connecting dialogs run).
        const bool renamed = item->text(0) != name;
        item->setText(0, name);
        const bool connected = device->IsConnected();
        QFont font = item->font(0);
        font.setBold(connected);
        item->setFont(0, font);
        item->setToolTip(0, connected ? QStringLiteral("已连接") : QStringLiteral("未连接"));
        if (renamed)
            NotifyOnLineDevices();
        return true;
    }
    return false;
}

// ---- views in tabs and panes ----

void CMainFrame::FloatActiveChild()
{
    auto* child = qobject_cast<ChildFrame*>(m_tabs->ActiveChild());
    if (!child)
        return;
    ITreeNode* node = child->node();
    m_treeSync = false;
    child->setAskBeforeClosing(0);
    if (child->PrepareClose())
        child->close();
    m_treeSync = true;
    ITreeInfo* info = InfoOf(node);
    IView* view = info ? info->GetView() : nullptr;
    if (!node || !view)
        return;
    QWidget* window = view->GetHwnd();
    if (auto* pane = dynamic_cast<ViewPane*>(info->GetPane())) {
        info->SetInPane(true);
        pane->node = node;
        if (window) {
            pane->setWidget(window);
            window->show();
        }
        pane->show();
        SendNode(WM_NODE_TOOLBAR, node);
        SendNode(WM_NODE_SELECT, node);
        return;
    }
    const int id = ++m_floatingPaneCounter;
    auto* pane = new ViewPane(*this, id);
    // The n-th floating pane since start sits 20 x n pixels further right and down.
    QRect place = geometry().adjusted(200, 100, -200, -100);
    place.translate(id * 20 - 20000, id * 20 - 20000);
    pane->node = node;
    if (const QIcon* icon = ViewRegistry::Instance().GetIcon(node->GetKey()))
        pane->setWindowIcon(*icon);
    pane->setWindowTitle(QString::fromStdWString(ViewRegistry::GetTitle(node)));
    pane->setWidget(window);
    if (window)
        window->show();
    // Option 0x20: a floating view pane does not dock into the frame's sides.
    pane->setAllowedAreas(Qt::NoDockWidgetArea);
    pane->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    pane->setTitleBarWidget(new PaneTitleBar(pane));
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane, &QWidget::customContextMenuRequested, this,
            [this, pane](const QPoint& at) { PaneMenu(pane, pane->mapToGlobal(at)); });
    connect(pane, &QDockWidget::visibilityChanged, this, [this, pane](bool visible) {
        if (visible)
            PaneActivated(pane);
    });
    m_panes[id] = pane;
    QDockWidget* previous = Pane(id - 1);
    if (previous && previous->isVisible() && dynamic_cast<ViewPane*>(previous)) {
        // Two floats in a row share one pane, as tabs, docked at the right. Tabbing needs areas the two
        // may dock to; both are undockable again afterwards (the user floats them out again).
        previous->setAllowedAreas(Qt::AllDockWidgetAreas);
        pane->setAllowedAreas(Qt::AllDockWidgetAreas);
        previous->setFloating(false);
        addDockWidget(Qt::RightDockWidgetArea, pane);
        tabifyDockWidget(previous, pane);
        pane->show();
        pane->raise();
        previous->setAllowedAreas(Qt::NoDockWidgetArea);
        pane->setAllowedAreas(Qt::NoDockWidgetArea);
    } else {
        addDockWidget(Qt::RightDockWidgetArea, pane);
        pane->setFloating(true);
        pane->setGeometry(place);
        pane->show();
    }
    info->SetPane(pane);
    info->SetInPane(true);
    SendNode(WM_NODE_TOOLBAR, node);
    SendNode(WM_NODE_SELECT, node);
}

void CMainFrame::CloseActiveChild()
{
    if (auto* child = qobject_cast<ChildFrame*>(m_tabs->ActiveChild())) {
        child->setAskBeforeClosing(1);
        child->close();
    } else if (QMdiSubWindow* plain = m_tabs->ActiveChild()) {
        plain->close();
    }
}

void CMainFrame::CloseOtherChildren()
{
    QMdiSubWindow* active = m_tabs->ActiveChild();
    for (QMdiSubWindow* child : m_tabs->Children()) {
        if (child == active)
            continue;
        if (auto* frame = qobject_cast<ChildFrame*>(child))
            frame->setAskBeforeClosing(1);
        QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
    }
}

void CMainFrame::PaneActivated(QDockWidget* pane)
{
    if (auto* view = dynamic_cast<ViewPane*>(pane); view && view->node && !m_closing) {
        SendNode(WM_NODE_TOOLBAR, view->node);
        SendNode(WM_NODE_SELECT, view->node);
    }
}

bool CMainFrame::PaneClosing(QDockWidget* pane)
{
    auto* view = dynamic_cast<ViewPane*>(pane);
    if (!view || !view->node || m_closing)
        return true;
    ITreeInfo* info = InfoOf(view->node);
    if (IView* v = info ? info->GetView() : nullptr; v && v->CanClose(0, 0) == IDCANCEL) {
        // The view refused: it is shown again, in its pane.
        PostMessage(hwnd(), WM_OPEN_VIEW, reinterpret_cast<WPARAM>(view->node), 0);
        return false;
    }
    SendNode(WM_NODE_CLOSED, view->node);
    return true;
}

void CMainFrame::DockIntoTab(QDockWidget* pane)
{
    auto* view = dynamic_cast<ViewPane*>(pane);
    if (!view || !view->node)
        return;
    ITreeNode* node = view->node;
    ITreeInfo* info = InfoOf(node);
    IView* v = info ? info->GetView() : nullptr;
    QWidget* window = v ? v->GetHwnd() : nullptr;
    if (window && pane->widget() == window)
        pane->setWidget(nullptr);
    view->node = nullptr;
    m_treeSync = false;
    pane->hide();
    m_treeSync = true;
    if (!window || !info)
        return;
    auto* child = new ChildFrame();
    if (const QIcon* icon = ViewRegistry::Instance().GetIcon(node->GetKey()))
        child->setWindowIcon(*icon);
    child->setWindowTitle(QString::fromStdWString(ViewRegistry::GetTitle(node)));
    child->setNode(node);
    mdiArea()->addSubWindow(child);
    child->setWidget(window);
    window->show();
    child->show();
    info->SetFrame(child);
    info->SetInPane(false);
}

void CMainFrame::PaneMenu(QDockWidget* pane, const QPoint& global)
{
    const int id = pane->objectName().toInt();
    const bool undockable = pane->allowedAreas() == Qt::NoDockWidgetArea;
    QMenu menu(this);
    QAction* toTab = menu.addAction(QStringLiteral("&选项卡式文档"));
    toTab->setObjectName(QStringLiteral("32775"));
    toTab->setEnabled(id != kPaneDeviceList && id != kPaneProperty);
    QAction* floating = menu.addAction(QStringLiteral("&浮动"));
    floating->setObjectName(QStringLiteral("32771"));
    floating->setCheckable(true);
    floating->setChecked(undockable);
    QAction* dockable = menu.addAction(QStringLiteral("&可停靠"));
    dockable->setObjectName(QStringLiteral("32772"));
    dockable->setCheckable(true);
    dockable->setChecked(!undockable);
    // The panes have no auto-hide state in this window system's docking; the entry stays, unavailable.
    QAction* autoHide = menu.addAction(QStringLiteral("&自动隐藏"));
    autoHide->setObjectName(QStringLiteral("32773"));
    autoHide->setEnabled(false);
    QAction* hide = menu.addAction(QStringLiteral("&隐藏"));
    hide->setObjectName(QStringLiteral("32774"));
    QAction* chosen = menu.exec(global);
    if (chosen == toTab) {
        DockIntoTab(pane);
    } else if (chosen == floating && !undockable) {
        pane->setFloating(true);
        pane->setAllowedAreas(Qt::NoDockWidgetArea);
    } else if (chosen == dockable) {
        pane->setAllowedAreas(Qt::AllDockWidgetAreas);
    } else if (chosen == hide) {
        pane->hide();
    }
}

// ---- themes, fonts ----

void CMainFrame::SetTheme(int id)
{
    setStyleSheet(ThemeStyleSheet(id));
    update();
    m_currentTheme = id;
}

std::string CMainFrame::FontSizeFile() const
{
    return Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
}

int CMainFrame::FontHeight() const
{
    return m_ribbon ? m_ribbon->FontHeight() : kDefaultFontHeight;
}

void CMainFrame::SetFontSize(int id)
{
    for (const auto& size : kFontSizes) {
        if (size.id != id)
            continue;
        m_ribbon->SetFontHeight(size.height);
        WritePrivateProfileString("Config", "FontSize", std::to_string(size.height).c_str(),
                                  FontSizeFile().c_str());
    }
}

// ---- closing ----

void CMainFrame::CloseWithoutQuestions()
{
    ChildFrame::SetCloseForced(true);
    close();
    ChildFrame::SetCloseForced(false);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A device's connecting window is open, or a close is already running (a view's question runs a
    // nested event loop): the request is ignored.
    if (!m_canClose || m_closeInProgress) {
        event->ignore();
        return;
    }
    m_closeInProgress = true;
    m_closing = true;
    ChildFrame::SetMainFrameClosing(true);
    // Each child is asked through its own check; the first that refuses stops the close, and the children
    // before it stay closed.
    for (QMdiSubWindow* child : m_tabs->Children()) {
        if (!child->close()) {
            m_closing = false;
            m_closeInProgress = false;
            ChildFrame::SetMainFrameClosing(false);
            event->ignore();
            return;
        }
        // The closed child leaves its group now, not at the next turn of the event loop.
        if (QMdiArea* area = child->mdiArea())
            area->removeSubWindow(child);
        child->deleteLater();
    }
    // The ribbon's update pass may still run while the devices close (a device's wait for its link keeps
    // the window painting): no tab may route to a view that the nodes release now.
    RemoveShownTabs();
    if (m_devices) {
        // Nobody is left to tell at the close (the session may be ending): the log keeps why the list's
        // last changes were not stored.
        std::wstring unsaved;
        m_devices->SaveAndClose(&unsaved);
        if (!unsaved.empty())
            m_app.AddAppLog(unsaved);
    }
    m_currentNode = nullptr;
    m_propertyDevice = nullptr;
    // The online test ends and lets go of its devices before the nodes delete them.
    if (m_online)
        m_online->CloseTest();
    for (auto& node : m_deviceNodes) {
        m_tree->RemoveDeviceItem(*node);
        node.reset();
    }
    m_deviceNodes.clear();
    m_app.Hooks().Clear();
    m_ribbon->Shutdown();
    for (auto& [id, pane] : m_panes)
        if (pane)
            pane->hide();
    if (ITraitbox* panel = m_app.GetPropertyProvider()) {
        // The panel's window belongs to the panel: it leaves the pane before the panel ends.
        if (QWidget* window = panel->GetWindow())
            if (QDockWidget* dock = DockOf(window)) {
                dock->setWidget(nullptr);
                window->setParent(nullptr);
            }
        panel->Exit();
    }
    if (m_popup)
        m_popup->close();
    m_closeInProgress = false;
    QMainWindow::closeEvent(event);
}

} // namespace shell

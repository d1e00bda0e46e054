// The main window with the real device list, real analyser and power-meter devices, a test property panel
// and, where a connection is made, the simulator on its own loopback address.
#include "app/device/DeviceManager.h"
#include "app/device/PMDevice.h"
#include "app/device/QwDevice.h"
#include "app/sdk/DeviceEntry.h"
#include "app/sdk/IDevice.h"
#include "app/shell/App.h"
#include "app/shell/DeviceDialogs.h"
#include "app/shell/DeviceHost.h"
#include "app/shell/DeviceTree.h"
#include "app/shell/FramePopup.h"
#include "app/shell/FrameRibbon.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MessageHookList.h"
#include "app/shell/PaneTitleBar.h"
#include "app/shell/TabClient.h"
#include "app/shell/TreeImageList.h"
#include "app/shell/ViewRegistry.h"
#include "app/shell/online/COnLineTestingDlg.h"
#include "app/shell/sdk/ITraitbox.h"
#include "app/shell/sdk/IView.h"
#include "app/shell/toolbar/ProgramToolbars.h"
#include "app/shell/toolbar/ToolHost.h"
#include "app/shell/toolbar/ToolbarManager.h"
#include "compat/ui/Ribbon.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "base/bytes/Fd.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/winmsg/Messages.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace shell;
using namespace compat::winmsg;

namespace {

const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<QtMessageLayer>("MainWindowTests"));

IDevice* MakeAnalyser()
{
    return new device::QwDevice();
}

std::string DevElement(const char* type, const char* name, const char* id, const char* ip, int port)
{
    std::ostringstream e;
    e << "  <dev type=\"" << type << "\" name=\"" << name << "\" id=\"" << id
      << "\" senvenChannel=\"0\" comtype=\"0\" ETHERNET_IP=\"" << ip << "\" ETHERNET_PORT=\"" << port
      << "\" GPIB_BoardIndex=\"0\" GPIB_PrimaryAddr=\"0\" GPIB_SecondAddr=\"0\" GPIB_TimeOut=\"0\" "
         "GPIB_Eot=\"0\" "
         "GPIB_Eos=\"0\" RS232_comNum=\"0\" RS232_baudRate=\"0\" RS232_byteSize=\"0\" RS232_parity=\"0\" "
         "RS232_stopBits=\"0\" RS232_ctrl=\"0\" USB_claimInterfaceNum=\"0\" USB_vendorID=\"0\" "
         "USB_productID=\"0\" />\n";
    return e.str();
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ProcessPosted()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The messages the frame received, as its hook list saw them.
std::vector<UINT> g_seen;
int RecordMessage(MSG* msg)
{
    if (msg->message >= WM_OPEN_VIEW && msg->message <= WM_CAN_CLOSE)
        g_seen.push_back(msg->message);
    return 0;
}

// The parts of a tree row, for clicks: the expand button left of the item, its icon, its label, and the
// empty row to the right of the label. Placed from the icon size, the indentation and the font, with a
// margin of a few pixels on either side of each part.
enum class Spot { Button, Icon, Label, Beside };
QPoint SpotOf(QTreeWidget* tree, QTreeWidgetItem* item, Spot spot)
{
    const QRect row = tree->visualItemRect(item);
    // An item without a picture has no room for one: its label starts the row.
    const int icon = item->icon(0).isNull() ? 0 : tree->iconSize().width() + 4;
    const int text = tree->fontMetrics().horizontalAdvance(item->text(0));
    const int y = row.center().y();
    switch (spot) {
    case Spot::Button:
        return {row.left() - tree->indentation() / 2, y};
    case Spot::Icon:
        EXPECT_GT(icon, 0) << "the item has no picture to click";
        return {row.left() + icon / 2, y};
    case Spot::Label:
        return {row.left() + icon + 4 + text / 2, y};
    case Spot::Beside:
        break;
    }
    const QPoint beside(row.left() + icon + 4 + text + 40, y);
    EXPECT_TRUE(row.contains(beside)) << "the row is too narrow to click beside its label";
    return beside;
}

// A left click at a point of the tree's viewport, as the mouse makes it: press, then release.
void ClickTree(QTreeWidget* tree, QPoint at)
{
    QWidget* viewport = tree->viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

// New-device answers given by the test in place of the dialog.
class ScriptedDialogs final : public DeviceDialogs {
public:
    bool RunNewDevice(QWidget*, DeviceEntry& entry) override
    {
        if (answers.empty())
            return false;
        entry = answers.front();
        answers.erase(answers.begin());
        return true;
    }
    void RunSearch(QWidget*, IApp& app) override
    {
        ++searches;
        app.PostSearchedDevice(L"QW760", L"127.0.1.153", 9988, 0);
    }
    std::vector<DeviceEntry> answers;
    int searches = 0;
};

DeviceEntry Ethernet(const wchar_t* model, const char* ip, int port)
{
    DeviceEntry e;
    e.type = model;
    e.comtype = 0;
    std::strncpy(e.ip, ip, sizeof e.ip - 1);
    e.port = port;
    return e;
}

// Everything one main window needs: its own registries, device list file and host; the test property
// panel when asked for.
class Window {
public:
    // listFolder: where the device list is kept, when not in the window's own folder.
    explicit Window(bool withPanel = false, const std::string& storedList = {},
                    const fs::path& listFolder = {})
        : m_folder(fs::path(Utility::GetDataRoot()) / ("w" + std::to_string(++s_count))),
          m_listFile((listFolder.empty() ? m_folder : listFolder) / "qw_devs.xml"),
          app({withPanel ? Utility::JoinPath(Utility::GetProgramFolder(), "testpanel")
                         : Utility::GetProgramFolder(),
               Utility::GetDataRoot(), withPanel ? "Traitbox.dll" : ""},
              {&views, &images, &hooks}),
          host(app), devices(m_listFile.string(), &host, L"")
    {
        fs::create_directories(m_folder);
        // The plug-in trees the program ships, in this test program's data folder.
        const fs::path config = fs::path(Utility::GetConfigFolder()) / "dev";
        fs::create_directories(config.parent_path());
        if (!fs::exists(config))
            fs::copy(fs::path(Utility::GetProgramFolder()) / "Config" / "dev", config,
                     fs::copy_options::recursive);
        if (!storedList.empty())
            std::ofstream(m_folder / "qw_devs.xml", std::ios::binary) << storedList;
        app.SetDeviceList(
            {&devices, [this] { devices.LoadDeviceList(); }, [this] { devices.SaveAndClose(); }});
        app.SetFamilyFactories({MakeAnalyser, MakePMDevice, nullptr, nullptr});
        frame = std::make_unique<CMainFrame>(app, &devices);
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        frame->SetDeviceDialogs(std::move(scripted));
        frame->resize(1280, 800);
    }
    ~Window()
    {
        if (frame && frame->isVisible())
            frame->close();
        ChildFrame::SetMainFrameClosing(false);
        frame.reset();
        app.Exit();
        MessageHookList::Instance().Clear();
    }
    fs::path ListFile() const { return m_listFile; }
    QTreeWidget* tree() const { return frame->deviceTree()->tree(); }

private:
    static inline int s_count = 0;
    fs::path m_folder;
    fs::path m_listFile;

public:
    ViewRegistry views;
    TreeImageList images;
    MessageHookList hooks;
    App app;
    DeviceHost host;
    DeviceManager devices;
    std::unique_ptr<CMainFrame> frame;
    ScriptedDialogs* dialogs = nullptr;
};

std::string TwoDevicesAndABrokenOne()
{
    // The middle element lacks its port: it cannot be read, and the one after it must still load.
    std::string broken = DevElement("QW760", "QW-IP:127.0.1.148", "Name3", "127.0.1.148", 9988);
    broken.erase(broken.find(" ETHERNET_PORT=\"9988\""), std::strlen(" ETHERNET_PORT=\"9988\""));
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<devices>\n" +
           DevElement("QW760", "QW-IP:127.0.1.146", "Name1", "127.0.1.146", 9988) + broken +
           DevElement("QW46", "QW46-IP:127.0.1.147", "Name2", "127.0.1.147", 5025) + "</devices>\n";
}

fs::path ScreenshotFolder()
{
    fs::path folder = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(folder);
    return folder;
}

// A view whose close answer the test sets, for a view node of the tree.
class AnsweringView final : public IView {
public:
    bool QueryInterface(int id, void** out) override
    {
        void* part = id == IID_VIEW ? static_cast<IView*>(this) : nullptr;
        if (out)
            *out = part;
        return part != nullptr;
    }
    void Release() override { released = true; }
    QWidget* Create(QWidget*) override { return window; }
    QWidget* GetHwnd() override { return window; }
    void Activate(int) override {}
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int, int) override { return answer; }

    ~AnsweringView() { delete window.data(); }

    int answer = IDOK;
    bool released = false;
    QPointer<QWidget> window = new QWidget(); // the view's own, hosted by the frame
};

// Puts view into an MDI child for the first view node under the device node, as opening it does.
ChildFrame* HostView(CMainFrame& frame, TreeNodeBase& viewNode, AnsweringView& view)
{
    auto* info = sdk::QueryAs<ITreeInfo>(&viewNode, IID_TREE_INFO);
    auto* child = new ChildFrame();
    frame.mdiArea()->addSubWindow(child);
    child->setWidget(view.window);
    child->setNode(&viewNode);
    info->SetView(&view);
    info->SetFrame(child);
    child->show();
    return child;
}

TreeNodeBase* FirstViewNode(TreeNodeBase* node)
{
    if (!node)
        return nullptr;
    if (node->GetChildCount() == 0 && sdk::Supports(node, IID_TREE_INFO) && node->GetParent())
        return node;
    for (std::size_t i = 0; i < node->GetChildCount(); ++i)
        if (TreeNodeBase* found = FirstViewNode(node->GetChild(i)))
            return found;
    return nullptr;
}

// The ribbon tab of a test view: one group with one button.
int ViewTabInfo(ToolbarInfo* info)
{
    static const std::wstring layout =
        L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><Settings CompactMode=\"1\"><CommandBars><CommandBars>"
        L"<CommandBar Class=\"CXTPRibbonBar\"><Tabs><Tab Id=\"3\" Caption=\"视图\"><Groups>"
        L"<Group Id=\"1\" Caption=\"显示\"><Controls><Control Class=\"CXTPControlButton\" Id=\"101\" "
        L"Caption=\"刷新\"/></Controls></Group></Groups></Tab></Tabs></CommandBar></CommandBars>"
        L"</CommandBars></Settings>";
    if (!info)
        return 0;
    info->ribbon = layout.c_str();
    return 1;
}

ManagerRibbon* RibbonOf(const Window& w)
{
    return dynamic_cast<ManagerRibbon*>(w.frame->Ribbon());
}

bool Enabled(ManagerRibbon* ribbon, const std::wstring& key, int layoutId)
{
    ribbon->Bar()->RunUpdatePass();
    compat::ui::RibbonControl* control = ribbon->Control(key, layoutId);
    return control && control->Action()->isEnabled();
}

} // namespace

TEST(MainWindow, StartsWithTheDeviceListPaneAndSkipsAnUnreadableStoredDevice)
{
    const std::string stored = TwoDevicesAndABrokenOne();
    Window w(false, stored);
    ASSERT_TRUE(w.frame->Create());
    ProcessPosted();

    // Both readable devices are in the tree, in the file's order; the broken one is reported, not fatal.
    ASSERT_EQ(w.tree()->topLevelItemCount(), 2);
    EXPECT_EQ(w.tree()->topLevelItem(0)->text(0), QStringLiteral("QW-IP:127.0.1.146"));
    EXPECT_EQ(w.tree()->topLevelItem(1)->text(0), QStringLiteral("QW46-IP:127.0.1.147"));
    ASSERT_EQ(w.frame->SkippedDevices().size(), 1u);
    EXPECT_NE(w.frame->SkippedDevices()[0].find(L"第 2 个"), std::wstring::npos);
    EXPECT_EQ(ReadFile(w.ListFile()), stored); // the file stays as it is

    // Only the device list pane is open; its view-side neighbour and the right-hand panes are closed.
    EXPECT_FALSE(w.frame->Pane(kPaneDeviceList)->isHidden());
    for (int id : {kPaneViewSide, kPanePanel, kPanePowerMeterPanel, kPaneProperty})
        EXPECT_TRUE(w.frame->Pane(id)->isHidden()) << id;
    EXPECT_EQ(w.frame->Pane(kPaneDeviceList)->windowTitle(), QStringLiteral("设备列表"));
    EXPECT_EQ(w.frame->Pane(kPaneDeviceList)->features() & QDockWidget::DockWidgetClosable, 0);

    // Closing saves the list: the broken element is still there, byte for byte in its attributes.
    EXPECT_TRUE(w.frame->close());
    const std::string saved = ReadFile(w.ListFile());
    EXPECT_NE(saved.find("name=\"QW-IP:127.0.1.148\""), std::string::npos);
    EXPECT_NE(saved.find("name=\"QW46-IP:127.0.1.147\""), std::string::npos);
}

TEST(MainWindow, ClicksPostTheMessagesOfEachKindOfNode)
{
    // The keys of the first group's first two views, read from a window of their own; the window under
    // test gets a ribbon tab for each of them.
    std::wstring viewKeys[2];
    {
        Window probe(false, TwoDevicesAndABrokenOne());
        ASSERT_TRUE(probe.frame->Create());
        QTreeWidgetItem* group = probe.tree()->topLevelItem(0)->child(0);
        ASSERT_TRUE(group && group->childCount() > 1);
        for (int i = 0; i < 2; ++i)
            viewKeys[i] = DeviceTreeView::NodeOf(group->child(i))->GetKey();
        EXPECT_TRUE(probe.frame->close());
    }
    Window w(false, TwoDevicesAndABrokenOne());
    // In the program's order: the start tab, the analysers' tab, then the views (as loading them does).
    w.app.Toolbars().RegisterProvider(L"Begin", BeginToolbarInfo);
    w.app.Toolbars().RegisterProvider(L"QW", QwToolbarInfo);
    for (const auto& key : viewKeys)
        w.app.Toolbars().RegisterProvider(key, ViewTabInfo);
    w.hooks.Add(RecordMessage);
    ASSERT_TRUE(w.frame->Create());
    ProcessPosted();
    QTreeWidgetItem* device = w.tree()->topLevelItem(0);
    ASSERT_GT(device->childCount(), 0) << "the analyser's plug-in tree has groups";
    QTreeWidgetItem* group = device->child(0);
    ASSERT_GT(group->childCount(), 0);
    QTreeWidgetItem* view = group->child(0);
    ManagerRibbon* ribbon = RibbonOf(w);
    ASSERT_NE(ribbon, nullptr);

    // Real clicks of the mouse on the parts of a row: only the icon and the label open an item.
    w.frame->show();
    w.tree()->expandAll();
    // The group's picture, in case the test's image list has none for it.
    if (group->icon(0).isNull()) {
        QPixmap picture(16, 16);
        picture.fill(Qt::darkBlue);
        group->setIcon(0, QIcon(picture));
    }
    ProcessPosted();
    struct Case {
        QTreeWidgetItem* item;
        Spot spot;
        std::vector<UINT> posted;
        bool toggles;
        std::vector<std::wstring> tabs; // visible afterwards; empty: as before the click
    };
    const Case cases[] = {
        {device, Spot::Button, {}, true, {}},
        {device,
         Spot::Label,
         {WM_NODE_TOOLBAR, WM_NODE_SELECT, WM_DEVICE_PROPERTY},
         true,
         {L"Begin", kDeviceTabKey}},
        {view, Spot::Beside, {}, false, {}},
        {view,
         Spot::Label,
         {WM_OPEN_VIEW, WM_NODE_TOOLBAR, WM_NODE_SELECT, WM_DEVICE_PROPERTY},
         false,
         {L"Begin", kDeviceTabKey, viewKeys[0]}},
        {group, Spot::Beside, {}, false, {}},
        {group, Spot::Icon, {WM_DEVICE_PROPERTY}, true, {}},
    };
    for (const auto& c : cases) {
        const std::string what = c.item->text(0).toStdString() + " spot " + std::to_string(int(c.spot));
        g_seen.clear();
        const bool expanded = c.item->isExpanded();
        const std::vector<std::wstring> tabsBefore = ribbon->Tabs();
        ClickTree(w.tree(), SpotOf(w.tree(), c.item, c.spot));
        ProcessPosted();
        EXPECT_EQ(g_seen, c.posted) << what;
        EXPECT_EQ(c.item->isExpanded(), c.toggles ? !expanded : expanded) << what;
        EXPECT_EQ(ribbon->Tabs(), c.tabs.empty() ? tabsBefore : c.tabs) << what;
    }
    // The view's tab shows beside "Begin" and the device tab; another view's tab takes its place.
    ASSERT_GT(group->childCount(), 1);
    auto* second = DeviceTreeView::NodeOf(group->child(1));
    SendMessage(w.frame->hwnd(), WM_NODE_TOOLBAR, reinterpret_cast<WPARAM>(second), 0);
    EXPECT_EQ(ribbon->Tabs(), (std::vector<std::wstring>{L"Begin", kDeviceTabKey, viewKeys[1]}));
    EXPECT_EQ(ribbon->SelectedTab(), L"Begin");

    // Selecting a device node shows its tab and makes it current; the same node again does nothing.
    auto* deviceNode = DeviceTreeView::NodeOf(device);
    SendMessage(w.frame->hwnd(), WM_NODE_SELECT, reinterpret_cast<WPARAM>(deviceNode), 0);
    EXPECT_EQ(w.frame->CurrentNode(), deviceNode);
    SendMessage(w.frame->hwnd(), WM_NODE_CLOSED, reinterpret_cast<WPARAM>(deviceNode), 0);
    EXPECT_EQ(w.frame->CurrentNode(), nullptr);
    // A closed view's tab goes; "Begin" never does.
    SendMessage(w.frame->hwnd(), WM_NODE_CLOSED, reinterpret_cast<WPARAM>(second), 0);
    SendMessage(w.frame->hwnd(), WM_NODE_CLOSED, reinterpret_cast<WPARAM>(deviceNode), 0);
    EXPECT_EQ(ribbon->Tabs(), (std::vector<std::wstring>{L"Begin", kDeviceTabKey}));
}

TEST(MainWindow, APowerMeterUsesItsPropertyPaneAndAnAnalyserItsOwn)
{
    Window w(true, TwoDevicesAndABrokenOne());
    ASSERT_TRUE(w.frame->Create());
    ASSERT_NE(w.app.GetPropertyProvider(), nullptr) << "testpanel/Traitbox.so did not load";
    ProcessPosted();
    auto deviceOf = [&](int row) {
        return sdk::QueryAs<IDeviceNode>(DeviceTreeView::NodeOf(w.tree()->topLevelItem(row)), IID_DEVICE_NODE)
            ->GetDevice();
    };
    IDevice* analyser = deviceOf(0);
    IDevice* meter = deviceOf(1);
    QWidget* panel = w.app.GetPropertyProvider()->GetWindow();

    SendMessage(w.frame->hwnd(), WM_DEVICE_PROPERTY, reinterpret_cast<WPARAM>(meter), 0);
    EXPECT_FALSE(w.frame->Pane(kPanePowerMeterPanel)->isHidden());
    EXPECT_TRUE(w.frame->Pane(kPanePanel)->isHidden());
    EXPECT_EQ(w.frame->Pane(kPanePowerMeterPanel)->widget(), panel);
    EXPECT_EQ(qobject_cast<QLabel*>(panel)->text(), QStringLiteral("功率计页 QW46-IP:127.0.1.147"));
    EXPECT_EQ(w.frame->PropertyDevice(), meter);

    SendMessage(w.frame->hwnd(), WM_DEVICE_PROPERTY, reinterpret_cast<WPARAM>(analyser), 0);
    EXPECT_TRUE(w.frame->Pane(kPanePowerMeterPanel)->isHidden());
    EXPECT_FALSE(w.frame->Pane(kPanePanel)->isHidden());
    EXPECT_EQ(w.frame->Pane(kPanePanel)->widget(), panel);
    EXPECT_EQ(qobject_cast<QLabel*>(panel)->text(), QStringLiteral("分析仪页 QW-IP:127.0.1.146"));
    EXPECT_EQ(w.frame->Pane(kPanePanel)->windowTitle(), QStringLiteral("设备控制面板"));

    // The console tool's button (group 4) shows for the analyser and for no power meter. The tools folder
    // holds it and the one-key configuration tool, whose button stands only in the QW750 series' group
    // (7), after the console's.
    ManagerRibbon* ribbon = RibbonOf(w);
    ASSERT_NE(ribbon, nullptr);
    ASSERT_NE(ribbon->Tools(), nullptr);
    EXPECT_EQ(ribbon->Tools()->ToolCount(), 2u);
    compat::ui::RibbonTab* begin = ribbon->Manager().TabOf(L"Begin");
    ASSERT_NE(begin->FindGroup(4), nullptr);
    ribbon->Bar()->RunUpdatePass();
    EXPECT_FALSE(begin->FindGroup(4)->isHidden());
    ASSERT_EQ(begin->FindGroup(4)->Controls().size(), 1u);
    EXPECT_EQ(begin->FindGroup(4)->Controls()[0]->Caption(), QStringLiteral("实用工具"));
    ASSERT_NE(begin->FindGroup(7), nullptr);
    ASSERT_EQ(begin->FindGroup(7)->Controls().size(), 2u);
    EXPECT_EQ(begin->FindGroup(7)->Controls()[1]->Caption(), QStringLiteral("终端配置"));
    EXPECT_TRUE(begin->FindGroup(7)->isHidden()); // no QW750 selected
    SendMessage(w.frame->hwnd(), WM_DEVICE_PROPERTY, reinterpret_cast<WPARAM>(meter), 0);
    ribbon->Bar()->RunUpdatePass();
    for (int group : {2, 4, 5, 6, 7}) {
        if (begin->FindGroup(group)) {
            EXPECT_TRUE(begin->FindGroup(group)->isHidden()) << group;
        }
    }
    SendMessage(w.frame->hwnd(), WM_DEVICE_PROPERTY, reinterpret_cast<WPARAM>(analyser), 0);

    // An empty tree (or 0) closes both.
    SendMessage(w.frame->hwnd(), WM_DEVICE_PROPERTY, 0, 0);
    EXPECT_TRUE(w.frame->Pane(kPanePowerMeterPanel)->isHidden());
    EXPECT_TRUE(w.frame->Pane(kPanePanel)->isHidden());
    // Closing shuts the tools down.
    EXPECT_TRUE(w.frame->close());
    EXPECT_EQ(ribbon->Tools()->ToolCount(), 0u);
}

TEST(MainWindow, PopupsShowPlainTextAndASecondClosesTheFirst)
{
    Window w;
    ASSERT_TRUE(w.frame->Create());
    w.frame->show();
    // A device name, a typed address or an instrument reply that looks like markup is shown as it is.
    const std::wstring marked = L"<b>QW-IP:</b><img src=x> & <a href='y'>回复</a>";
    SendMessage(w.frame->hwnd(), WM_POPUP_TEXT, reinterpret_cast<WPARAM>(marked.c_str()), kPopupIcon);
    QPointer<QWidget> first = w.frame->PopupWindow();
    ASSERT_TRUE(first);
    auto* label = first->findChild<QLabel*>(QStringLiteral("PopupText"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QString::fromStdWString(marked));
    // 8 pixels inside the frame's lower right corner.
    EXPECT_EQ(first->geometry().right() + 1 + 8, w.frame->width());
    EXPECT_EQ(first->geometry().bottom() + 1 + 8, w.frame->height());

    const std::wstring second = L"第二条";
    SendMessage(w.frame->hwnd(), WM_POPUP_TEXT, reinterpret_cast<WPARAM>(second.c_str()), kPopupIcon);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first); // closed and gone
    ASSERT_TRUE(w.frame->PopupWindow());
    EXPECT_EQ(w.frame->PopupWindow()->findChild<QLabel*>(QStringLiteral("PopupText"))->text(),
              QStringLiteral("第二条"));
}

TEST(MainWindow, ARunningViewBlocksCloseAndClosingSavesTheDeviceList)
{
    Window w(false, TwoDevicesAndABrokenOne());
    ASSERT_TRUE(w.frame->Create());
    ProcessPosted();
    auto* deviceNode = DeviceTreeView::NodeOf(w.tree()->topLevelItem(0))->TopDeviceNode();
    TreeNodeBase* viewNode = FirstViewNode(deviceNode);
    ASSERT_NE(viewNode, nullptr);
    AnsweringView view;
    view.answer = IDCANCEL; // a running view refuses
    HostView(*w.frame, *viewNode, view);
    // A rename reaches the list document, which is written only when the frame closes.
    deviceNode->GetDevice()->SetName(L"台架 A");
    ProcessPosted();
    EXPECT_EQ(w.tree()->topLevelItem(0)->text(0), QStringLiteral("台架 A"));

    EXPECT_FALSE(w.frame->close());
    EXPECT_EQ(w.frame->DeviceNodeCount(), 2u);
    EXPECT_EQ(ReadFile(w.ListFile()).find("台架 A"), std::string::npos);
    // While a device connects (1137 with 0) the close is ignored; 1137 with another mark changes nothing.
    view.answer = IDOK;
    SendMessage(w.frame->hwnd(), WM_CAN_CLOSE, 0, kCanCloseMark);
    EXPECT_FALSE(w.frame->close());
    SendMessage(w.frame->hwnd(), WM_CAN_CLOSE, 1, 0);
    EXPECT_FALSE(w.frame->close());
    SendMessage(w.frame->hwnd(), WM_CAN_CLOSE, 1, kCanCloseMark);
    EXPECT_TRUE(w.frame->close());
    EXPECT_EQ(w.frame->DeviceNodeCount(), 0u);
    EXPECT_TRUE(view.released); // deleting the nodes released the view
    EXPECT_NE(ReadFile(w.ListFile()).find("台架 A"), std::string::npos);
}

TEST(MainWindow, DeviceLabelsFollowFamilyAndConnection)
{
    struct Case {
        const wchar_t* model;
        int comtype;
        const char* ip;
        int primary, secondary, com, usb;
        const wchar_t* label;
    };
    const Case cases[] = {
        {L"QW760", 0, "127.0.1.146", 0, 0, 0, 0, L"QW-IP:127.0.1.146"},
        {L"QW730", 0, "127.0.1.146", 0, 0, 0, 0, L"QW-IP:127.0.1.146"}, // same prefix and address: same label
        {L"QW760mini", 0, "127.0.1.146", 0, 0, 0, 0, L"QWmini-IP:127.0.1.146"},
        {L"QW41", 1, "", 3, 0, 0, 0, L"QW41-GPIB:3_0"},
        {L"QW780", 2, "", 0, 0, 7, 0, L"QW780-COM:7"},
        {L"MXR900", 3, "", 0, 0, 0, 0, L"MXR900-USB:0"},
        {L"QW46", 9, "", 0, 0, 0, 0, L"QW46-"},
    };
    for (const auto& c : cases) {
        DeviceEntry e = Ethernet(c.model, c.ip, 0);
        e.comtype = c.comtype;
        e.gpibPrimary = c.primary;
        e.gpibSecondary = c.secondary;
        e.comPort = c.com;
        e.usbInterface = c.usb;
        EXPECT_EQ(MakeDeviceLabel(e), c.label);
    }
}

TEST(MainWindow, NewSearchedAndDeletedDevicesChangeTheTreeAndTheList)
{
    Window w;
    ASSERT_TRUE(w.frame->Create());
    ManagerRibbon* bar = RibbonOf(w);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(Enabled(bar, L"Begin", kBeginDelete)) << "删除 is off while the tree is empty";
    EXPECT_TRUE(Enabled(bar, L"Begin", kBeginNew));

    w.dialogs->answers = {Ethernet(L"QW760", "127.0.1.146", 9988), Ethernet(L"QW760", "127.0.1.146", 9988),
                          Ethernet(L"QW760mini", "127.0.1.146", 9988)};
    EXPECT_TRUE(w.frame->OnNewDevice());
    EXPECT_EQ(w.frame->StatusPane()->text(),
              QStringLiteral("新建设备【QW-IP:127.0.1.146】成功,已成功添加至设备列表!"));
    EXPECT_FALSE(w.frame->OnNewDevice());
    EXPECT_EQ(w.frame->StatusPane()->text(),
              QStringLiteral("新建设备【QW-IP:127.0.1.146】失败,设备列表已存在该设备!"));
    EXPECT_TRUE(w.frame->OnNewDevice()); // another prefix, another label
    EXPECT_EQ(w.tree()->topLevelItemCount(), 2);
    EXPECT_TRUE(Enabled(bar, L"Begin", kBeginDelete));

    // The search posts what it finds; the frame adds it once and frees every record. The ribbon's
    // button reaches the frame through the toolbar manager.
    bar->Control(L"Begin", kBeginSearch)->Action()->trigger();
    EXPECT_EQ(w.dialogs->searches, 1);
    ProcessPosted();
    EXPECT_EQ(w.frame->StatusPane()->text(),
              QStringLiteral("搜索发现设备【QW-IP:127.0.1.153】,已成功添加至设备列表!"));
    w.app.PostSearchedDevice(L"QW730", L"127.0.1.153", 9988, 0);
    ProcessPosted();
    EXPECT_EQ(w.frame->StatusPane()->text(),
              QStringLiteral("搜索发现设备【QW-IP:127.0.1.153】; 设备添加失败,设备列表已存在该设备!"));
    EXPECT_EQ(w.tree()->topLevelItemCount(), 3);
    EXPECT_NE(ReadFile(w.ListFile()).find("QW-IP:127.0.1.153"), std::string::npos);

    // Delete: with the selection on a view item the device at the top of that subtree goes; Cancel keeps it.
    std::vector<Question> asked;
    int answer = IDCANCEL;
    Asker previous = SetAsker([&](const Question& q) {
        asked.push_back(q);
        return answer;
    });
    QTreeWidgetItem* first = w.tree()->topLevelItem(0);
    w.tree()->setCurrentItem(first->child(0) ? first->child(0) : first);
    w.frame->OnDeleteDevice();
    EXPECT_EQ(w.tree()->topLevelItemCount(), 3);
    answer = IDOK;
    w.frame->OnDeleteDevice();
    SetAsker(previous);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, L"确定删除此设备吗?");
    EXPECT_EQ(asked[0].caption, L"删除提示");
    EXPECT_EQ(asked[0].type, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(w.tree()->topLevelItemCount(), 2);
    EXPECT_EQ(w.frame->StatusPane()->text(),
              QStringLiteral("设备【QW-IP:127.0.1.146】 已成功从设备列表中删除!"));
    EXPECT_EQ(ReadFile(w.ListFile()).find("\"QW-IP:127.0.1.146\""), std::string::npos);
    EXPECT_EQ(w.frame->PropertyDevice(), nullptr);
    EXPECT_TRUE(w.frame->close());
}

// A device list that cannot be stored (its folder read-only; for root, whom permissions do not stop, a file
// where the folder should be) is said each time it is saved, in a box and in the status pane, with the
// file and the system's reason, never as "成功": the new, the found and the deleted device alike. The
// devices serve the run all the same.
TEST(MainWindow, ADeviceListThatCannotBeStoredIsSaidAndNotShownAsSuccess)
{
    const fs::path folder = fs::path(Utility::GetDataRoot()) / "unwritable";
    fs::remove_all(folder);
    const bool root = ::geteuid() == 0;
    if (root) {
        std::ofstream(folder) << "not a folder";
    } else {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const std::wstring unsaved =
        L"设备列表无法保存到 " + QString::fromStdString((folder / "qw_devs.xml").string()).toStdWString() +
        L" (" + QString::fromUtf8(std::strerror(root ? ENOTDIR : EACCES)).toStdWString() + L")";
    std::vector<Question> asked;
    Asker previous = SetAsker([&](const Question& q) {
        asked.push_back(q);
        return IDOK;
    });
    {
        Window w(false, {}, folder);
        ASSERT_TRUE(w.frame->Create());
        ProcessPosted();
        w.dialogs->answers = {Ethernet(L"QW760", "127.0.1.146", 9988)};
        EXPECT_TRUE(w.frame->OnNewDevice());
        w.frame->OnSearchDevices();
        ProcessPosted();
        w.tree()->setCurrentItem(w.tree()->topLevelItem(0));
        w.frame->OnDeleteDevice();
        EXPECT_EQ(w.tree()->topLevelItemCount(), 1) << "the found device stays for the run";
        const std::wstring said[] = {L"新建设备【QW-IP:127.0.1.146】已添加到本次运行的设备列表,但" + unsaved +
                                         L",下次启动时将没有该设备!",
                                     L"搜索发现设备【QW-IP:127.0.1.153】,已添加到本次运行的设备列表,但" +
                                         unsaved + L",下次启动时将没有该设备!",
                                     L"设备【QW-IP:127.0.1.146】已从本次运行的设备列表中删除,但" + unsaved +
                                         L",设备列表文件未能更新!"};
        // The delete asks first; every failure is a box of its own, and the status pane keeps the last.
        ASSERT_EQ(asked.size(), 4u);
        EXPECT_EQ(asked[2].text, L"确定删除此设备吗?");
        int box = 0;
        for (int i : {0, 1, 3}) {
            EXPECT_EQ(asked[static_cast<size_t>(i)].text, said[box]) << i;
            EXPECT_EQ(asked[static_cast<size_t>(i)].caption, L"出错提示") << i;
            EXPECT_EQ(asked[static_cast<size_t>(i)].type, MB_OK | MB_ICONWARNING) << i;
            ++box;
        }
        EXPECT_EQ(w.frame->StatusPane()->text(), QString::fromStdWString(said[2]));
        EXPECT_TRUE(w.frame->close());
    }
    SetAsker(previous);
    if (!root)
        fs::permissions(folder, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(folder / "qw_devs.xml"));
    fs::remove_all(folder);
}

TEST(MainWindow, TheConnectCommandConnectsTheSelectedDeviceToTheSimulator)
{
    support::SimProcess sim({"--address", "127.0.1.146"});
    ASSERT_TRUE(sim.started());
    Window w;
    ASSERT_TRUE(w.frame->Create());
    ASSERT_TRUE(w.frame->AddDeviceNode([&] {
        DeviceEntry e = Ethernet(L"QW760", "127.0.1.146", sim.port());
        e.name = MakeDeviceLabel(e);
        return e;
    }()));
    QTreeWidgetItem* item = w.tree()->topLevelItem(0);
    w.tree()->setCurrentItem(item);
    w.frame->deviceTree()->ActivateItem(item);
    ProcessPosted();
    IDevice* device = sdk::QueryAs<IDeviceNode>(DeviceTreeView::NodeOf(item), IID_DEVICE_NODE)->GetDevice();
    // The device tab ("设备") shows beside "开始"; the user picks it and its buttons follow the connection.
    ManagerRibbon* ribbon = RibbonOf(w);
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(ribbon->Tabs(), (std::vector<std::wstring>{L"Begin", kDeviceTabKey}));
    EXPECT_EQ(ribbon->Manager().TabOf(kDeviceTabKey)->Caption(), QStringLiteral("设备"));
    ASSERT_TRUE(ribbon->Manager().SelectToolbar(kDeviceTabKey));
    EXPECT_TRUE(Enabled(ribbon, kDeviceTabKey, kDeviceConnect));
    EXPECT_FALSE(Enabled(ribbon, kDeviceTabKey, kDeviceDisconnect));
    EXPECT_EQ(ribbon->Control(kDeviceTabKey, kDeviceConnect)->Caption(), QStringLiteral("连接设备"));

    // A failed connection would ask with a message box: answered here, and the test fails on it.
    std::vector<Question> asked;
    Asker previous = SetAsker([&](const Question& q) {
        asked.push_back(q);
        return IDOK;
    });
    ribbon->Control(kDeviceTabKey, kDeviceConnect)->Action()->trigger();
    ProcessPosted();
    for (const auto& q : asked)
        ADD_FAILURE() << QString::fromStdWString(q.text).toStdString()
                      << "\nstatus: " << w.frame->StatusPane()->text().toStdString();
    EXPECT_TRUE(device->IsConnected());
    ProcessPosted();
    EXPECT_TRUE(item->font(0).bold());
    EXPECT_EQ(item->toolTip(0), QStringLiteral("已连接"));
    EXPECT_FALSE(Enabled(ribbon, kDeviceTabKey, kDeviceConnect));
    EXPECT_TRUE(Enabled(ribbon, kDeviceTabKey, kDeviceDisconnect));
    ribbon->Control(kDeviceTabKey, kDeviceDisconnect)->Action()->trigger();
    EXPECT_FALSE(device->IsConnected());
    SetAsker(previous);
    EXPECT_TRUE(w.frame->close());
}

TEST(MainWindow, ACallThatWaitsShowsTheBusyStateWhileTheWindowPaints)
{
    ViewRegistry views;
    TreeImageList images;
    MessageHookList hooks;
    App app({Utility::GetProgramFolder(), Utility::GetDataRoot()}, {&views, &images, &hooks});
    DeviceHost host(app);
    std::vector<bool> busy;
    host.SetBusyListener([&](bool on) { busy.push_back(on); });

    // A window that repaints on its own timer, as a live view does.
    class Painted final : public QWidget {
    public:
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            ++paints;
            QPainter(this).fillRect(rect(), Qt::white);
        }
    } window;
    window.resize(100, 100);
    window.show();
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &window, [&] { window.update(); });
    repaint.start(20);
    QCoreApplication::processEvents();

    // The call in flight belongs to a peer that answers late: its turn comes when the peer's thread ends it.
    std::atomic<bool> done{false};
    std::atomic<bool> busyShown{false};
    std::thread peer([&] {
        // The peer answers only once the waiting side shows that it is busy (after half a second).
        while (!busyShown)
            std::this_thread::yield();
        done = true;
    });
    int paintsWhenBusy = -1;
    host.SetBusyListener([&](bool on) {
        busy.push_back(on);
        if (on) {
            paintsWhenBusy = window.paints;
            busyShown = true;
        }
    });
    const int before = window.paints;
    host.WaitForCall([&] { return done.load(); });
    peer.join();
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_GT(paintsWhenBusy, before) << "the window kept painting while the call waited";
    app.Exit();
}

TEST(MainWindow, TabMenuGroupsAndFloatingPanes)
{
    Window w(false, TwoDevicesAndABrokenOne());
    ASSERT_TRUE(w.frame->Create());
    w.frame->show();
    ProcessPosted();
    auto* deviceNode = DeviceTreeView::NodeOf(w.tree()->topLevelItem(0))->TopDeviceNode();
    std::vector<TreeNodeBase*> viewNodes;
    std::function<void(TreeNodeBase*)> collect = [&](TreeNodeBase* n) {
        for (std::size_t i = 0; i < n->GetChildCount(); ++i) {
            TreeNodeBase* c = n->GetChild(i);
            if (c->GetChildCount() == 0 && c->GetParent() == deviceNode && sdk::Supports(c, IID_TREE_INFO) &&
                !sdk::Supports(c, IID_DEVICE_NODE))
                viewNodes.push_back(c);
            collect(c);
        }
    };
    collect(deviceNode);
    ASSERT_GE(viewNodes.size(), 3u);
    AnsweringView a, b, c;
    HostView(*w.frame, *viewNodes[0], a);
    HostView(*w.frame, *viewNodes[1], b);
    ChildFrame* third = HostView(*w.frame, *viewNodes[2], c);
    w.frame->mdiArea()->setActiveSubWindow(third);

    auto ids = [](QMenu* menu) {
        std::vector<int> out;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                out.push_back(action->objectName().toInt());
        delete menu;
        return out;
    };
    EXPECT_EQ(ids(w.frame->tabs()->BuildMenu(nullptr)), (std::vector<int>{104, 105, 106, 9157, 9158}));
    // A vertical group: the active tab moves into a second group beside the first.
    EXPECT_TRUE(w.frame->tabs()->RunWorkspaceCommand(9158));
    ASSERT_EQ(w.frame->tabs()->Areas().size(), 2u);
    EXPECT_EQ(w.frame->tabs()->Areas()[1]->subWindowList().size(), 1);
    EXPECT_EQ(ids(w.frame->tabs()->BuildMenu(nullptr)), (std::vector<int>{104, 105, 106, 9155}));
    // Moving it back leaves one group.
    EXPECT_TRUE(w.frame->tabs()->RunWorkspaceCommand(9155));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.frame->tabs()->Areas().size(), 1u);

    // Float: the view leaves its tab for pane 1001; a second float in a row joins it as a tab.
    w.frame->mdiArea()->setActiveSubWindow(third);
    w.frame->OnFrameCommand(kCommandFloat);
    ProcessPosted();
    QDockWidget* pane = w.frame->Pane(kFirstFloatingPane);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->widget(), c.window);
    EXPECT_TRUE(pane->isFloating());
    auto* info = sdk::QueryAs<ITreeInfo>(viewNodes[2], IID_TREE_INFO);
    EXPECT_TRUE(info->IsInPane());
    EXPECT_EQ(info->GetFrame(), nullptr);
    EXPECT_EQ(w.frame->mdiArea()->subWindowList().size(), 2);
    w.frame->mdiArea()->setActiveSubWindow(w.frame->mdiArea()->subWindowList()[1]);
    w.frame->OnFrameCommand(kCommandFloat);
    ProcessPosted();
    ASSERT_NE(w.frame->Pane(kFirstFloatingPane + 1), nullptr);
    EXPECT_TRUE(w.frame->tabifiedDockWidgets(pane).contains(w.frame->Pane(kFirstFloatingPane + 1)));

    // A floating pane's caption offers maximise; once maximised, restore instead, which brings the size back.
    w.frame->Pane(kFirstFloatingPane + 1)->setFloating(true);
    auto* caption = qobject_cast<PaneTitleBar*>(w.frame->Pane(kFirstFloatingPane + 1)->titleBarWidget());
    ASSERT_NE(caption, nullptr);
    const QRect before = w.frame->Pane(kFirstFloatingPane + 1)->geometry();
    EXPECT_FALSE(caption->Button(9458)->isHidden());
    EXPECT_TRUE(caption->Button(9459)->isHidden());
    caption->Button(9458)->click();
    EXPECT_TRUE(caption->IsMaximised());
    EXPECT_TRUE(caption->Button(9458)->isHidden());
    EXPECT_FALSE(caption->Button(9459)->isHidden());
    caption->Button(9459)->click();
    EXPECT_FALSE(caption->IsMaximised());
    EXPECT_EQ(w.frame->Pane(kFirstFloatingPane + 1)->geometry(), before);
    // The device list pane has no close button.
    auto* listCaption = qobject_cast<PaneTitleBar*>(w.frame->Pane(kPaneDeviceList)->titleBarWidget());
    EXPECT_TRUE(listCaption->Button(9461)->isHidden());

    // A floating view that refuses to close keeps its pane.
    c.answer = IDCANCEL;
    EXPECT_FALSE(pane->close());
    c.answer = IDOK;
    EXPECT_TRUE(w.frame->close());
}

TEST(MainWindow, TheFontSizeIsKeptInAppIniAndReadBack)
{
    {
        Window w;
        ASSERT_TRUE(w.frame->Create());
        EXPECT_EQ(w.frame->FontHeight(), 14);
        EXPECT_TRUE(w.frame->OnFrameCommand(32786));
        EXPECT_EQ(w.frame->FontHeight(), 13);
        EXPECT_TRUE(w.frame->close());
    }
    EXPECT_NE(ReadFile(fs::path(Utility::GetConfigFolder()) / "App.ini").find("FontSize=13"),
              std::string::npos);
    Window again;
    ASSERT_TRUE(again.frame->Create());
    EXPECT_EQ(again.frame->FontHeight(), 13);
    EXPECT_TRUE(again.frame->OnFrameCommand(32785));
    EXPECT_TRUE(again.frame->close());
}

TEST(MainWindow, ScreenshotsOfTheMainWindowAndTheNewDeviceDialog)
{
    Window w(true, TwoDevicesAndABrokenOne());
    ASSERT_TRUE(w.frame->Create());
    w.frame->show();
    ProcessPosted();
    w.tree()->expandAll();
    w.frame->deviceTree()->ActivateItem(w.tree()->topLevelItem(0));
    ProcessPosted();
    ManagerRibbon* ribbon = RibbonOf(w);
    ASSERT_NE(ribbon, nullptr);
    ribbon->Bar()->RunUpdatePass();
    EXPECT_EQ(ribbon->Tabs(), (std::vector<std::wstring>{L"Begin", kDeviceTabKey}));
    // Both tabs are laid out in the tab row, with their captions.
    auto* tabRow = ribbon->Bar()->findChild<QTabBar*>(QStringLiteral("ribbonTabs"));
    ASSERT_NE(tabRow, nullptr);
    ASSERT_GE(tabRow->count(), 2);
    EXPECT_EQ(tabRow->tabText(1), QStringLiteral("设备"));
    EXPECT_GT(tabRow->tabRect(1).width(), 0);
    EXPECT_EQ(tabRow->currentIndex(), 0);
    EXPECT_EQ(ribbon->SelectedTab(), L"Begin");
    const fs::path folder = ScreenshotFolder();
    EXPECT_TRUE(w.frame->grab().save(QString::fromStdString((folder / "MainWindow.png").string())));

    // The new-device command runs the full new-device dialog (155); confirmed, its device joins the tree,
    // cancelled, nothing changes.
    w.frame->SetDeviceDialogs(std::make_unique<ConnectDialogs>());
    QString shownClass;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        shownClass = QString::fromLatin1(modal->metaObject()->className());
        EXPECT_EQ(modal->objectName(), QStringLiteral("155"));
        modal->findChild<QComboBox*>(QStringLiteral("1019"))->setCurrentIndex(4); // QW760
        modal->findChild<QLineEdit*>(QStringLiteral("40007"))->setText(QStringLiteral("127.0.1.149"));
        ProcessPosted();
        EXPECT_TRUE(modal->grab().save(QString::fromStdString((folder / "NewDeviceDialog.png").string())));
        modal->findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    ribbon->Control(L"Begin", kBeginNew)->Action()->trigger();
    EXPECT_EQ(shownClass, QStringLiteral("shell::connect::CNewDevDlg"));
    ASSERT_EQ(w.tree()->topLevelItemCount(), 3);
    EXPECT_EQ(w.tree()->topLevelItem(2)->text(0), QStringLiteral("QW-IP:127.0.1.149"));
    EXPECT_EQ(w.frame->StatusPane()->text(),
              QStringLiteral("新建设备【QW-IP:127.0.1.149】成功,已成功添加至设备列表!"));
    EXPECT_NE(ReadFile(w.ListFile()).find("\"QW-IP:127.0.1.149\""), std::string::npos);
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->findChild<QPushButton*>(QStringLiteral("2"))->click();
    });
    EXPECT_FALSE(w.frame->OnNewDevice());
    EXPECT_EQ(w.tree()->topLevelItemCount(), 3);
    EXPECT_TRUE(w.frame->close());
}

TEST(MainWindow, DeletingADeviceWhoseViewFloatsAsksTheViewNothing)
{
    Window w(false, TwoDevicesAndABrokenOne());
    ASSERT_TRUE(w.frame->Create());
    w.frame->show();
    ProcessPosted();
    auto* deviceNode = DeviceTreeView::NodeOf(w.tree()->topLevelItem(0))->TopDeviceNode();
    TreeNodeBase* viewNode = FirstViewNode(deviceNode);
    ASSERT_NE(viewNode, nullptr);
    AnsweringView view;
    view.answer = IDCANCEL; // a running view that would refuse the user's close
    w.frame->mdiArea()->setActiveSubWindow(HostView(*w.frame, *viewNode, view));
    w.frame->OnFrameCommand(kCommandFloat);
    ProcessPosted();
    ASSERT_NE(w.frame->Pane(kFirstFloatingPane), nullptr);
    ASSERT_EQ(w.frame->Pane(kFirstFloatingPane)->widget(), view.window);

    // Deleting the device deletes the node: its pane goes without a question to the view, and nothing is
    // left behind that points at the gone node.
    Asker previous = SetAsker([](const Question&) { return IDOK; });
    w.tree()->setCurrentItem(w.tree()->topLevelItem(0));
    w.frame->OnDeleteDevice();
    SetAsker(previous);
    ProcessPosted();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.tree()->topLevelItemCount(), 1);
    EXPECT_TRUE(view.released);
    EXPECT_EQ(w.frame->Pane(kFirstFloatingPane), nullptr);
    EXPECT_TRUE(w.frame->close());
}

TEST(MainWindow, ARightClickOnATabOpensTheTabStripMenuAndNoOther)
{
    Window w(false, TwoDevicesAndABrokenOne());
    ASSERT_TRUE(w.frame->Create());
    w.frame->show();
    ProcessPosted();
    auto* deviceNode = DeviceTreeView::NodeOf(w.tree()->topLevelItem(0))->TopDeviceNode();
    TreeNodeBase* viewNode = FirstViewNode(deviceNode);
    ASSERT_NE(viewNode, nullptr);
    AnsweringView view;
    HostView(*w.frame, *viewNode, view);
    ProcessPosted();
    QTabBar* bar = w.frame->mdiArea()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count(), 1);
    const QPoint at = bar->tabRect(0).center();

    // The window system's context-menu event of the press: the tab strip's own menu is the only one,
    // so this event opens nothing (the child's system menu would take the release away).
    QWidget* other = nullptr;
    QTimer::singleShot(0, [&] {
        if ((other = QApplication::activePopupWidget()))
            other->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QCoreApplication::sendEvent(bar, &menuEvent);
    ProcessPosted();
    EXPECT_EQ(other, nullptr);

    // The release opens the menu of 104, 105 and 106.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(bar->mapToGlobal(at)),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    std::vector<int> ids;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            ids.push_back(action->objectName().toInt());
    EXPECT_EQ(ids, (std::vector<int>{104, 105, 106}));
    menu->close();
    ProcessPosted();
    EXPECT_TRUE(w.frame->close());
}

namespace {

// A view with a ribbon tab of its own, which notes an update that reaches it once it was released.
class ToolbarView final : public IView, public IToolbar {
public:
    bool QueryInterface(int id, void** out) override
    {
        void* part = nullptr;
        if (id == IID_VIEW)
            part = static_cast<IView*>(this);
        else if (id == IID_TOOLBAR)
            part = static_cast<IToolbar*>(this);
        if (out)
            *out = part;
        return part != nullptr;
    }
    void Release() override
    {
        released = true;
        if (onRelease)
            onRelease();
    }
    QWidget* Create(QWidget*) override { return window; }
    QWidget* GetHwnd() override { return window; }
    void Activate(int) override {}
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int, int) override { return IDOK; }
    void OnCommand(int, void*, IToolbarCallback*) override {}
    void OnUpdate(CommandUpdate*, IToolbarCallback*) override
    {
        if (released)
            ++updatesAfterRelease;
    }
    void OnShow(IToolbarCallback*) override {}

    ~ToolbarView() { delete window.data(); }

    bool released = false;
    int updatesAfterRelease = 0;
    std::function<void()> onRelease;
    QPointer<QWidget> window = new QWidget();
};

} // namespace

TEST(MainWindow, ClosingRoutesNoRibbonUpdateToAReleasedView)
{
    const std::string stored = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<devices>\n" +
                               DevElement("QW760", "QW-IP:127.0.1.146", "Name1", "127.0.1.146", 9988) +
                               DevElement("QW760", "QW-IP:127.0.1.148", "Name2", "127.0.1.148", 9988) +
                               "</devices>\n";
    std::wstring firstKey;
    {
        Window probe(false, stored);
        ASSERT_TRUE(probe.frame->Create());
        TreeNodeBase* node = FirstViewNode(DeviceTreeView::NodeOf(probe.tree()->topLevelItem(0)));
        ASSERT_NE(node, nullptr);
        firstKey = node->GetKey();
        EXPECT_TRUE(probe.frame->close());
    }
    Window w(false, stored);
    w.app.Toolbars().RegisterProvider(L"Begin", BeginToolbarInfo);
    w.app.Toolbars().RegisterProvider(L"QW", QwToolbarInfo);
    w.app.Toolbars().RegisterProvider(firstKey, ViewTabInfo);
    ASSERT_TRUE(w.frame->Create());
    w.frame->show();
    ProcessPosted();
    ManagerRibbon* ribbon = RibbonOf(w);
    ASSERT_NE(ribbon, nullptr);

    // The first device's view floats in a pane, its tab selected.
    TreeNodeBase* first = FirstViewNode(DeviceTreeView::NodeOf(w.tree()->topLevelItem(0)));
    ASSERT_NE(first, nullptr);
    ToolbarView floating;
    auto* info = sdk::QueryAs<ITreeInfo>(first, IID_TREE_INFO);
    auto* child = new ChildFrame();
    w.frame->mdiArea()->addSubWindow(child);
    child->setWidget(floating.window);
    child->setNode(first);
    info->SetView(&floating);
    info->SetToolbar(&floating);
    info->SetFrame(child);
    child->show();
    w.frame->mdiArea()->setActiveSubWindow(child);
    w.frame->OnFrameCommand(kCommandFloat);
    ProcessPosted();
    ASSERT_EQ(ribbon->SelectedTab(), firstKey);

    // A view of the second device runs an update pass while it is released, as a device's wait for its
    // link does while it closes.
    QTreeWidgetItem* secondGroup = w.tree()->topLevelItem(1)->child(0);
    ASSERT_TRUE(secondGroup && secondGroup->childCount() > 1);
    TreeNodeBase* second = DeviceTreeView::NodeOf(secondGroup->child(1));
    ASSERT_NE(second->GetKey(), firstKey);
    ToolbarView other;
    other.onRelease = [&] { ribbon->Bar()->RunUpdatePass(); };
    sdk::QueryAs<ITreeInfo>(second, IID_TREE_INFO)->SetView(&other);

    EXPECT_TRUE(w.frame->close());
    EXPECT_TRUE(floating.released);
    EXPECT_TRUE(other.released);
    EXPECT_EQ(floating.updatesAfterRelease, 0);
}

TEST(MainWindow, ASearchResultAfterTheCloseAddsNothing)
{
    Window w;
    ASSERT_TRUE(w.frame->Create());
    ProcessPosted();
    EXPECT_TRUE(w.frame->close());
    const QString before = w.frame->StatusPane()->text();
    // The search's worker still reports, and the new-device dialog still answers, once the list is
    // saved and closed: nothing is added and nothing is reported as added.
    w.app.PostSearchedDevice(L"QW760", L"127.0.1.153", 9988, 0);
    ProcessPosted();
    w.dialogs->answers = {Ethernet(L"QW760", "127.0.1.146", 9988)};
    EXPECT_FALSE(w.frame->OnNewDevice());
    EXPECT_EQ(w.tree()->topLevelItemCount(), 0);
    EXPECT_EQ(w.frame->DeviceNodeCount(), 0u);
    EXPECT_EQ(w.frame->StatusPane()->text(), before);
}

namespace {

// Runs the event loop (waiting for events, no sleeps) until done() or the limit.
template <class Done> bool ServeUntil(Done done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// A UDP port of address that no one holds now (0 when none can be had).
std::uint16_t FreeUdpPort(const char* address)
{
    const bytes::Fd socket(::socket(AF_INET, SOCK_DGRAM, 0));
    const int fd = socket.get();
    if (fd < 0)
        return 0;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &at.sin_addr);
    socklen_t size = sizeof at;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) == 0)
        port = ntohs(at.sin_port);
    return port;
}

} // namespace

TEST(MainWindow, TheSearchAddsTheAnalyserItFindsOnLoopbackToTheTree)
{
    // The probe port is one the system gives now: other searches on this computer probe the instruments'
    // own port.
    const std::uint16_t probePort = FreeUdpPort("127.0.1.146");
    ASSERT_NE(probePort, 0);
    const std::string probe = std::to_string(probePort);
    support::SimProcess sim({"--address", "127.0.1.146", "--model", "QW760", "--discovery-port", probe});
    ASSERT_TRUE(sim.started());
    // [LanSearch] aims the probes at the simulator and hands on its own port with what is found.
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    fs::create_directories(Utility::GetConfigFolder());
    const std::string port = std::to_string(sim.port());
    WritePrivateProfileString("LanSearch", "ProbeTarget", "127.0.1.146", ini.c_str());
    WritePrivateProfileString("LanSearch", "LocalAddresses", "127.0.1.158", ini.c_str());
    WritePrivateProfileString("LanSearch", "ChannelCountPort", port.c_str(), ini.c_str());
    WritePrivateProfileString("LanSearch", "FoundPorts", (port + ",5025").c_str(), ini.c_str());
    WritePrivateProfileString("LanSearch", "ProbePorts", (probe + ",2100,3000").c_str(), ini.c_str());
    struct DropSection {
        std::string ini;
        ~DropSection() { WritePrivateProfileString("LanSearch", nullptr, nullptr, ini.c_str()); }
    } drop{ini};

    Window w;
    w.frame->SetDeviceDialogs(std::make_unique<ConnectDialogs>());
    ASSERT_TRUE(w.frame->Create());
    ManagerRibbon* ribbon = RibbonOf(w);
    ASSERT_NE(ribbon, nullptr);
    // The dialog closes itself when the search is complete; its finds arrive while it runs.
    ribbon->Control(L"Begin", kBeginSearch)->Action()->trigger();
    ProcessPosted();
    ASSERT_EQ(w.tree()->topLevelItemCount(), 1);
    EXPECT_EQ(w.tree()->topLevelItem(0)->text(0), QStringLiteral("QW-IP:127.0.1.146"));
    EXPECT_EQ(w.frame->DeviceNodeCount(), 1u);
    EXPECT_TRUE(w.devices.HasDevice(L"QW-IP:127.0.1.146"));
    const std::string list = ReadFile(w.ListFile());
    EXPECT_NE(list.find("\"QW-IP:127.0.1.146\""), std::string::npos) << list;
    EXPECT_NE(list.find("\"" + port + "\""), std::string::npos) << list;
    EXPECT_TRUE(w.frame->close());
}

// The online test dialog: made hidden with the frame, shown by command 107, fed the tree's devices in tree
// order; a device it is connected to is not deleted, and closing the frame ends the test before the
// devices go.
TEST(MainWindow, TheOnlineTestOpensOnItsCommandKeepsItsDevicesAndEndsOnClose)
{
    support::SimProcess first({"--address", "127.0.1.146", "--model", "QW760"});
    support::SimProcess second({"--address", "127.0.1.147", "--model", "QW760"});
    ASSERT_TRUE(first.started() && second.started());
    Window w;
    ASSERT_TRUE(w.frame->Create());
    online::COnLineTestingDlg* online = w.frame->OnLineDialog();
    ASSERT_NE(online, nullptr);
    EXPECT_EQ(online->objectName(), QStringLiteral("160"));
    EXPECT_EQ(online->parentWidget(), w.frame.get());
    EXPECT_FALSE(online->isVisible());
    for (const auto& [ip, sim] : {std::pair{"127.0.1.146", &first}, std::pair{"127.0.1.147", &second}}) {
        DeviceEntry e = Ethernet(L"QW760", ip, sim->port());
        e.name = MakeDeviceLabel(e);
        ASSERT_TRUE(w.frame->AddDeviceNode(e));
    }
    w.frame->show();
    w.frame->OnCommand(kBeginOnline, nullptr, nullptr);
    ProcessPosted();
    EXPECT_TRUE(online->isVisible());
    auto* list1 = online->findChild<QComboBox*>(QStringLiteral("1019"));
    auto* list2 = online->findChild<QComboBox*>(QStringLiteral("1020"));
    ASSERT_TRUE(list1 && list2);
    ASSERT_EQ(list1->count(), 2);
    EXPECT_TRUE(list1->itemText(0).contains(QStringLiteral("127.0.1.146")))
        << list1->itemText(0).toStdString();
    EXPECT_TRUE(list1->itemText(1).contains(QStringLiteral("127.0.1.147")));
    // A renamed device is renamed in the dialog's lists too.
    IDevice* renamed =
        sdk::QueryAs<IDeviceNode>(DeviceTreeView::NodeOf(w.tree()->topLevelItem(1)), IID_DEVICE_NODE)
            ->GetDevice();
    renamed->SetName(L"QW-IP:127.0.1.147 bench");
    ProcessPosted();
    EXPECT_EQ(w.tree()->topLevelItem(1)->text(0), QStringLiteral("QW-IP:127.0.1.147 bench"));
    EXPECT_EQ(list2->itemText(1), QStringLiteral("QW-IP:127.0.1.147 bench"));

    std::vector<Question> asked;
    Asker previous = SetAsker([&](const Question& q) {
        asked.push_back(q);
        return IDOK;
    });
    list2->setCurrentIndex(1);
    online->findChild<QPushButton*>(QStringLiteral("1039"))->click();
    ASSERT_TRUE(online->IsConnected());
    // The connections' tree updates reach the dialog as device-list changes; its choice stays.
    ProcessPosted();
    EXPECT_EQ(list1->currentIndex(), 0);
    EXPECT_EQ(list2->currentIndex(), 1);
    online->StartTest();
    EXPECT_TRUE(ServeUntil([&] { return online->FramesShown() > 0; }, std::chrono::seconds(30)));
    ASSERT_TRUE(online->IsRunning());
    asked.clear();

    // Deleting a device of the running test is refused with the in-use box.
    w.tree()->setCurrentItem(w.tree()->topLevelItem(0));
    w.frame->OnDeleteDevice();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, L"正在使用该设备,请停止联机测试并断开连接后重试!");
    EXPECT_EQ(asked[1].caption, L"删除提示");
    EXPECT_EQ(asked[1].type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(w.tree()->topLevelItemCount(), 2);
    EXPECT_TRUE(w.devices.HasDevice(L"QW-IP:127.0.1.146"));
    SetAsker(previous);

    // Closing ends the test and lets go of both devices before the nodes delete them.
    EXPECT_TRUE(w.frame->close());
    EXPECT_FALSE(online->IsRunning());
    EXPECT_FALSE(online->IsConnected());
    EXPECT_EQ(w.frame->DeviceNodeCount(), 0u);
}

#pragma once

#include "app/shell/sdk/IToolbar.h"
#include "compat/winmsg/WinMsg.h"

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class DeviceManager;
class IDevice;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
struct DeviceEntry;

namespace compat::winmsg {
class QtWindow;
}

namespace online {
class COnLineTestingDlg;
}

namespace shell {

class App;
class DeviceDialogs;
class DeviceNode;
class DeviceTreeView;
class FrameRibbon;
class ITreeNode;
class OrvixTabClientWnd;
class TreeNodeBase;

// Ids of the frame's docking panes and commands.
constexpr int kPaneDeviceList = 102;
constexpr int kPaneProperty = 107; // created, never given content
constexpr int kPaneViewSide = 110;
constexpr int kPanePowerMeterPanel = 111;
constexpr int kPanePanel = 112;
constexpr int kFirstFloatingPane = 1001;
constexpr int kCommandNewDevice = 103;
constexpr int kCommandFloat = 104;
constexpr int kCommandCloseChild = 105;
constexpr int kCommandCloseOthers = 106;
// The "Begin" tab's layout ids (the frame's IToolbar).
constexpr int kBeginNew = 101;
constexpr int kBeginDelete = 102;
constexpr int kBeginTogglePane = 103;
constexpr int kBeginSearch = 106;
constexpr int kBeginOnline = 107;
// The analysers' device tab ("QW", caption "设备"), shown beside "Begin" while a device's subtree is in use:
// its layout ids connect and disconnect the selected device.
constexpr const wchar_t* kDeviceTabKey = L"QW";
constexpr int kDeviceConnect = 101;
constexpr int kDeviceDisconnect = 102;

// The program's main window: the ribbon at the top, the status bar (a stretching operation text pane
// and the CAP, NUM and SCRL indicators), the MDI children as tabs in tab groups, the docking panes
// (device list, a view's side window, the property panels, floating views) and the device tree, whose
// device nodes it owns. It is the switchboard of the shell: the tree, the views, the devices and the
// search reach it through the messages 1125 to 1137 of compat/winmsg, on its window handle (hwnd()).
// It is also the IToolbar of the ribbon's "Begin" tab (the device commands). User-interface thread only.
class CMainFrame : public QMainWindow, public IToolbar {
    Q_OBJECT
public:
    // devices: the device list whose stored devices the tree shows (null: a frame without devices).
    explicit CMainFrame(App& app, DeviceManager* devices = nullptr);
    ~CMainFrame() override;

    // The frame's creation: makes it the main window, initialises the application object, builds the
    // panes and the device tree from the stored list, applies the start theme, writes the start message
    // and reads the font size back. False when the frame cannot be made.
    bool Create();
    // Closes as close() does, but running views stop without asking (SIGTERM: nobody may answer).
    void CloseWithoutQuestions();

    compat::winmsg::HWND hwnd() const;
    App& app() const { return m_app; }
    // The tab group new views open in.
    QMdiArea* mdiArea() const;
    OrvixTabClientWnd* tabs() const { return m_tabs; }
    DeviceTreeView* deviceTree() const { return m_tree; }
    QDockWidget* Pane(int id) const;
    QLabel* StatusPane() const { return m_statusPane; }
    // The online test dialog (dialog 160), made hidden by Create; null before.
    online::COnLineTestingDlg* OnLineDialog() const;

    // The ribbon: its widget goes to the top of the frame, and from then on it routes the commands of its
    // controls and runs the update pass. The frame makes the program's ribbon (ManagerRibbon) itself and
    // builds it in Create; a ribbon attached before Create takes its place.
    void AttachRibbon(std::unique_ptr<FrameRibbon> ribbon);
    FrameRibbon* Ribbon() const { return m_ribbon.get(); }
    // The dialogs of the device commands (ConnectDialogs unless replaced).
    void SetDeviceDialogs(std::unique_ptr<DeviceDialogs> dialogs);

    // Frame commands (104 to 106, themes, font sizes, 103 new device); false for an unknown id.
    bool OnFrameCommand(int id);
    bool OnNewDevice();
    void OnDeleteDevice();
    void OnSearchDevices();
    // Connects (or disconnects) the device of the selected tree item for the frame's own requester.
    bool OnConnectSelected(bool connect);
    // The handler of the device tab ("QW").
    IToolbar* DeviceTab() const;
    // A new device of the list and its tree; false when the list made none. unsaved (when given) says
    // where and why the list could not be stored with it, empty when it was.
    bool AddDeviceNode(const DeviceEntry& entry, std::wstring* unsaved = nullptr);
    void SetTheme(int id);
    void SetFontSize(int id);
    // Text into the status pane and the same text as a popup.
    void Report(const std::wstring& text);
    // Text into the status pane and a warning box: what the user must not miss (a device list that was not
    // stored). The application log gets it too.
    void ReportFailure(const std::wstring& text);

    // IToolbar: the "Begin" tab.
    bool QueryInterface(int id, void** out) override;
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(CommandUpdate* update, IToolbarCallback* bars) override;
    void OnShow(IToolbarCallback*) override {}

    // State, for the panes' and the tests' eyes.
    ITreeNode* CurrentNode() const { return m_currentNode; }
    IDevice* PropertyDevice() const { return m_propertyDevice; }
    QWidget* PopupWindow() const { return m_popup; }
    int CurrentTheme() const { return m_currentTheme; }
    int FontHeight() const;
    std::size_t DeviceNodeCount() const { return m_deviceNodes.size(); }
    const std::vector<std::wstring>& ShownKeys() const { return m_shownKeys; }
    // What the start-up enumeration could not read (one line each, as the status pane showed them).
    const std::vector<std::wstring>& SkippedDevices() const { return m_skipped; }
    bool IsClosing() const { return m_closing; }

    // The message handler of hwnd() (tests call it through SendMessage).
    compat::winmsg::LRESULT OnWindowMessage(compat::winmsg::UINT message, compat::winmsg::WPARAM wParam,
                                            compat::winmsg::LPARAM lParam);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class ViewPane;
    friend class ViewPane;
    class DeviceTabToolbar;

    void CreateStatusBar();
    void CreateDockingPanes();
    void LoadStoredDevices();
    void ShowNotification(const QString& text);
    void OnNodeToolbar(ITreeNode* node);
    void ShowNodeTabs(ITreeNode* node);
    void RemoveShownTabs();
    void OnNodeSelect(ITreeNode* node);
    void OnNodeClosed(ITreeNode* node);
    void OnDeviceProperty(IDevice* device);
    void OnOpenView(ITreeNode* node);
    bool OnAddSearchedDevice(std::unique_ptr<DeviceEntry> entry);
    bool OnTreeItemText(std::uint64_t serial);
    void FloatActiveChild();
    void CloseActiveChild();
    void CloseOtherChildren();
    void PaneMenu(QDockWidget* pane, const QPoint& global);
    void DockIntoTab(QDockWidget* pane);
    bool PaneClosing(QDockWidget* pane);
    void PaneActivated(QDockWidget* pane);
    void ShowPane(int id, QWidget* content);
    void ClosePane(int id);
    DeviceNode* DeviceNodeOfSelection() const;
    std::string FontSizeFile() const;
    void SendNode(compat::winmsg::UINT message, ITreeNode* node);
    void CreateOnLineDialog();
    void NotifyOnLineDevices();

    App& m_app;
    DeviceManager* m_devices;
    std::unique_ptr<compat::winmsg::QtWindow> m_window;
    std::unique_ptr<DeviceTabToolbar> m_deviceTab;
    std::unique_ptr<FrameRibbon> m_ribbon;
    std::unique_ptr<DeviceDialogs> m_dialogs;
    QLabel* m_statusPane = nullptr;
    OrvixTabClientWnd* m_tabs = nullptr;
    DeviceTreeView* m_tree = nullptr;
    std::map<int, QPointer<QDockWidget>> m_panes;
    std::vector<std::unique_ptr<DeviceNode>> m_deviceNodes;
    int m_floatingPaneCounter = 1000;
    std::vector<std::wstring> m_shownKeys;
    int m_currentTheme = 32777;
    bool m_treeSync = true;
    ITreeNode* m_currentNode = nullptr;
    IDevice* m_propertyDevice = nullptr;
    QPointer<QWidget> m_popup;
    bool m_closing = false;
    bool m_canClose = true;
    bool m_closeInProgress = false;
    std::vector<std::wstring> m_skipped;
    QPointer<online::COnLineTestingDlg> m_online;
};

} // namespace shell

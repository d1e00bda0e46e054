#pragma once

// The online testing dialog: two analysers read side by side (device 1, device 2), one update of each
// joined into an online frame, the efficiency quotients derived from it, shown in the live list and, as
// the store settings say, stored as dated comma-separated lines.
//
// The main frame creates it once (hidden, modeless, with itself as parent) and shows it for its online
// test command; closing it only hides it. Everything runs on the user-interface thread except
// OnDeviceRecord, which runs on the two devices' acquisition threads: it fills that device's half of the
// frame and, once both halves are in, hands the frame to the user-interface thread (queued). A device
// that drops its connection while the test runs ends the test and shows the disconnection.

#include "app/shell/online/COnLineConfigurationDlg.h"
#include "app/shell/online/COnLineListView.h"
#include "app/shell/online/COnLineSaveCfgDlg.h"
#include "app/shell/online/COnLineStoreStateDlg.h"
#include "app/shell/online/OnLineFrame.h"
#include "app/shell/online/OnLineStore.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IDevice;
class QComboBox;
class QLabel;
class QPushButton;

namespace online {

// What the dialog needs of the main frame.
struct OnLineHost {
    // The devices of the device tree's nodes, in tree order (the main frame asks each node for
    // IID_DEVICE_NODE and that for its device); called on the user-interface thread.
    std::function<std::vector<IDevice*>()> devices;
    // A text for the main window's status bar (may be empty).
    std::function<void(const std::wstring&)> status;
};

// The requester and view name the dialog uses with the devices, and the view mode.
inline constexpr const wchar_t* kOnLineView = L"OnLineTestingView";
inline constexpr int kOnLineMode = 22;

class COnLineTestingDlg : public QDialog {
    Q_OBJECT
public:
    explicit COnLineTestingDlg(OnLineHost host, QWidget* parent = nullptr);
    ~COnLineTestingDlg() override;

    // The main frame's calls: after a device was added or deleted; whether a device may be deleted now
    // (0 while it is connected here, else 1).
    void NotifyDeviceListChanged();
    int CanRemoveDevice(const std::wstring& name) const;
    // Ends a running test and lets go of both devices; the main frame calls it before it deletes the
    // device tree's nodes (and with them the devices) on closing.
    void CloseTest();

    // The buttons: 1039 (connect / disconnect), 1035 (start), 1036 (stop), 1037 (formulas), 1034 (store
    // settings, modal).
    void OnConnectButton();
    void StartTest();
    void StopTest();
    void ShowFormulas();
    void ShowStoreSettings();
    // Ends the store run (the test goes on showing frames); also when a timed or counted store completes.
    void StopStore();

    // The data callback of both devices (acquisition threads).
    void OnDeviceRecord(const std::wstring& name, void* record);

    // For tests: called on the acquisition thread right after a device's half of the frame was written
    // (d = 0 or 1), before the half counts as filled. Set it only while no test runs.
    void SetFillHook(std::function<void(int)> hook) { m_fillHook = std::move(hook); }

    bool IsConnected() const { return m_connected; }
    bool IsRunning() const { return m_running.load(); }
    int FramesShown() const { return m_framesHandled; }
    QString StatusText() const;
    COnLineConfigurationDlg& Formulas() { return *m_formulas; }
    COnLineSaveCfgDlg& StoreSettingsDlg() { return *m_saveCfg; }
    COnLineListView& ListView() { return *m_list; }
    COnLineStoreStateDlg& StorePanel() { return *m_panel; }
    COnLineStoreManager& Store() { return *m_store; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RefreshDeviceList();
    void UpdateButtons();
    void ConnectDevices();
    void DisconnectDevices();
    void ReleaseDevices();
    void ClearCallbacks();
    void OnFrameReady(unsigned run);
    void OnDeviceLost(const std::wstring& name);
    void ShowStatus(const QString& text);
    void SetRunControls(bool running);
    QPushButton* Button(int id) const;

    OnLineHost m_host;
    COnLineConfigurationDlg* m_formulas = nullptr;
    COnLineSaveCfgDlg* m_saveCfg = nullptr;
    COnLineStoreStateDlg* m_panel = nullptr;
    COnLineListView* m_list = nullptr;
    std::unique_ptr<COnLineStoreManager> m_store;
    QComboBox* m_device1List = nullptr;
    QComboBox* m_device2List = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_progress = nullptr; // frames shown and the time of the last one

    std::vector<IDevice*> m_candidates;
    bool m_connected = false;
    bool m_refreshPending = true;
    bool m_placed = false;
    // Read on the acquisition threads.
    std::atomic<bool> m_running{false};
    IDevice* m_device[2] = {nullptr, nullptr};
    std::wstring m_name[2];
    std::string m_lostSubscription[2];
    DeviceLayout m_layout[2];

    // The hand-over of the frame: a device thread writes its half only after it cleared its slot flag;
    // the user-interface thread reads the frame only between the post and setting the flags again.
    OnLineFrame m_frame{};
    std::atomic<bool> m_slotFree[2] = {true, true};
    std::atomic<bool> m_slotFilled[2] = {false, false};
    std::atomic<bool> m_viewFree{true};
    // The run a posted frame belongs to: a frame still on its way when the test was stopped and started
    // again is the earlier run's and is dropped, leaving the new run's halves alone.
    std::atomic<unsigned> m_run{0};
    std::function<void(int)> m_fillHook;
    int m_framesHandled = 0;
};

} // namespace online

#pragma once

// The view object of the power-meter numeric list: its interfaces towards the host and the device, the
// settings pane and the list pane, and the start and stop of a store run.

#include "app/sdk/IDevice.h"
#include "app/sdk/IDisplay.h"
#include "app/sdk/IPMDevController.h"
#include "app/shell/sdk/IView.h"
#include "views/PMValuelist/StoreManager.h"
#include "views/host/PaneSwitchView.h"

#include <QPointer>

#include <atomic>
#include <memory>
#include <string>

namespace pmview {

class SaveCfgDlg;
class SubViewManager;
class SubNurmicView;
class CMainView;

// The requester name the view registers with at the device.
inline constexpr const wchar_t* kRequester = L"数值列表视图";
// How long a stop waits for the writers on the user-interface thread before it lets them finish alone.
inline constexpr int kStopWaitMs = 1500;

// The view object (the host's four parts: views::PaneSwitchView); its live run lets the meter's readings in
// while a store run is on.
class CMainView final : public views::PaneSwitchView {
public:
    CMainView();

    int CanClose(int force, int reserved) override;
    // IAnalysis
    void SetSource(void* source) override;
    // IQwDisplay: a power meter delivers through IPMView; Hide ends the event delivery.
    void Show(QwInfo*) override {}
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    void Hide() override;
    // IToolbar
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;
    // IPMView (acquisition thread)
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data) override;

    // The pane switch: 0 none (the reserved picture shows), 1 settings pane, 2 list pane.
    void ShowPane(int mode);
    void StopStoring();
    void OnSize(int cx, int cy) override;
    // The view window is being destroyed: no reading goes to its panes from now on.
    void OnWindowGoing() override;

    bool Running() const { return m_run.IsRunning(); }
    int PaneMode() const { return m_paneMode; }
    int Model() const { return m_model; }
    SaveCfgDlg* SettingsPane() const;
    SubViewManager* SplitFrame() const;
    StoreManager* Store() const { return m_store.get(); }

private:
    ~CMainView() override;
    bool PictureShown() const override { return !m_started; }
    void OnDeviceLost();
    void MarkStopped();

    QPointer<SaveCfgDlg> m_settings;
    QPointer<SubViewManager> m_split;
    std::atomic<SubNurmicView*> m_numeric{nullptr}; // read on the acquisition thread
    std::unique_ptr<StoreManager> m_store;
    IDevice* m_device = nullptr;
    IPMDevController* m_controller = nullptr;
    bool m_stopAvailable = false;
    bool m_started = false;
    int m_paneMode = 2;
    int m_model = 3;
};

} // namespace pmview

#pragma once

// The view object of the power-meter numeric list: its interfaces towards the host and the device, the
// settings pane and the list pane, and the start and stop of a store run.

#include "app/sdk/IDevice.h"
#include "app/sdk/IDisplay.h"
#include "app/sdk/IPMDevController.h"
#include "app/shell/sdk/IView.h"
#include "views/PMValuelist/StoreManager.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <shared_mutex>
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

class ViewWindow : public QWidget {
    Q_OBJECT
public:
    ViewWindow(CMainView* view, QWidget* parent);
    ~ViewWindow() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CMainView* m_view;
};

class CMainView final : public IAnalysis, public IQwDisplay, public IToolbar, public IPMView {
public:
    CMainView();

    // IBase (all four parts)
    bool QueryInterface(int id, void** out) override;
    // IView
    void Release() override;
    QWidget* Create(QWidget* parent) override;
    QWidget* GetHwnd() override;
    void Activate(int) override {}
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int force, int reserved) override;
    // IAnalysis
    void SetSource(void* source) override;
    void Start() override {}
    // IQwDisplay: a power meter delivers through IPMView; Hide ends the event delivery.
    int Attach(const void*, QwInfo*) override { return 1; }
    void Show(QwInfo*) override {}
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    void Hide() override;
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}
    // IToolbar
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;
    void OnShow(IToolbarCallback*) override {}
    // IPMView (acquisition thread)
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data) override;
    void OnADData(const Utility::SmartPtr<qw40::ADData>&) override {}

    // The pane switch: 0 none (the reserved picture shows), 1 settings pane, 2 list pane.
    void ShowPane(int mode);
    void StopStoring();
    void OnSize(int cx, int cy);
    void Draw(QPainter& painter);
    // The view window is being destroyed: no reading goes to its panes from now on.
    void OnWindowGoing();

    bool Running() const { return m_running.load(); }
    int PaneMode() const { return m_paneMode; }
    int Model() const { return m_model; }
    SaveCfgDlg* SettingsPane() const;
    SubViewManager* SplitFrame() const;
    StoreManager* Store() const { return m_store.get(); }

private:
    ~CMainView();
    void OnDevEvent(int event);
    void OnDeviceLost();
    void MarkStopped();
    void Post(std::function<void()> work);

    QPointer<ViewWindow> m_window;
    QPointer<SaveCfgDlg> m_settings;
    QPointer<SubViewManager> m_split;
    std::atomic<SubNurmicView*> m_numeric{nullptr}; // read on the acquisition thread
    std::unique_ptr<StoreManager> m_store;
    std::unique_ptr<QObject> m_poster; // receives work posted from other threads
    IDevice* m_device = nullptr;
    IPMDevController* m_controller = nullptr;
    std::atomic<bool> m_running{false};
    std::shared_mutex m_deliver; // held shared while a reading is handed on
    std::array<std::string, 4> m_subscriptions;
    bool m_subscribed = false;
    bool m_stopAvailable = false;
    bool m_started = false;
    int m_paneMode = 2;
    int m_model = 3;
    QPixmap m_reserved;
};

} // namespace pmview

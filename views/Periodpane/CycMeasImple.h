#pragma once

// The cycle view's implementation pane: it hosts the cycle display module (Roundel) through the
// display-module host base, keeps the cycle settings record it shares with the module (stored in the
// device's settings store, section "cycle"), drives the instrument's cycle-by-cycle measurement through
// the device's controller, and serves the ribbon and the control pane.
//
// Device events: SetSource attaches the view's live run to the device, which brings "connected" (7) and
// "disconnected" (8) to the pane's window. The subscriptions and the view's place in the device's display
// list end with the view (LeaveDevice, which the main view calls before it goes and the pane's destruction
// calls again): once it has returned the device neither calls back nor delivers frames to the view.
//
// Threads: OnFrame arrives on the device's acquisition thread and passes through the live run (a stop
// returns once no frame is being handled): it asks the controller for the cycle state there and hands the
// measurement's result frame to the module on that thread; a failure is posted to the window. The
// cycle-started flag and the frame counter are atomics; the hand-over and the display's re-creation at
// each show take the display lock. Everything else runs on the user-interface
// thread.

#include "terminal/Roundel/CycSettings.h"
#include "views/host/InvokeViewBase.h"
#include "views/host/LiveRun.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IDevice;
class QScrollBar;
class IBase;
class DisplayConfiger;
namespace device {
class IDevController;
}

namespace periodpane {

class CycMeasCtrlView;

// Binds values of the view to keys of the settings store's section "cycle".
class CycleSettingBinder {
public:
    CycleSettingBinder(DisplayConfiger* store, const char* section);
    void Bind(void* value, const char* defaultText, int kind, std::string key);
    void Load();
    void Save();

private:
    struct Binding {
        void* value;
        std::string defaultText;
        int kind; // 0 integer, 1 real
        std::string key;
    };
    DisplayConfiger* m_store;
    int m_section = 0;
    std::vector<Binding> m_bindings;
};

class CycMeasImple final : public views::CInvokeViewBase {
public:
    static constexpr const wchar_t* kViewName = L"周期波动视图";
    static constexpr int kViewMode = 4;
    static constexpr int kDeviceEventMessage = 1025;
    // Ribbon ids.
    enum Id : int {
        kStart = 101,
        kStop = 102,
        kSyncSource = 111,
        kSyncSlope = 112,
        kCycleCount = 113,
        kTimeout = 114,
        kColumnFunction = 131,
        kColumnElement = 132,
        kSelectedColumn = 133,
        kSelectedRow = 134,
        kFill = 135,
        kGraticule = 136,
        kScaleValues = 137,
        kLabels = 138,
        kSplit = 139,
        kDisplayData = 140,
        kDisplayType = 141,
        kTrendEnable = 150,
        kTrend = 151,
        kTrendFunction = 152,
        kTrendElement = 153,
    };

    CycMeasImple();
    ~CycMeasImple() override;

    int Attach(const void* hostTable, QwInfo* info) override;
    void Show(QwInfo* info) override;
    void OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame) override;
    void SetSource(void* source) override;
    void Activate(int on) override;
    bool IsRunning() const override { return m_run.IsRunning(); }
    void StopMeasure() override;
    void SetControlPane(QWidget* control) override;

    void LeaveDevice(IBase* view);
    void StartMeasure();
    void StopView();
    // The record to the module (code 0), with list positions mapped to codes when asked.
    int SendSettings();
    // The control pane's changes: column row's function or element (list position).
    void SetColumnFunction(int row, int function);
    void SetColumnElement(int row, int position);
    // Rebuilds the control pane's element lists from the installed elements.
    void RebuildControlPane();

    CycleSettings& Settings() { return m_settings; }
    const std::vector<int>& ElementMapping() const { return m_elementMapping; }
    int FrameCounter() const { return m_counter.load(); }
    bool CycleStarted() const { return m_cycleStarted.load(); }

protected:
    void FillRibbonList(int id, QAction* control) override;
    void UpdateRibbonControl(shell::CommandUpdate* update, QAction* control) override;
    void OnRibbonCommand(int id, QAction* control) override;
    // The module is laid out for at least 1000 x 674 (the instrument's screen): a smaller pane scrolls
    // over it with its scroll bars, and every resize or scroll places the module again.
    void resizeEvent(QResizeEvent* event) override;

private:
    void handleFrame(const Utility::SmartPtr<QwLiveFrame>& frame);
    // The view's side of a stop: the cycle is no longer awaited and the control pane is editable again.
    void leaveRun();
    void onCycleFailed();
    void buildMappings();
    bool elementInstalled(int element);
    int listPosition(int id, QAction* control) const;
    void sendSplitToggle();
    void placeModule();

    CycleSettings m_settings;
    int m_trendEnableChoice = 0; // 0 on, 1 off: the ribbon's "使能" of the selected trend
    int m_selectedTrend = 0;
    std::atomic<bool> m_cycleStarted{false};
    std::atomic<int> m_counter{0};
    std::vector<int> m_sourceMapping;  // list position -> source code
    std::vector<int> m_elementMapping; // list position -> element, then groups
    int m_sourcePosition = 0;
    int m_unitPosition = 0;
    views::LiveRun m_run{this, kViewName, kViewMode};
    device::IDevController* m_controller = nullptr;
    CycMeasCtrlView* m_ctrl = nullptr;
    std::unique_ptr<CycleSettingBinder> m_binder;
    // Keeps the hand-over of a result frame (acquisition thread) out of the display while a show makes it
    // again (window thread).
    std::mutex m_displayLock;
    bool m_active = false;
    QScrollBar* m_horizontal = nullptr;
    QScrollBar* m_vertical = nullptr;
};

} // namespace periodpane

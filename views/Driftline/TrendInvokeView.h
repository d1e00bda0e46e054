#pragma once

// The trend view's implementation pane: one to four chart panes stacked over the full width, the trend
// engine drawing in them, the live reading of the device in the trend mode, and the ribbon's commands.
//
// Threads: OnData arrives on the device's acquisition thread. It takes a frame only while the live run is
// on (a stop returns once no frame is being taken) and while no frame waits (the pending flag), copies it
// into the engine and posts the processing to this pane; a frame that finds the previous one pending is
// dropped. The live run brings the device's events to the pane; its subscriptions end with the view
// (LeaveDevice, which the main view calls before it goes).

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "views/Driftline/TrendEngine.h"
#include "views/host/LiveAnalysisPane.h"
#include "views/host/LiveRun.h"
#include "views/host/StorageRun.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>

class IDevice;
class IBase;
class QAction;
namespace device {
class IDevController;
}

namespace driftline {

class TrendCtrlView;

class CTrendInvokeView final : public views::LiveAnalysisPane, public IQw750Display {
public:
    static constexpr const wchar_t* kViewName = L"趋势视图";
    static constexpr int kViewMode = 9;
    // Ribbon ids.
    static constexpr int kStart = 7001;
    static constexpr int kStop = 7002;
    static constexpr int kStorage = 7003;
    static constexpr int kStoreContent = 7005;
    static constexpr int kScreens = 128;
    static constexpr int kTimeBase = 129;
    static constexpr int kShowLabels = 130;
    static constexpr int kPointMode = 131;
    static constexpr int kGraticule = 132;
    static constexpr int kScaleValues = 133;
    static constexpr int kClear = 134;
    static constexpr int kAutoScale = 135;
    static constexpr int kFollowTime = 136;

    CTrendInvokeView();
    ~CTrendInvokeView() override;

    bool QueryInterface(int id, void** out) override;
    bool IsRunning() const override { return m_run.IsRunning(); }
    void StopMeasure() override;
    void SetControlPane(QWidget* control) override;

    // IQw750Display
    int Attach(const void*, IQwInfo*) override { return 1; }
    void Show(IQwInfo* info) override;
    void OnData(const void* bytes, int length) override;
    void Hide() override {}
    int OnKey(int) override { return 1; }
    void OnChange(int, void*) override {}

    // IToolbar
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;

    // IAnalysis (the view's frame passes Activate and SetSource)
    void SetSource(void* source) override;

    void LeaveDevice(IBase* view);
    void StartMeasure();
    // The stop of a run (停止, and the view's close): a storage run of the instrument is reset, the live
    // reading ends, and the download of the stored files is offered.
    void Stop();
    // The end of the live reading: the device's StopView, running cleared, the control pane unlocked.
    void StopView();

    trend::CQwSubdisplay& Engine() { return *m_engine; }
    IDevice* Device() const { return m_run.Device(); }
    IQwInfo* Info() const { return m_info; }
    int ElementCount() const { return m_elements; }
    int GroupCount() const { return m_groups; }
    int MotorCount() const { return m_motors; }
    bool ElementInstalled(int element) const;
    // Frames the acquisition thread dropped because the previous one was still waiting.
    long DroppedFrames() const { return m_dropped.load(); }
    // Sets the screen count from the ribbon or a test (0-3): panes made or destroyed, traces re-dealt.
    void ChooseScreens(int index);
    bool TerminalStorageWanted() const { return m_storageRun.Wanted(); }
    bool StorageStarted() const { return m_storageRun.Started(); }
    views::TerminalStorage& Storage() { return m_storageRun.Storage(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnConnected();
    void ProcessPending();
    void LayoutPanes();
    void ReadDeviceFacts();

    std::unique_ptr<trend::CQwSubdisplay> m_engine;
    std::array<QWidget*, trend::kMaxScreens> m_panes{};
    views::LiveRun m_run{this, kViewName, kViewMode};
    device::IDevController* m_controller = nullptr;
    IQwInfo* m_info = nullptr;
    TrendCtrlView* m_ctrl = nullptr;
    std::atomic<bool> m_pending{false};
    std::atomic<long> m_dropped{0};
    std::atomic<unsigned> m_rateMs{0};
    bool m_built = false;
    views::StorageRun m_storageRun;
    // The storage content kind (0 values, 1 waveform, 2 both) of command 7005; the start stores values and
    // waveforms whatever it is.
    int m_storeContent = 0;
    int m_elements = 7;
    int m_groups = 3;
    int m_motors = 0;
};

} // namespace driftline

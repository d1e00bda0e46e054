#pragma once

// The waveform view's implementation pane: the waveform display over the pane, the channel table, the
// live reading of a QW750 (in its waveform mode) or of a power meter, the channel ranges, time window and
// trigger settings of the analyser, and the ribbon's commands.
//
// Threads: OnData (QW750) and OnADData (power meters) arrive on the device's acquisition thread. Each takes
// an update only while the live run is on (a stop returns once no update is being taken) and while no update
// waits (the pending flag), copies its samples into new sample data and posts them to the pane; an update
// that finds the previous one pending is dropped and counted, so nothing waits on the acquisition thread.
// Every controller exchange is made under the view's mutex, because the time-window update runs on a worker
// thread of its own. The live run brings the device's events to the pane; their subscriptions end with the
// view (LeaveDevice).

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "data/CQwDataContainer.h"
#include "views/Tracepane/WaveformDisplay.h"
#include "views/host/LiveAnalysisPane.h"
#include "views/host/LiveRun.h"

#include <QTimer>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IDevice;
class IBase;
class IPMDevController;
namespace device {
class IDevController;
}

namespace tracepane {

class WaveformCtrlView;

class CWaveformInvokeView final : public views::LiveAnalysisPane, public IQw750Display, public IPMView {
public:
    static constexpr const wchar_t* kViewName = L"波形视图";
    // Ribbon ids.
    static constexpr int kStart = 7001, kStop = 7002;
    static constexpr int kAutoAmplitude = 200, kShowLabels = 201, kShowGrid = 202, kLines = 203,
                         kPoints = 204;
    static constexpr int kScreens = 206, kAssignScreens = 207, kDefaultColours = 208, kAutoTime = 209;
    static constexpr int kAutoWindow = 212;
    static constexpr int kTriggerMode = 300, kTriggerSource = 301, kTriggerSlope = 302, kTriggerLevel = 303;
    static constexpr int kTriggerGroup = 10503;

    CWaveformInvokeView();
    ~CWaveformInvokeView() override;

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

    // IPMView
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>&) override {}
    void OnADData(const Utility::SmartPtr<qw40::ADData>& data) override;

    // IToolbar
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;

    // IAnalysis (the view's frame passes Activate and SetSource)
    void SetSource(void* source) override;

    void LeaveDevice(IBase* view);
    void StartMeasure();
    void StopView();

    // The channel table and options (the channel pane's and the tests' way in).
    WaveformLayout& Layout() { return m_layout; }
    CWaveformDisplay& Display() { return *m_display; }
    bool IsPowerMeter() const { return m_powerMeter; }
    int ElementCount() const { return m_elements; }
    int MotorCards() const { return m_layout.motorCards; }
    bool ElementAvailable(int element) const;
    int ScreenIndex() const { return m_screenIndex; }
    void ChooseScreens(int index);
    void AssignScreens();
    void RestoreColours();
    // Sets every power channel (group check) or motor channel shown.
    void ShowAllPower(bool shown);
    void ShowAllMotor(bool shown);
    void RefreshDisplay() { m_display->Refresh(false, false); }
    // Trigger level in percent after a spin or an edit (clamped to 0-100), sent to the instrument.
    void SetTriggerLevel(int level);
    int TriggerLevel() const { return m_triggerLevel; }
    long DroppedFrames() const { return m_dropped.load(); }
    unsigned UpdateInterval() const { return m_rateMs.load(); }
    // The instrument's time window (ms) the next updates are placed in.
    int WindowStart() const { return m_windowStart.load(); }
    int WindowLength() const { return m_windowLength.load(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Update {
        std::shared_ptr<QWSampleData> sample;
        std::shared_ptr<QWMotorData> motor;
    };
    // The device's events: the installed elements are read again and the next update is a first one.
    void OnConnected();
    void OnEnded();
    void TakeData(const void* bytes, int length);
    void TakeADData(const Utility::SmartPtr<qw40::ADData>& data);
    void TakeUpdate(Update update);
    void ReadInstalled();
    void ReadChannelRanges();
    void ReadRate();
    void OnWindowTimer();
    void UpdateTimeWindow(bool autoWindow, double lo, double hi, int rate);
    void SendTrigger(int id, int value);
    void ReadTrigger();

    WaveformLayout m_layout;
    std::unique_ptr<CWaveformDisplay> m_display;
    views::LiveRun m_run{this, kViewName, 1};
    device::IDevController* m_controller = nullptr;
    IPMDevController* m_pm = nullptr;
    IQwInfo* m_info = nullptr;
    bool m_powerMeter = false;
    bool m_qw45 = false;
    WaveformCtrlView* m_ctrl = nullptr;
    // Every controller exchange (window thread and the time-window worker).
    std::recursive_mutex m_mutex;
    std::atomic<bool> m_pending{false};
    std::atomic<long> m_dropped{0};
    std::atomic<unsigned> m_rateMs{1000};
    std::atomic<int> m_windowStart{0}, m_windowLength{0};
    std::shared_ptr<std::array<bool, 8>> m_installed;
    int m_elements = 7;
    bool m_showLabels = true, m_showGrid = true, m_autoWindow = false;
    int m_pointMode = 0;
    int m_screenIndex = 0;
    int m_triggerMode = 0, m_triggerSource = 0, m_triggerSlope = 0, m_triggerLevel = 0;
    bool m_firstFrame = true;
    double m_accumulated = 0;
    bool m_windowPending = false;
    QTimer m_windowTimer;
    std::thread m_windowWorker;
    // Parsing of the QW750 updates, acquisition thread only.
    std::vector<std::uint8_t> m_frame;
    data::CQwDataContainer m_container;
};

} // namespace tracepane

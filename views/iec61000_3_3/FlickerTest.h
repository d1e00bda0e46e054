#pragma once

// The flicker test view's part that drives the analyser (COrvixFlickerTest): it connects the device for the
// view, brings the analyser into its flicker mode, sends the test's limits, periods and units through the
// device's controller, starts the measurement, and stops and releases everything again. It is also the
// small modal dialog "初始化测试" shown while the analyser prepares: it closes by itself when the analyser
// reports that it is ready (state 3) or after 60 counted update seconds, and gives up after 90 seconds.
//
// User-interface thread, except the three state queries, which the view's data path also calls on the
// device's acquisition thread (they only read the controller).

#include "views/iec61000_3_3/core/FlickerSettings.h"

#include <QDialog>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class IDevice;
class QProgressBar;
class QTimer;

namespace device {
class IDevController;
}

namespace glimmer33 {

inline constexpr int FLICKER_VIEW_MODE = 5;
inline constexpr const wchar_t* kRequester = L"IEC61000-3-3";

// The analyser's flicker states as the controller reads them.
inline constexpr int kStateInitialising = 1;
inline constexpr int kStateWaitingNext = 2; // the dmax test: a switching is done, the next start awaited
inline constexpr int kStateRunning = 3;

class COrvixFlickerTest : public QDialog {
public:
    explicit COrvixFlickerTest(QWidget* parent = nullptr);

    // 1 when the analyser took the start, 2 when the device could not be connected, 0 otherwise (the
    // reason has been shown). Units the analyser has no card for are left out of `units`.
    int StartFlickerTest(IDevice* device, const FlickerSettings& settings,
                         std::array<uint8_t, kMaxUnits>& units);
    // 1 with the installed units and the unit count written, 2 when the device could not be connected, 0
    // without a device or a controller.
    int QueryUnits(IDevice* device, std::array<uint8_t, kMaxUnits>& units, int& unitCount);
    // Resets a running measurement, leaves the flicker mode and releases the device.
    void StopFlickerTest();

    // One step of the initialisation wait, for every update counted during it; false once the dialog ended
    // (or without a controller).
    bool OnInitUpdate(unsigned seconds);

    int GetTestState();
    int GetMeasuredCount();
    int GetPeriodTime();

    bool InitDone() const { return m_initDone; }
    void SetInitDone(bool done) { m_initDone = done; }
    // Called by StopFlickerTest: the view clears its running flag.
    void SetStoppedCallback(std::function<void()> stopped) { m_stopped = std::move(stopped); }
    int UnitCount() const { return m_unitCount; }
    int Progress() const;

    int exec() override;
    void reject() override;

private:
    device::IDevController* Controller();
    void ResetIfRunning();
    void TimedOut();

    std::atomic<IDevice*> m_device{nullptr};
    std::atomic<bool> m_initDone{false};
    int m_unitCount = 6;
    std::function<void()> m_stopped;
    QProgressBar* m_progress = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace glimmer33

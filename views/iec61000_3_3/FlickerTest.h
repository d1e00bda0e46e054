#pragma once

// The flicker test view's part that drives the analyser (COrvixFlickerTest): on an analyser that the test
// run's session has brought into its flicker mode it sends the test's limits, periods and units through the
// device's controller and starts the measurement; it resets a running measurement and releases the device
// again. It is also the
// small modal dialog "初始化测试" shown while the analyser prepares: it closes by itself when the analyser
// reports that it is ready (state 3) or after 60 counted update seconds, and gives up after 90 seconds.
//
// User-interface thread.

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

    // On a connected analyser in the flicker mode: true when it took every setting and the start; false
    // with the reason shown to the user and given in error. Units the analyser has no card for are told and
    // left out.
    bool ApplySettings(IDevice& device, const FlickerSettings& settings, std::wstring& error);
    // 1 with the installed units and the unit count written, 2 when the device could not be connected, 0
    // without a device or a controller.
    int QueryUnits(IDevice* device, std::array<uint8_t, kMaxUnits>& units, int& unitCount);
    // Resets a running measurement, lets the view end its run (which leaves the flicker mode) and releases
    // the device.
    void StopFlickerTest();
    void ResetIfRunning();

    // One step of the initialisation wait, for every update counted during it; false once the dialog ended
    // (or without a controller).
    bool OnInitUpdate(unsigned seconds);

    int GetTestState();
    int GetMeasuredCount();
    int GetPeriodTime();

    bool InitDone() const { return m_initDone; }
    void SetInitDone(bool done) { m_initDone = done; }
    // Called by StopFlickerTest between the reset and the release: the view ends its run.
    void SetStoppedCallback(std::function<void()> stopped) { m_stopped = std::move(stopped); }
    int UnitCount() const { return m_unitCount; }
    int Progress() const;

    int exec() override;
    void reject() override;

private:
    device::IDevController* Controller();
    void TimedOut();

    std::atomic<IDevice*> m_device{nullptr};
    std::atomic<bool> m_initDone{false};
    int m_unitCount = 6;
    std::function<void()> m_stopped;
    QProgressBar* m_progress = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace glimmer33

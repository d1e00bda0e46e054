#pragma once

// The storage cycle the portable-inverter view runs on the attached analyser after every successful open:
// it registers "Fieldvane", sets the storage up for a manual 10 s record of numbers and waveforms at 500 ms,
// starts it, and stops it 10 s later. The wait is a single-shot timer, so the windows paint meanwhile;
// everything runs on the user-interface thread.
//
// A step whose failure the cycle notes gives its text; a failure of the manual mode, the stored items,
// the rate, the start or the stop ends the cycle there with the device state 0. When the cycle has ended
// the texts of its failed steps are shown in one warning ("提示") and logged, then the finish function runs.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class IDevice;

namespace device {
class IDevController;
}

namespace fieldvane {

class StorageCycle final : public QObject {
public:
    // Milliseconds between the start and the stop of the storage.
    static constexpr int kStorageMs = 10000;

    StorageCycle() = default;
    // Runs the cycle on device (nothing happens without one); finished runs once when the cycle has
    // ended, also when it ended early. A cycle that is still running is not started again.
    void Run(IDevice* device, std::function<void()> finished);
    bool Running() const { return m_running; }
    // The texts of the failed steps of the last cycle, in order.
    const std::vector<std::wstring>& Failures() const { return m_failures; }
    // Milliseconds from the storage's start to its stop in the last cycle (-1 when it never stopped).
    qint64 StoredMs() const { return m_storedMs; }

private:
    void Stop();
    void End();
    // Runs one step: true to go on.
    bool Step(int result, const wchar_t* text, bool ends);

    IDevice* m_device = nullptr;
    device::IDevController* m_controller = nullptr;
    std::function<void()> m_finished;
    std::vector<std::wstring> m_failures;
    QTimer m_wait;
    QElapsedTimer m_storing; // from the start of the storage
    qint64 m_storedMs = -1;
    bool m_running = false;
};

} // namespace fieldvane

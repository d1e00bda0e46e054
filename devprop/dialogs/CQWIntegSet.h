#pragma once

// The analysers' integration dialog ("积分设置"): shows and sets the integration mode, the timer and the
// real-time start and end of a scheduled integration, and starts, stops and resets the integration. Every
// field goes to the instrument right after its change and is read back at once; the integration state
// decides what can be edited. It works only while the instrument shows a normal display mode.

#include "app/scpi/QwCommandText.h"

#include <QDialog>

#include <array>

class IDevice;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace device {
class IDevController;
}

namespace devprop {

class CQWIntegSet : public QDialog {
public:
    explicit CQWIntegSet(QWidget* parent = nullptr);

    void SetDevice(IDevice* device) { m_device = device; }
    int exec() override;

    // The display modes in which integration may be set: numeric, wave, vector, integration, motor, bar,
    // trend, math and the split views of numeric, wave, bar, trend and math.
    static bool IsNormalDisplayMode(int mode);

private:
    enum class Change { Edit, FocusLost };
    using DateFields = std::array<QLineEdit*, 6>; // year, month, day, hour, minute, second

    bool Fill();
    // The gates before every action; false (after telling the user where the Part says so) to stop.
    bool PassGates();
    void ApplyEnableRules();
    void ShowValues();
    void OnMode(int position);
    void OnTimer(QLineEdit* edit, Change change);
    void OnRealTime(bool start, QLineEdit* edit, Change change);
    void OnStart();
    void OnStop();
    void OnReset();
    void ReadState();

    IDevice* m_device = nullptr;
    device::IDevController* m_controller = nullptr;
    int m_mode = 0;
    int m_hours = 0, m_minutes = 0, m_seconds = 0;
    SCPI_COMM::QwDateTime m_start, m_end;
    int m_state = 0; // 0 error, 1 reset, 2 running, 3 stopped, 4 ready, 5 time up

    QComboBox* m_modeList = nullptr;
    std::array<QLineEdit*, 3> m_timer{};
    DateFields m_startFields{}, m_endFields{};
    QPushButton* m_startButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_resetButton = nullptr;
};

} // namespace devprop

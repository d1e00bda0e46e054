#pragma once

// The range dialog ("量程设置"): per element or for all elements, the voltage range, the current range of
// the input the element measures on (direct or external sensor), the external-sensor switch, and the
// range configurations (the ranges each input may step through), each sent at once.

#include "devprop/dialogs/DialogCommon.h"

#include <QDialog>

#include <map>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace devprop {

class CRangeDlg : public QDialog {
public:
    CRangeDlg(IDevice* device, device::IDevController* controller, QWidget* parent = nullptr);

private:
    enum Config { Voltage = 0, Current = 1, Sensor = 2 };
    struct ConfigGroup {
        QComboBox* elements = nullptr;
        QLabel* label = nullptr;
        std::map<int, QCheckBox*> boxes; // by check id
    };

    std::span<const RangeCheckItem> CurrentTable(int element) const;
    std::span<const RangeCheckItem> ConfigTable(Config config, int element) const;
    bool CardsDiffer() const;
    // The element measures on its external sensor (true), its direct input (false), or cannot tell.
    std::optional<bool> OnSensor(int element);
    std::optional<float> CurrentRange(int element, bool sensor);
    std::optional<std::vector<float>> ReadConfig(Config config, int element);

    void ShowVoltage(int element);
    void ShowCurrent(const std::vector<int>& elements);
    void ShowConfig(Config config, int element);
    void ClearCurrent(bool disable);

    void OnVoltageElement();
    void OnCurrentElement();
    void OnConfigElement(Config config);
    void OnVoltageChosen(int position);
    void OnCurrentChosen(int position);
    void OnSensorSwitch(bool on);
    void OnApplyConfig(Config config);

    IDevice* m_device;
    device::IDevController* m_controller;
    Installed m_installed{};
    std::array<bool, 7> m_highCard{}; // the element's card is rated 50 A
    QComboBox* m_voltageElements = nullptr;
    QComboBox* m_voltageRanges = nullptr;
    QLabel* m_voltageLabel = nullptr;
    QComboBox* m_currentElements = nullptr;
    QComboBox* m_currentRanges = nullptr;
    QLabel* m_currentLabel = nullptr;
    QRadioButton* m_sensorOn = nullptr;
    QRadioButton* m_sensorOff = nullptr;
    ConfigGroup m_configs[3];
};

} // namespace devprop

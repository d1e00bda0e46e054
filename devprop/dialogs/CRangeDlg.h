#pragma once

// The range dialog ("量程设置"): per element or for all elements, the voltage range, the current range of
// the input the element measures on (direct or external sensor), the external-sensor switch, and the
// range configurations (the ranges each input may step through), each sent at once.

#include "devprop/dialogs/DialogCommon.h"
#include "devprop/dialogs/RangeGroups.h"

#include <QDialog>

namespace devprop {

class CRangeDlg : public QDialog {
public:
    CRangeDlg(IDevice* device, device::IDevController* controller, QWidget* parent = nullptr);

private:
    using Config = RangeGroups::Config;
    static constexpr Config Voltage = RangeGroups::Voltage;
    static constexpr Config Current = RangeGroups::Current;
    static constexpr Config Sensor = RangeGroups::Sensor;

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

    void OnVoltageElement();
    void OnCurrentElement();
    void OnConfigElement(Config config);
    void OnVoltageChosen(int position);
    void OnCurrentChosen(int position);
    // What the shared sends of the range groups need of this window.
    RangeWindow Window();
    void OnSensorSwitch(bool on);
    void OnApplyConfig(Config config);

    IDevice* m_device;
    device::IDevController* m_controller;
    Installed m_installed{};
    std::array<bool, 7> m_highCard{}; // the element's card is rated 50 A
    RangeGroups m_groups;
};

} // namespace devprop

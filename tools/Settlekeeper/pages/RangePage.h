#pragma once

// The range page of the configuration sheet: per element or for all elements the voltage range, the
// current range of the input the element measures on (direct or external sensor) with the sensor switch,
// and the three range configurations. The range rules are the range dialog's own
// (devprop/dialogs/RangeRules.h); every value shown is stored in the record the next export writes.

#include "devprop/OptionTables.h"
#include "devprop/dialogs/RangeGroups.h"
#include "tools/Settlekeeper/pages/RatePages.h"

#include <optional>

namespace settlekeeper {

class COneKeyCfgRangePage final : public OneKeyPage {
public:
    explicit COneKeyCfgRangePage(OneKeyCfgRecord* record);
    void Init() override;

private:
    using Config = devprop::RangeGroups::Config;
    static constexpr Config Voltage = devprop::RangeGroups::Voltage;
    static constexpr Config Current = devprop::RangeGroups::Current;
    static constexpr Config Sensor = devprop::RangeGroups::Sensor;

    std::span<const devprop::RangeCheckItem> ConfigTable(Config config, int element) const;
    bool BoardsDiffer() const;
    // 1 the element measures on its external sensor, 2 on its direct input, 0 unknown; stores the switch.
    int QueryCurrentMode(int element);
    std::optional<float> CurrentRange(int element, int mode);
    std::optional<std::vector<float>> ReadConfig(Config config, int element);

    void ShowVoltageRange(int element);
    void ShowCurrentRange(const std::vector<int>& elements);
    void ShowConfig(Config config, int element);

    void OnVoltageElement();
    void OnCurrentElement();
    void OnConfigElement(Config config);
    void OnVoltageChosen(int row);
    void OnCurrentChosen(int row);
    // What the shared sends of the range groups need of this window.
    devprop::RangeWindow Window();
    void OnSensorSwitch(bool on);
    void OnApplyConfig(Config config);

    std::array<bool, 7> m_highCard{}; // the element's board is the 50 A one
    devprop::RangeGroups m_groups;
};

} // namespace settlekeeper

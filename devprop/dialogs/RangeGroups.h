#pragma once

// The range controls the range dialog and the one-key tool's range page both show, built and shown one
// way: the voltage range group, the current/sensor range group with the sensor switch, and the three range
// configuration groups (voltage, current, sensor), each with its element list, its check box per range and
// the ranges in force. What is read from or sent to the instrument, and when, is each window's own.

#include "devprop/OptionTables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace device {
class IDevController;
}

namespace devprop {

// The list's rows: the table's texts, filled without a choice reaching the instrument.
void FillRanges(QComboBox* list, std::span<const RangeCheckItem> table);

struct RangeConfigGroup {
    QComboBox* elements = nullptr;
    QLabel* label = nullptr;
    QPushButton* apply = nullptr;
    std::map<int, QCheckBox*> boxes; // by check id
};

class RangeGroups {
public:
    enum Config { Voltage = 0, Current = 1, Sensor = 2 };

    // Builds the groups on window into outer: the voltage and current groups side by side, then the
    // configuration groups, titled titles, inside a frame titled frame (none when null). The current
    // configuration group has one box per range of both current tables.
    void Build(QWidget* window, QVBoxLayout* outer, const std::array<const char*, 3>& titles,
               const char* frame);

    // Every element list, the voltage and current groups' first.
    std::array<QComboBox*, 5> ElementLists() const;

    // The voltage range at row of the voltage table, selected and shown in force.
    void ShowVoltage(int row);
    void ClearVoltage();
    // The current list filled with table, row (when not -1) selected and shown in force, and the switch.
    void ShowCurrent(std::span<const RangeCheckItem> table, int row, bool sensor);
    // Nothing chosen or shown in the current group; disable leaves its list disabled.
    void ClearCurrent(bool disable);
    // The configuration's boxes checked for the values table holds, and their texts shown in force.
    void ShowConfig(Config config, std::span<const RangeCheckItem> table, const std::vector<float>& values);
    void UncheckConfig(Config config);
    // Unchecked and nothing in force shown.
    void ClearConfig(Config config);
    // The values of table whose boxes are checked, in table order.
    std::vector<float> CheckedRanges(Config config, std::span<const RangeCheckItem> table) const;

    QComboBox* voltageElements = nullptr;
    QComboBox* voltageRanges = nullptr;
    QLabel* voltageLabel = nullptr;
    QComboBox* currentElements = nullptr;
    QComboBox* currentRanges = nullptr;
    QLabel* currentLabel = nullptr;
    QRadioButton* sensorOn = nullptr;
    QRadioButton* sensorOff = nullptr;
    RangeConfigGroup configs[3];
};

// The instrument's calls both windows make for a configuration and a current range, by the group they
// serve: 0 when the instrument answered or took it.
int GetRangeConfig(device::IDevController& controller, RangeGroups::Config config, int element,
                   std::vector<float>& values);
int SetRangeConfig(device::IDevController& controller, RangeGroups::Config config, int element,
                   const std::vector<float>& ranges);
// The current range of the element's sensor input (sensor) or its direct one.
int GetCurrentRange(device::IDevController& controller, int element, bool sensor, float& value);

// A window's side of the steps below: its controller while it is connected (null otherwise), the installed
// elements (flag n-1 for element n), whether its boards differ in kind, and how it reads the current ranges
// of elements and a configuration of an element and shows them.
struct RangeWindow {
    device::IDevController* controller = nullptr;
    const std::array<std::uint8_t, 7>* installed = nullptr;
    std::function<bool()> boardsDiffer;
    std::function<void(const std::vector<int>&)> showCurrent;
    std::function<std::span<const RangeCheckItem>(RangeGroups::Config, int)> configTable;
    std::function<std::optional<std::vector<float>>(RangeGroups::Config, int)> readConfig;
    std::function<void(RangeGroups::Config, int)> showConfig;
    // Over boards that differ nothing is shown; a window that keeps each element's switch reads it here
    // (may be empty).
    std::function<void(int)> readSwitch;
};

// The sensor switch sent for the installed elements of the current group's list, then read back: over
// every element of boards that differ the current group is cleared and left disabled instead. A lost
// connection or a refused element ends it with its box.
void SendSensorSwitch(RangeGroups& groups, const RangeWindow& window, bool on);
// The checked ranges of a configuration group sent for the installed elements of its list, then read
// back. The current configuration of every element over boards that differ is refused (its boxes
// unchecked).
void ApplyRangeConfig(RangeGroups& groups, const RangeWindow& window, RangeGroups::Config config);
// The configuration of the installed elements of a configuration group's list shown. Over every element it
// is shown only where they agree (elements without one aside), and over boards that differ the current
// configuration is not shown at all: the group is cleared instead.
void ShowConfigElements(RangeGroups& groups, const RangeWindow& window, RangeGroups::Config config);

} // namespace devprop

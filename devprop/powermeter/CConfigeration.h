#pragma once

// The power meters' range configuration dialog (7006): which of the seven voltage, thirteen current and
// ten external-sensor ranges take part in range selection. The ranges and their labels follow the crest
// factor (3 or 6); the in-use flags belong to the power-meter window's range tables, which its range menus
// show too. The dialog reads the flags into its boxes when the crest factor changes, follows a menu's
// change (message 1056), writes the boxes back on OK and tells the window (which sets its menus' marks).
// Modeless, without a parent, kept for the window's lifetime.

#include "devprop/RangeMenus.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class IPMDevController;
class QCheckBox;
class QComboBox;

namespace compat::winmsg {
class QtWindow;
}

namespace devprop {

class CConfigeration : public QDialog {
public:
    static constexpr int kVoltageBoxes = 7, kCurrentBoxes = 13, kSensorBoxes = 10;

    // afterOk: what the window does after OK (message 1055: set the menus' marks from the flags).
    CConfigeration(RangeMenus& ranges, std::function<void()> afterOk);
    ~CConfigeration() override;

    void SetController(IPMDevController* controller) { m_controller = controller; }
    // Relabels the boxes and reads their states from the flags of the crest factor's tables; nothing when
    // the crest factor is the one applied last; labels and states stay for a crest factor other than 3, 6.
    void UpdateRangeLabels(int crestFactor);
    std::optional<int> AppliedCrestFactor() const { return m_applied; }
    // The window that message 1056 reaches.
    compat::winmsg::HWND MessageWindow() const;
    // The box of a group (1 voltage, 2 current, 3 sensor) at a position counted from the smallest range.
    QCheckBox* Box(int kind, int position) const;

    void OnUseRangeConfig();
    void OnAllDefaults();
    void OnOkClicked();

private:
    std::vector<RangeEntry>* TableOf(int kind, int crestFactor);
    void EnableRangeControls();
    void DisableRangeControls();
    void CheckAllRanges();
    void OnRangeStateChanged(int position, int kind);

    RangeMenus& m_ranges;
    std::function<void()> m_afterOk;
    IPMDevController* m_controller = nullptr;
    std::optional<int> m_applied;
    std::array<std::vector<QCheckBox*>, 3> m_boxes; // by kind - 1, smallest range first
    std::array<QComboBox*, 3> m_jumps{};
    QCheckBox* m_use = nullptr;
    std::unique_ptr<compat::winmsg::QtWindow> m_messages;
};

} // namespace devprop

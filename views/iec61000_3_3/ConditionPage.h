#pragma once

// The measurement-condition page of the settings dialog (dialog 6306): per unit the voltage and current
// ranges, the current sensor with its range and ratio, the frequency and line filters and the scaling with
// its transformer ratios and factor. The page stays hidden (the test does not send these conditions to the
// analyser): it keeps the block at its defaults, with the units in step with the analyser's, and every
// settings record, .c33 and .f33 file carries the block. Its controls keep their offsets from the page's
// centre when it is resized. User-interface thread only.

#include "views/iec61000_3_3/core/FlickerSettings.h"

#include <QWidget>

#include <array>
#include <map>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabBar;

namespace glimmer33 {

class CQWMeasurementConditionSet : public QWidget {
public:
    explicit CQWMeasurementConditionSet(QWidget* parent = nullptr);

    // unitUsed and the unit flags follow the analyser's units; the check boxes of units 1 to 6 are enabled
    // by them, and there is one tab "单元%d" per present unit.
    void SetUnits(const std::array<uint8_t, kMaxUnits>& units);
    const MeasurementConditions& Conditions() const { return m_conditions; }
    QTabBar* Tabs() const { return m_tabs; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowUnit(int unit);

    MeasurementConditions m_conditions = MeasurementConditions::Defaults();
    std::array<int, kMaxUnits> m_unitFlags{};
    std::array<QCheckBox*, 6> m_unitBoxes{};
    std::map<int, QComboBox*> m_combos;
    std::map<int, QLineEdit*> m_edits;
    QTabBar* m_tabs;
    std::map<QWidget*, int> m_offsets; // left edge from the page's centre
    bool m_remembered = false;
};

} // namespace glimmer33

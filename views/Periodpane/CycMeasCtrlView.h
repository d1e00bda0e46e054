#pragma once

// The cycle view's control pane: a seven-row table ("列编号", "测试项", "单元/组") that picks the measured
// function and the element or wiring group of each result column of the display. Each change goes to the
// implementation pane, which sends the settings record to the module. User-interface thread.

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"

#include <array>
#include <vector>

namespace compat::ui {
class CPropertyItemCombo;
}

namespace periodpane {

class CycMeasImple;

class CycMeasCtrlView final : public compat::ui::ReportControl, public compat::ui::IComboChangedNotify {
public:
    enum Kind : int { kFunction = 1, kElement = 2 };
    static constexpr int kRows = 7;

    explicit CycMeasCtrlView(CycMeasImple* pane, QWidget* parent = nullptr);

    void OnComboChanged(const compat::ui::ItemChangeInfo& info) override;
    // The element lists: "单元%d" for each installed element (elements, numbered from 1), then the groups.
    void SetElements(const std::vector<int>& installed, int groups);
    void SetSelections(const std::array<int, kRows>& functions, const std::array<int, kRows>& positions);
    void SetReadOnly(bool readOnly);

    compat::ui::CPropertyItemCombo* FunctionCell(int row) const
    {
        return m_functions[static_cast<std::size_t>(row)];
    }
    compat::ui::CPropertyItemCombo* ElementCell(int row) const
    {
        return m_elements[static_cast<std::size_t>(row)];
    }

private:
    CycMeasImple* m_pane;
    std::array<compat::ui::CPropertyItemCombo*, kRows> m_functions{};
    std::array<compat::ui::CPropertyItemCombo*, kRows> m_elements{};
};

} // namespace periodpane

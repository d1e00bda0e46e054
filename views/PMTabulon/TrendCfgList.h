#pragma once

// The power-meter report's trend list (control 4040): under the group row that stands for all trends,
// sixteen rows "趋势1" to "趋势16" with shown, colour, test item, element or Σ group, harmonic order and
// screen, on the report views' shared trend rows. The list writes nothing itself: every edit is one
// property of the trend model, and the cells are filled from it.

#include "views/kit/report/TrendList.h"

namespace compat::ui {
class CPropertyItemCombo;
}

namespace pmtabulon {

class TrendModel;

class CTrendCfgList final : public tabulon::TrendRowsList,
                            public compat::ui::ICheckChangedNotify,
                            public compat::ui::IColorChangedNotify,
                            public compat::ui::IComboChangedNotify {
public:
    explicit CTrendCfgList(QWidget* parent);

    void SetModel(TrendModel* model) { m_model = model; }
    // Rebuilds every row from the model; every trend goes back to its first element.
    void LoadTrends();
    void UpdateScreenOptions(int screens);

    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnColorChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnComboChanged(const compat::ui::ItemChangeInfo& info) override;

private:
    // The element choices of a trend: the recording's elements, and the Σ group with groups.
    void FillElementOptions(compat::ui::CPropertyItemCombo* combo, bool groups);
    // The order cell of a trend for its item: editable with "1" to "50" for a harmonic item.
    void RefreshOrder(int trend, int item);

    TrendModel* m_model = nullptr;
};

} // namespace pmtabulon

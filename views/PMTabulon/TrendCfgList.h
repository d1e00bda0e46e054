#pragma once

// The power-meter report's trend list (control 4040): under the group row that stands for all trends,
// sixteen rows "趋势1" to "趋势16" with shown, colour, test item, element or Σ group, harmonic order and
// screen, on the report views' shared trend list. The list writes nothing itself: every edit is one
// property of the trend model, and the cells are filled from it.

#include "views/kit/report/TrendList.h"

namespace compat::ui {
class CPropertyItemCombo;
}

namespace pmtabulon {

class TrendModel;

class CTrendCfgList final : public tabulon::TrendModelList {
public:
    explicit CTrendCfgList(QWidget* parent);

    void SetModel(TrendModel* model);
    // Rebuilds every row from the model; every trend goes back to its first element.
    void LoadTrends();

private:
    // The element keeps its choice as far as the item's choices reach (a harmonic item has no Σ).
    void OnItemChanged(int trend, int item) override;
    // The element choices of a trend: the recording's elements, and the Σ group with groups.
    void FillElementOptions(compat::ui::CPropertyItemCombo* combo, bool groups);
    // The order cell of a trend for its item: editable with "1" to "50" for a harmonic item.
    void RefreshOrder(int trend, int item);

    TrendModel* m_trend = nullptr;
};

} // namespace pmtabulon

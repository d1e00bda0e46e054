#pragma once

// The trend item list of the QW750 view: the numeric report view's rows, a group row standing for all trends
// over sixteen rows "趋势1" to "趋势16" with shown, colour, test item, element, order ("次数") and screen,
// for the normal, IEC harmonic, cycle and flicker kinds. Every cell is read from the QW750 trend model and
// every edit goes to it; the cycle and flicker kinds have no orders, so their order column is hidden.

#include "views/kit/report/TrendList.h"

namespace tabulon75 {

class IQw75TrendModel;

class CQw75TrendCfgList final : public tabulon::TrendRowsList,
                                public compat::ui::ICheckChangedNotify,
                                public compat::ui::IColorChangedNotify,
                                public compat::ui::IComboChangedNotify {
public:
    explicit CQw75TrendCfgList(QWidget* parent);

    void SetTrendModel(IQw75TrendModel* model) { m_model = model; }
    // Rebuilds every row for data kind 1, 2, 3 or 5.
    void LoadTrendItems(int kind);
    void FillScreenCombos(int screens);
    int Kind() const { return m_kind; }

    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnColorChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnComboChanged(const compat::ui::ItemChangeInfo& info) override;

private:
    IQw75TrendModel* m_model = nullptr;
    int m_kind = 0;
};

} // namespace tabulon75

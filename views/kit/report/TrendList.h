#pragma once

// The trend item list of the trend view: under one group row that stands for all trends, sixteen rows
// "趋势1" to "趋势16" with shown, colour, test item, element or wiring group, harmonic order and screen.
// The list writes nothing itself: every edit goes to the trend model's properties, and the cells are filled
// from the model.

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"

#include <array>
#include <functional>
#include <vector>

namespace compat::ui {
class CPropertyItemCombo;
class CRecordColorItem;
class CRecordItemCheck;
class CRecordPropertyGroup;
} // namespace compat::ui

namespace tabulon {

class CPMDriftline;

// The rows every trend item list shares (the QW750 view's too): the columns, the group row that stands for
// all trends, and under it sixteen rows "趋势1" to "趋势16" with shown, colour, test item, element, order
// and screen cells, reporting with type codes 0, 1, 3, 4, 5 and 6. What the cells hold is the model's, so
// the lists fill them.
class TrendRowsList : public compat::ui::ReportControl {
public:
    struct Row {
        compat::ui::CRecordItemCheck* shown = nullptr;
        compat::ui::CRecordColorItem* colour = nullptr;
        compat::ui::CPropertyItemCombo* item = nullptr;
        compat::ui::CPropertyItemCombo* element = nullptr;
        compat::ui::CPropertyItemCombo* order = nullptr;
        compat::ui::CPropertyItemCombo* screen = nullptr;
    };
    const Row& GetRow(int trend) const { return m_rows[static_cast<size_t>(trend)]; }
    compat::ui::CRecordPropertyGroup* Group() const { return m_group; }

protected:
    // captions: how the 趋势n captions align in their column (every header is centred).
    TrendRowsList(QWidget* parent, const QString& id, const QString& orderCaption, Qt::Alignment captions);

    // Empties the list and adds the group row; with withRows the sixteen trend rows as well, their item
    // cells offering names (the position is the value).
    void BuildRows(bool withRows, const std::vector<QString>& names, compat::ui::ICheckChangedNotify* checks,
                   compat::ui::IColorChangedNotify* colours, compat::ui::IComboChangedNotify* combos);
    // After the cells are filled: the group check from its rows, the shading, every row open.
    void FinishRows();
    // The screen choices "屏幕1" .. of every row, each selecting the trend's screen (screenOf); a trend on a
    // screen that is not there goes to its index mod the screen count, told through moveTo.
    void FillScreenRows(int screens, const std::function<int(int)>& screenOf,
                        const std::function<void(int, int)>& moveTo);

    compat::ui::CRecordPropertyGroup* m_group = nullptr;
    std::array<Row, 16> m_rows{};
};

// A trend item list over a report view's trend model: the check, colour, element, order and screen edits
// go to the model's properties as they come; an item edit and what the cells offer are each list's own.
class TrendModelList : public TrendRowsList,
                       public compat::ui::ICheckChangedNotify,
                       public compat::ui::IColorChangedNotify,
                       public compat::ui::IComboChangedNotify {
public:
    void SetTrendModel(CPMDriftline* model) { m_model = model; }
    // The screen choices of every row; a trend on a screen that is not there goes to its index mod screens.
    void FillScreenCombos(int screens);

    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnColorChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnComboChanged(const compat::ui::ItemChangeInfo& info) override;

protected:
    using TrendRowsList::TrendRowsList;
    // An item chosen in a trend's row: the row's other cells follow and the model takes the item.
    virtual void OnItemChanged(int trend, int item) = 0;

    CPMDriftline* m_model = nullptr;
};

class CTrendCfgList final : public TrendModelList {
public:
    explicit CTrendCfgList(QWidget* parent);

    // Rebuilds every row for data kind 1 (normal) or 2 (IEC harmonic).
    void LoadTrendItems(int kind);

private:
    void OnItemChanged(int trend, int item) override;
    void FillOrderCombo(int trend);
    void FillElementCombo(int trend, bool withGroups);

    int m_kind = 0;
};

} // namespace tabulon

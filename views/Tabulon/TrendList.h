#pragma once

// The trend item list of the trend view: under one group row that stands for all trends, sixteen rows
// "趋势1" to "趋势16" with shown, colour, test item, element or wiring group, harmonic order and screen.
// The list writes nothing itself: every edit goes to the trend model's properties, and the cells are filled
// from the model.

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"

#include <array>

namespace compat::ui {
class CPropertyItemCombo;
class CRecordColorItem;
class CRecordItemCheck;
class CRecordPropertyGroup;
} // namespace compat::ui

namespace tabulon {

class CPMDriftline;

class CTrendCfgList final : public compat::ui::ReportControl,
                            public compat::ui::ICheckChangedNotify,
                            public compat::ui::IColorChangedNotify,
                            public compat::ui::IComboChangedNotify {
public:
    explicit CTrendCfgList(QWidget* parent);

    void SetTrendModel(CPMDriftline* model) { m_model = model; }
    // Rebuilds every row for data kind 1 (normal) or 2 (IEC harmonic).
    void LoadTrendItems(int kind);
    void FillScreenCombos(int screens);

    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnColorChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnComboChanged(const compat::ui::ItemChangeInfo& info) override;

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

private:
    void FillOrderCombo(int trend);
    void FillElementCombo(int trend, bool withGroups);

    CPMDriftline* m_model = nullptr;
    int m_kind = 0;
    compat::ui::CRecordPropertyGroup* m_group = nullptr;
    std::array<Row, 16> m_rows{};
};

} // namespace tabulon

#pragma once

// The FFT view's control pane: under the group row "FFT项目" one row per trace ("FFT1" .. "FFT4") with its
// "显示" tick, its label, its source list, its position list (the graphs of the format, "分屏一" ..) and its
// zoom. Every change goes to the implementation pane, which writes the module's setting and applies it; the
// pane shows what the module holds. User-interface thread.

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"

#include <array>

namespace compat::ui {
class CPropertyItemCombo;
class CRecordItemCheck;
class CRecordItemEdit;
} // namespace compat::ui

namespace spectrapane {

class CSpectraInvokeView;

class CFFTControlView final : public compat::ui::ReportControl,
                              public compat::ui::ICheckChangedNotify,
                              public compat::ui::IComboChangedNotify,
                              public compat::ui::ITextChangedNotify {
public:
    // The cells' type codes: the module's setting each one changes.
    enum Kind : int { kShown = 3, kPosition = 4, kSource = 5, kLabel = 6, kZoom = 7 };
    static constexpr int kTraces = 4;

    explicit CFFTControlView(CSpectraInvokeView* pane, QWidget* parent = nullptr);

    // Builds the rows once and fills them from the module's settings (message 1125).
    void BuildRows();
    // The position lists hold count entries ("分屏一" ..) when they hold another number (message 1126).
    void FillPositions(int count);
    // The position lists refilled and every trace's position read again (message 1129).
    void RefillPositions(int count);
    // The source lists from the pane's source list (the installed elements' items when connected).
    void FillSources();
    // Every trace's source and position read again.
    void ReadSourcesAndPositions();
    bool IsBuilt() const { return m_built; }
    // How many entries the position lists hold.
    int PositionCount() const { return m_positions; }

    void OnCheckChanged(const compat::ui::ItemChangeInfo& info) override;
    void OnComboChanged(const compat::ui::ItemChangeInfo& info) override;
    bool OnTextChanged(const compat::ui::TextChangeInfo& info) override;

    struct Row {
        compat::ui::CRecordItemCheck* shown = nullptr;
        compat::ui::ReportRecordItem* name = nullptr;
        compat::ui::CRecordItemEdit* label = nullptr;
        compat::ui::CPropertyItemCombo* source = nullptr;
        compat::ui::CPropertyItemCombo* position = nullptr;
        compat::ui::CRecordItemEdit* zoom = nullptr;
    };
    const Row& RowAt(int row) const { return m_rows[static_cast<std::size_t>(row)]; }

private:
    void readZoom(int trace);

    CSpectraInvokeView* m_pane;
    std::array<Row, kTraces> m_rows{};
    int m_positions = 0;
    bool m_built = false;
};

} // namespace spectrapane
